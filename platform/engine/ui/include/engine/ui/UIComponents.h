#pragma once
// Registers the render and UI components with the component registry, so scene and template
// descriptions can create them by script name, and the material file kind, so they can name
// materials as assets. Call once at start (again is harmless).
namespace engine {

void RegisterUIComponents();

}  // namespace engine
