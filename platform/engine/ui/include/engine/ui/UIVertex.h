#pragma once
// One vertex of a UI element's mesh, as the vertex stream and the mesh effects see it.
#include <engine/Math.h>

namespace engine {

struct UIVertex {
    static constexpr const char* kScriptName = "Engine.UIVertex";

    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;

    friend bool operator==(const UIVertex&, const UIVertex&) = default;

    template <class D>
    static void Describe(D& d) {
        d.field("position", &UIVertex::position);
        d.field("normal", &UIVertex::normal);
        d.field("tangent", &UIVertex::tangent);
        d.field("color", &UIVertex::color);
        d.field("uv0", &UIVertex::uv0);
        d.field("uv1", &UIVertex::uv1);
        d.field("uv2", &UIVertex::uv2);
        d.field("uv3", &UIVertex::uv3);
        d.template constructor<>();
    }
};

}  // namespace engine
