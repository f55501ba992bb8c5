/*
 * Forwards a behaviour's routines and delayed calls to the engine that its object belongs to,
 * passing the behaviour itself along so the engine knows whose they are.
 */
#include "platform/core/Behaviour.h"

#include "platform/core/Engine.h"

namespace nb {

// The owner is null until attachTo runs, so a constructor must not call this or the methods below.
Engine& Behaviour::engine() const { return gameObject().engine(); }

uint32_t Behaviour::startRoutine(Routine r) { return engine().startRoutine(*this, std::move(r)); }
void Behaviour::stopRoutine(uint32_t id) { engine().stopRoutine(*this, id); }
void Behaviour::stopAllRoutines() { engine().stopAllRoutines(*this); }

void Behaviour::invoke(std::string_view method, float delay) { engine().invoke(*this, method, delay); }
void Behaviour::invokeRepeating(std::string_view method, float delay, float rate) {
    engine().invoke(*this, method, delay, rate);
}
void Behaviour::cancelInvoke(std::string_view method) { engine().cancelInvoke(*this, method); }
void Behaviour::cancelInvoke() { engine().cancelInvoke(*this, {}); }
bool Behaviour::isInvoking(std::string_view method) const { return engine().isInvoking(*this, method); }

}  // namespace nb
