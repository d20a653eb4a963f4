#pragma once
// Base of the mesh effects: components that rework the mesh of the UI element on their object
// every time it is rebuilt. Enabling or disabling an effect asks the element to rebuild, before
// the effect's own enable or disable step runs.
#include "engine/Behaviour.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/VertexStream.h"

namespace engine {

class BaseMeshEffect : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.BaseMeshEffect";

    // The UI element on the same object; null when there is none.
    Handle<Graphic> graphic() const { return GetComponent<Graphic>(); }

    // The mesh pass, with the element's vertex stream.
    virtual void ModifyMesh(VertexStream& stream) = 0;

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template property<&BaseMeshEffect::graphic>("graphic");
    }

  protected:
    void OnEnable() final;
    void OnDisable() final;
    // The effect's own steps, after the rebuild request.
    virtual void OnEffectEnable() {}
    virtual void OnEffectDisable() {}
};

}  // namespace engine
