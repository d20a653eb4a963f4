/*
 * Ties a behaviour to the one World: enabling, routines and teardown end as calls on it, with this
 * behaviour passed along.
 */
#include <engine/Behaviour.h>

#include "World.h"

namespace engine {

using detail::World;

Behaviour::~Behaviour() {
    auto& w = World::Get();
    w.UnregisterBehaviour(this);
    w.StopRoutinesOf(this);
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // During a build only the flag changes, so a component whose fields are not yet set gets no
    // Sync from here.
    if (!World::Get().isBuilding()) World::Get().Sync(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enableDelivered_;
}

RoutineRef Behaviour::StartRoutine(Routine routine) {
    if (!IsAlive()) throw common::NullReferenceException();
    return World::Get().StartRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineRef routine) {
    World::Get().StopRoutine(this, routine);
}

void Behaviour::StopAllRoutines() {
    World::Get().StopRoutinesOf(this);
}

}  // namespace engine
