#pragma once
// A UI text. Its mesh is one quad (two triangles) per visible character, laid out left to right
// from the rectangle's top left corner, a new line at each '\n'. Half-width characters advance
// by half the font size, wide ones (CJK, fullwidth) by the whole. Each glyph's texture
// coordinates are its cell in a 64 x 64 glyph atlas indexed by code point.
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
  public:
    static constexpr const char* kScriptName = "Engine.Text";

    const std::string& text() const { return text_; }
    void SetText(std::string value);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int value);

    template <class D>
    static void Describe(D& d) {
        d.template base<Graphic>();
        d.template field<&Text::text_>("m_Text");
        d.template field<&Text::fontSize_>("m_FontSize");
        d.template property<&Text::text, &Text::SetText>("text");
        d.template property<&Text::fontSize, &Text::SetFontSize>("fontSize");
    }

  protected:
    void OnPopulateMesh(VertexStream& stream) override;

  private:
    std::string text_;
    int fontSize_ = 14;
};

}  // namespace engine
