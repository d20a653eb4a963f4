#include "scene/SkyweelRotation.h"

#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace scene {

void SkyweelRotation::Update() {
    SkyWheelDialRotate = one * engine::Time::deltaTime();
    transform()->Rotate(engine::Vector3(0, 0, SkyWheelDialRotate), engine::Space::Self);
}

}  // namespace scene
