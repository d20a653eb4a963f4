#pragma once
// Base of the UI elements that draw (images, texts). An element builds its mesh into its
// vertex stream; the mesh effects on the same object then rework that stream in component
// order. Elements asked to rebuild (SetVerticesDirty) are rebuilt once at the end of the frame.
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/ui/Material.h"
#include "engine/ui/VertexStream.h"

namespace engine {

class Graphic : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.Graphic";

    // The assigned material, or the default UI material when none is assigned.
    Handle<Material> material() const;
    // A null material clears the assignment.
    void SetMaterial(const Handle<Material>& material) { material_ = material; }
    bool hasMaterialAssigned() const { return static_cast<bool>(material_); }
    // Shared by every element without a material of its own.
    static Handle<Material> defaultMaterial();

    Color color() const { return color_; }
    void SetColor(Color value);
    // Width and height of the element's rectangle, centred on its transform.
    Vector2 size() const { return size_; }
    void SetSize(Vector2 value);

    // Asks for a rebuild at the end of the frame.
    void SetVerticesDirty();
    bool verticesDirty() const { return verticesDirty_; }

    // Mesh generation, then every enabled mesh effect on this object in component order, each
    // with this element's vertex stream. What an effect throws reaches the caller.
    void Rebuild();
    // The mesh of the last rebuild.
    const VertexStream& vertexStream() const { return stream_; }

    // Rebuilds every element asked to that is active and enabled; run by the frame loop at the
    // end of each frame. An element that fails is logged against its object and skipped.
    static void RebuildDirtyGraphics();

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Graphic::material_>("m_Material");
        d.template field<&Graphic::color_>("m_Color");
        d.template field<&Graphic::size_>("m_Size");
        d.template property<&Graphic::material, &Graphic::SetMaterial>("material");
        d.template property<&Graphic::color, &Graphic::SetColor>("color");
        d.template property<&Graphic::size, &Graphic::SetSize>("size");
        d.template staticProperty<&Graphic::defaultMaterial>("defaultMaterial");
        d.template method<&Graphic::SetVerticesDirty>("SetVerticesDirty");
        d.template property<&Graphic::vertexStream>("vertexStream");
    }

  protected:
    // Fills the stream from scratch; the base draws one quad over the rectangle.
    virtual void OnPopulateMesh(VertexStream& stream);
    // An element that comes back rebuilds, since whatever changed meanwhile was not drawn.
    void OnEnable() override { SetVerticesDirty(); }

    // The corners of an axis-aligned quad, clockwise from the top left, in the element's colour.
    std::array<UIVertex, 4> Quad(Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax) const;

    Handle<Material> material_;
    Color color_ = Color::white();
    Vector2 size_{100, 100};

  private:
    VertexStream stream_;
    bool verticesDirty_ = false;
};

}  // namespace engine
