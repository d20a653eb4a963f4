#pragma once
// The scene layer's classes, for scene descriptions and for scripts.
#include <vector>

#include "script/Registration.h"

namespace scene {

// Registers every scene component with the component registry, so scene and template
// descriptions can create them by name. Call once at start (again is harmless).
void RegisterSceneComponents();

// The scene classes that scripts reach, in registration order (their engine bases are
// registered by the engine's lists, which run first).
std::vector<script::RegisterFn> SceneExportList();
// Adds that list at the program's order (idempotent).
void AddSceneExportList();

}  // namespace scene
