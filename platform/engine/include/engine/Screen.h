#pragma once
// The size of the screen the hall is laid out for.

namespace engine {

class Screen {
  public:
    static constexpr const char* kScriptName = "Engine.Screen";
    static int width();
    static int height();
    static void SetResolution(int width, int height);

    template <class D>
    static void Describe(D& d) {
        d.template staticProperty<&Screen::width>("width");
        d.template staticProperty<&Screen::height>("height");
        d.template staticMethod<&Screen::SetResolution>("SetResolution");
    }
};

}  // namespace engine
