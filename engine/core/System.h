#pragma once
// An engine service that takes part in the frame (input, physics, UI routing, audio, ...).
// Systems are registered with a World and called in the phases documented in World.h.
namespace eng {

class World;
class SceneObject;

class System {
public:
    virtual ~System() = default;
    // Phase 1: read input for the frame and dispatch pointer events.
    virtual void beginFrame(World& world) {}
    // Phase 3, once per fixed step after every onPhysicsStep: advance the simulation and deliver
    // the contact callbacks gathered during the step.
    virtual void physicsStep(World& world, float dt) {}
    // Phase 6, after deferred removals and a possible scene change.
    virtual void endFrame(World& world) {}
    // An object left the game (destroyed, or removed with its scene); it is still in memory.
    virtual void objectDestroyed(SceneObject& object) {}
    // Every object of the old scene is gone; the new one is about to be built.
    virtual void sceneUnloaded(World& world) {}
};

}  // namespace eng
