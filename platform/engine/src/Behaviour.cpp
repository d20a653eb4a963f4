/*
 * Forwards enabling and routines of a behaviour to the World, which delivers enable changes and
 * runs the routines.
 */
#include "engine/Behaviour.h"
#include "World.h"

namespace engine {

using detail::World;

Behaviour::~Behaviour() {
    auto& w = World::Instance();
    w.UnregisterBehaviour(this);
    w.StopRoutinesOf(this);
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // While the World is building, only the flag changes, and isActiveAndEnabled goes on reporting
    // the last delivered state.
    if (!World::Instance().isBuilding()) World::Instance().Sync(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enableDelivered_;
}

RoutineRef Behaviour::StartRoutine(Routine routine) {
    if (!IsAlive()) throw common::NullReferenceException();
    return World::Instance().StartRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineRef routine) {
    World::Instance().StopRoutine(this, routine);
}

void Behaviour::StopAllRoutines() {
    World::Instance().StopRoutinesOf(this);
}

}  // namespace engine
