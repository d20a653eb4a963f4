#pragma once
// The scene layer's components, for scene descriptions (scripts reach them through the program's
// export list, in a layer above).
namespace scene {

// Registers every scene component with the component registry, so scene and template
// descriptions can create them by name. Call once at start (again is harmless).
void RegisterSceneComponents();

}  // namespace scene
