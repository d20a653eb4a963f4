/*
 * Lays out a text as one quad per visible character. OnPopulateMesh decodes the UTF-8 string code
 * point by code point, moves a pen from the top left corner, and picks each quad's texture cell
 * from the code point's number. The setters only mark the vertices dirty when a value really
 * changes.
 */
#include "engine/ui/Text.h"

#include <cstdint>
#include <string_view>

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr int kAtlasCells = 64;

// Decodes one UTF-8 sequence at text[i] and moves i past it; a malformed one yields U+FFFD
// and skips a single byte, so a bad text still lays out.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this sequence length; it exposes overlong forms. C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return kReplacement;
    }
    // From here on i stays just behind the lead byte until the whole sequence has passed, so a
    // failure skips that byte alone.
    if (i + extra > text.size()) return kReplacement;
    for (int k = 0; k < extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return kReplacement;
        // Each continuation byte adds six bits: E9 9F B3 starts with 9, becomes 0x25F, then
        // 0x97F3.
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    i += extra;
    return cp;
}

bool IsVisible(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;  // control characters
    switch (cp) {
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return false;
        default:
            return !(cp >= 0x2000 && cp <= 0x200D);  // spaces and zero-width marks
    }
}

// Wide characters, such as Chinese and Korean ones, advance a full em; the others take half.
bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
           (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

void Text::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    SetVerticesDirty();
}

void Text::SetFontSize(int value) {
    if (value == fontSize_) return;
    fontSize_ = value;
    SetVerticesDirty();
}

void Text::OnPopulateMesh(VertexStream& stream) {
    const float em = static_cast<float>(fontSize_);
    // The rectangle is centred on the origin, so a width of 200 starts at x = -100.
    const float left = -size_.x * 0.5f;
    float penX = left;
    float top = size_.y * 0.5f;
    const std::string_view text(text_);
    // No step here: NextCodePoint moves i by at least one byte, so the loop ends even on malformed
    // text.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        if (cp == U'\n') {
            penX = left;
            top -= em;
            continue;
        }
        const float advance = cp == U'\t' ? em * 2 : (IsWide(cp) ? em : em * 0.5f);
        if (IsVisible(cp)) {
            // The atlas is a 64 by 64 grid, and code points 4096 apart share a cell. 'A' is 65, so
            // column 1, row 1, with u0 and v0 both 1/64.
            const auto cell = static_cast<int>(cp % (kAtlasCells * kAtlasCells));
            const float step = 1.0f / kAtlasCells;
            const float u0 = static_cast<float>(cell % kAtlasCells) * step;
            const float v0 = static_cast<float>(cell / kAtlasCells) * step;
            stream.AddQuad(Quad({penX, top - em}, {penX + advance, top}, {u0, v0}, {u0 + step, v0 + step}));
        }
        // Outside the visibility test, so that spaces and tabs still move the pen.
        penX += advance;
    }
}

}  // namespace engine
