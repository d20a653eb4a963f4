/*
 * Resets both camera shake classes before the host, whose own reset supplies the returned clock.
 */
#include "scene/ResetForTests.h"

#include "host/ResetForTests.h"
#include "scene/ShakeCamera.h"

namespace scene {

std::shared_ptr<engine::VirtualClock> ResetForTests() {
    ShakeCamera::Reset();
    ShakeCamera_Wexo::Reset();
    return Kaltrin::ResetForTests();
}

}  // namespace scene
