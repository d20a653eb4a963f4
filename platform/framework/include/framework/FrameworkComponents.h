#pragma once
// Registers the framework's components (the game controller) with the engine's component
// registry, so scene descriptions can create them by script name. Call once at start.
namespace framework {

void RegisterFrameworkComponents();

}  // namespace framework
