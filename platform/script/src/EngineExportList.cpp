#include "engine/Engine.h"
#include "script/Bind.h"
#include "script/Engine.h"
#include "script/Registration.h"

namespace script {

// The engine classes that components and scripts use, bases before the classes that derive
// from them.
std::vector<RegisterFn> EngineExportList() {
    return {
        &Register<engine::Object>,          &Register<engine::GameObject>, &Register<engine::Component>,
        &Register<engine::Behaviour>,       &Register<engine::Transform>,  &Register<engine::Vector2>,
        &Register<engine::Vector3>,         &Register<engine::Vector4>,    &Register<engine::Quaternion>,
        &Register<engine::Color>,           &Register<engine::Color32>,    &Register<engine::Rect>,
        &Register<engine::Scene>,           &Register<engine::Time>,       &Register<engine::Debug>,
        &Register<engine::WaitInstruction>,
    };
}

}  // namespace script
