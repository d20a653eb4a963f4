#include "engine/ui/Canvas.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace engine {

Handle<Canvas> Canvas::rootCanvas() const {
    Handle<Canvas> root(const_cast<Canvas*>(this));
    for (Handle<Transform> at = transform()->parent(); at; at = at->parent()) {
        if (auto canvas = at->GetComponent<Canvas>()) root = canvas;
    }
    return root;
}

}  // namespace engine
