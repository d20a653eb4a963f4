#include "scene/LoadingRotate.h"

#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace scene {

template <class Self>
void Spinner<Self>::Update() {
    if (pause) return;
    transform()->Rotate(engine::Vector3(0, 0, -1), engine::Time::deltaTime() * smooth, engine::Space::Self);
}

template class Spinner<LoadingRotate>;
template class Spinner<LoadingRotate_Wexo>;

}  // namespace scene
