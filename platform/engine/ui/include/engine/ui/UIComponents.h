#pragma once
// Registers the render and UI components with the component registry, so scene and template
// descriptions can create them by script name. Call once at start (again is harmless).
namespace engine {

void RegisterUIComponents();

}  // namespace engine
