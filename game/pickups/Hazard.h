#pragma once
// Mixed into a component whose object kills the ball: a hazard says so itself, and what kind it
// is, so whatever needs to know (the built-in player's view of the shaft) finds every hazard,
// including one added later, without a list of component types.
//
//   class Saw : public eng::Component, public Hazard {
//       HazardKind hazardKind() const override { return HazardKind::Contact; }
//   };
enum class HazardKind {
    Contact,  // deadly where it stands or moves (spikes, traps): steer around it
    Falling,  // falls through the shaft (ice): keep out from under it
};

class Hazard {
public:
    virtual HazardKind hazardKind() const = 0;

protected:
    ~Hazard() = default;
};
