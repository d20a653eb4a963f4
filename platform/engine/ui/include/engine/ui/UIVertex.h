#pragma once
// One vertex of a UI element's mesh, as the vertex stream and the mesh effects see it.
#include "engine/Math.h"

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
        d.template field<&UIVertex::position>("position");
        d.template field<&UIVertex::normal>("normal");
        d.template field<&UIVertex::tangent>("tangent");
        d.template field<&UIVertex::color>("color");
        d.template field<&UIVertex::uv0>("uv0");
        d.template field<&UIVertex::uv1>("uv1");
        d.template field<&UIVertex::uv2>("uv2");
        d.template field<&UIVertex::uv3>("uv3");
        d.template constructor<>();
    }
};

}  // namespace engine
