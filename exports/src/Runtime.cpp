/*
 * Implements an integer list and a string type whose positions and lengths count UTF-16 units,
 * while text goes in and out as UTF-8. Constructing a String decodes its text once; its methods
 * convert their arguments with ToUtf16, work on the units and return through ToUtf8. Both
 * conversions replace malformed input with U+FFFD instead of failing. List positions pass through
 * Check, which throws when they are out of range.
 */
#include "exports/Runtime.h"

#include <algorithm>

#include "common/Errors.h"
#include "common/Format.h"

namespace exports {

// ---- ListInt ----

void ListInt::Check(int index, std::size_t limit) const {
    // The sign is tested first, since a negative index would become a huge number in the cast.
    if (index < 0 || static_cast<std::size_t>(index) >= limit) throw common::ArgumentOutOfRangeException();
}

void ListInt::Insert(int index, std::int32_t v) {
    // One more than the size is allowed here, so inserting at index size appends.
    Check(index, items_.size() + 1);
    items_.insert(items_.begin() + index, v);
}

std::int32_t ListInt::get_Item(int index) const {
    Check(index, items_.size());
    return items_[static_cast<std::size_t>(index)];
}

void ListInt::set_Item(int index, std::int32_t v) {
    Check(index, items_.size());
    items_[static_cast<std::size_t>(index)] = v;
}

void ListInt::RemoveAt(int index) {
    Check(index, items_.size());
    items_.erase(items_.begin() + index);
}

// Removes the first match alone; later duplicates stay.
bool ListInt::Remove(std::int32_t v) {
    auto it = std::find(items_.begin(), items_.end(), v);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

bool ListInt::Contains(std::int32_t v) const {
    return IndexOf(v) >= 0;
}

int ListInt::IndexOf(std::int32_t v) const {
    auto it = std::find(items_.begin(), items_.end(), v);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void ListInt::Sort() {
    std::sort(items_.begin(), items_.end());
}

void ListInt::Reverse() {
    std::reverse(items_.begin(), items_.end());
}

// ---- String ----

std::u16string ToUtf16(const std::string& s) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        char32_t c = 0xFFFD;
        // The bytes used by the sequence; it stays 0 when no valid form matches, which selects the
        // replacement below.
        int n = 0;
        if (*p < 0x80) {
            c = *p;
            n = 1;
        } else if ((*p >> 5) == 0x6 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            // Joins the payload bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            c = ((*p & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            // A value that a shorter form could hold is refused, as are surrogates and values
            // above U+10FFFF in the longer forms below.
            n = c >= 0x80 ? 2 : 0;
        } else if ((*p >> 4) == 0xE && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            c = ((*p & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            n = c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
        } else if ((*p >> 3) == 0x1E && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
                   (p[3] & 0xC0) == 0x80) {
            c = ((*p & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            n = c >= 0x10000 && c <= 0x10FFFF ? 4 : 0;
        }
        // Replaces one byte and resumes at the next, so a bad lead byte does not swallow valid
        // text after it, and the loop always advances. C0 80 becomes two U+FFFD.
        if (n == 0) {
            c = 0xFFFD;
            n = 1;
        }
        p += n;
        if (c >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give
            // D83D and lower ten bits DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high half is joined only with a low half right after it; the extra step then skips
        // that second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone half of a pair
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

bool IsSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x00A0 || c == 0x3000 || c == 0x2028 ||
           c == 0x2029 || (c >= 0x2000 && c <= 0x200A) || c == 0x1680 || c == 0x202F || c == 0x205F ||
           c == 0x0085;
}

// Changes ASCII letters alone, so é and the like pass through and the length never changes.
char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

}  // namespace

String::String(const std::string& utf8) : units_(ToUtf16(utf8)) {}

std::string String::ToString() const {
    return ToUtf8(units_);
}

// Without a length, takes the rest. A start equal to the size gives an empty string. Cutting
// between the halves of a surrogate pair leaves a lone half, which comes out as U+FFFD.
std::string String::Substring(int start, std::optional<int> length) const {
    const int size = Length();
    const int len = length.value_or(size - start);
    // Comparing with size - start avoids the sum start + len, which could overflow.
    if (start < 0 || len < 0 || start > size || len > size - start)
        throw common::ArgumentOutOfRangeException();
    return ToUtf8(
        std::u16string_view(units_).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len)));
}

// The result counts UTF-16 units and so can be passed to Substring. An empty value is found at 0.
int String::IndexOf(const std::string& value) const {
    const std::size_t at = units_.find(ToUtf16(value));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

bool String::StartsWith(const std::string& value) const {
    return units_.starts_with(ToUtf16(value));
}

bool String::EndsWith(const std::string& value) const {
    return units_.ends_with(ToUtf16(value));
}

std::string String::ToUpper() const {
    std::u16string out = units_;
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return ToUtf8(out);
}

std::string String::ToLower() const {
    std::u16string out = units_;
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return ToUtf8(out);
}

std::string String::Trim() const {
    std::size_t b = 0, e = units_.size();
    while (b < e && IsSpace(units_[b])) ++b;
    while (e > b && IsSpace(units_[e - 1])) --e;
    return ToUtf8(std::u16string_view(units_).substr(b, e - b));
}

std::string String::Replace(const std::string& from, const std::string& to) const {
    // An empty search text would match at the same place forever in the loop below.
    if (from.empty()) throw common::ArgumentException("String cannot be of zero length.");
    const std::u16string f = ToUtf16(from), t = ToUtf16(to);
    std::u16string out;
    std::size_t at = 0;
    // Resumes after the match in the source, so inserted text is not searched again: in aaa,
    // replacing aa with b gives ba.
    for (std::size_t hit; (hit = units_.find(f, at)) != std::u16string::npos; at = hit + f.size())
        out.append(units_, at, hit - at).append(t);
    out.append(units_, at);
    return ToUtf8(out);
}

// Empty parts are kept: a,,b split at a comma gives a, an empty part and b. An empty separator
// gives the whole text as one part.
std::vector<std::string> String::Split(const std::string& separator) const {
    std::vector<std::string> parts;
    const std::u16string sep = ToUtf16(separator);
    if (sep.empty()) return {ToString()};
    std::size_t at = 0;
    for (std::size_t hit; (hit = units_.find(sep, at)) != std::u16string::npos; at = hit + sep.size())
        parts.push_back(ToUtf8(std::u16string_view(units_).substr(at, hit - at)));
    parts.push_back(ToUtf8(std::u16string_view(units_).substr(at)));
    return parts;
}

// An empty string counts as blank too, as all_of is true for no units.
bool String::IsNullOrWhiteSpace(const std::optional<std::string>& s) {
    if (!s) return true;
    const std::u16string u = ToUtf16(*s);
    return std::all_of(u.begin(), u.end(), IsSpace);
}

std::string String::Format(const std::string& format, const common::Value& a) {
    return common::Format(format, a);
}
std::string String::Format2(const std::string& format, const common::Value& a, const common::Value& b) {
    return common::Format(format, a, b);
}
std::string String::Format3(const std::string& format, const common::Value& a, const common::Value& b,
                            const common::Value& c) {
    return common::Format(format, a, b, c);
}

std::string String::Join(const std::string& separator, const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Goes by position, not by whether text is there yet, so empty parts keep their separators
        // and Join can undo Split.
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace exports
