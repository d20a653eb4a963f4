#include "framework/FrameworkComponents.h"

#include "engine/ComponentRegistry.h"
#include "framework/GameController.h"

namespace framework {

void RegisterFrameworkComponents() {
    engine::ComponentRegistry::Register<Kaltrin::GameController>();
}

}  // namespace framework
