/*
 * Keeps a process-wide list of enabled cameras, appended on enable and pruned on disable; main()
 * drops dead handles and answers with the longest-enabled camera, so disabling and re-enabling one
 * moves it to the back.
 */
#include "engine/ui/Camera.h"

#include <algorithm>

namespace engine {

namespace {

// Enabled cameras in the order they were enabled.
std::vector<Handle<Camera>>& Enabled() {
    static std::vector<Handle<Camera>> cameras;
    return cameras;
}

}  // namespace

Handle<Camera> Camera::main() {
    auto& cameras = Enabled();
    std::erase_if(cameras, [](const Handle<Camera>& c) { return !c; });
    return cameras.empty() ? Handle<Camera>() : cameras.front();
}

void Camera::OnEnable() {
    Enabled().emplace_back(this);
}

void Camera::OnDisable() {
    auto& cameras = Enabled();
    std::erase_if(cameras, [this](const Handle<Camera>& c) { return !c || c.Get() == this; });
}

}  // namespace engine
