#pragma once
// Everything of the engine in one include, and the reset that gives tests a clean world.
// Registering component classes takes "engine/ComponentRegistry.h", which brings the JSON library.
#include <memory>

#include "engine/AssetBundle.h"
#include "engine/Assets.h"
#include "engine/Behaviour.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

// Destroys every object, scene, bundle and routine (running OnDisable/OnDestroy), clears the
// scene sources, the resources folder, the late-frame callbacks and the scene notifications,
// resets time, random state and screen size, and installs a fresh virtual clock, which it
// returns. Component registrations are kept.
std::shared_ptr<VirtualClock> ResetForTests();

// Advances the virtual clock by seconds, then runs one frame.
void StepFrame(VirtualClock& clock, double seconds);

}  // namespace engine
