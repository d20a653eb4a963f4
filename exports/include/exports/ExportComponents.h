#pragma once
// The component classes of the program's export list that no layer below makes known to scene and
// template descriptions: those of this layer and the host's script behaviour and sprite lookup
// (the scene components and the game controller register with their own layers). Each is known
// under its script name, dotted ones included ("UI.ScrollView"), so that a scene can hold it and a
// script find it with GetComponent.
namespace exports {

// Registers them with the engine's component registry. The client calls it at start, before any
// description loads; calling it again is harmless.
void RegisterExportComponents();

}  // namespace exports
