#pragma once
// The built-in player. Once per frame, before the frame runs, it looks at the world the way a
// player looks at the screen (the ball, the platforms and their gaps, coins and power-ups, traps
// and falling ice, and the run's flags), picks where to hold its finger and returns that as the
// frame's input. Between runs it taps what a player taps: Play in the menu, the revive button
// once per level attempt, the advert's close button, the win screen (with a fresh touch) and
// Retry after a final defeat.
//
// It plays fair: it reads only what is on the world now (positions, velocities, the motion of a
// trap), never a random draw to come, never rewinds, and is as mortal as a player.
//
//   app::BotPilot pilot(engine.world());
//   eng::InputFrame in = pilot.decide();   // once per frame, before the frame runs
//
// BotInputBackend (below) wraps it as an input backend; tools that build their own stories
// use observe(), steerX() and screenPoint() directly.
#include <vector>

#include "engine/core.h"
#include "engine/input.h"

namespace eng {
class SceneObject;
class World;
}  // namespace eng

class GameControl;

namespace app {

// Dials of the steering choice. The game plays on the defaults; ds_bot's search varies them.
struct BotTuning {
    float margin = 0.3f;      // clearance wanted from every hazard's path, world units
    float bias = 0.0f;        // added to the x the ball would like to reach
    float centrePull = 0.5f;  // with nothing to chase: how far to drift towards the middle
};

// A hazard as the bot sees it: where it is and how it moves.
struct BotHazard {
    eng::Vec2 pos;
    eng::Vec2 own;       // the hazard's own motion, world units per second
    float rise = 0.0f;   // plus the world's scrolling
    eng::Vec2 half;      // box half extents; x is the radius of a circle
    bool circle = false;
    bool ice = false;
    // Horizontal patrol between two x (moving traps); lo > hi means none.
    float bounceLo = 1.0f, bounceHi = -1.0f;

    // Where it will be t seconds from now.
    eng::Vec2 at(float t) const;
};

struct BotPlatform {
    eng::Vec2 pos;
    float gapHalf = 0.0f;  // half the width of its gap (the space the ball drops through)
    // Half the size of its scoring trigger, which sits in the gap: a ball that touches it
    // breaks the whole platform.
    eng::Vec2 triggerHalf;
};

// One frame's reading of a level scene.
struct BotView {
    bool valid = false;            // a level scene with a run controller and a ball
    eng::Vec2 ball, ballVel;
    float scroll = 0.0f;
    bool moving = false;           // the world scrolls
    bool shield = false, lightning = false, revived = false;
    bool over = false, won = false;
    int score = 0;
    int coins = 0;                 // coins still in the level
    float finishY = 0.0f;          // the finish platform's y (hasFinish)
    bool hasFinish = false;
    std::vector<BotHazard> hazards;
    std::vector<BotPlatform> platforms;
    std::vector<eng::Vec2> pickups;   // coins and power-ups
    std::vector<eng::Vec2> powerUps;  // power-ups only
    // Seconds of protection left (the power-up bars a player watches; the revive blink).
    float shieldLeft = 0.0f, lightningLeft = 0.0f, revivedLeft = 0.0f;
    // The ball's feel: its steering (the upgrade level's values) and its mass.
    float toVel = 2.5f, maxVel = 15.0f, gain = 5.0f, maxForce = 40.0f, mass = 1.5f;
    float wallX = 2.56f;              // the ball's centre stays within -wallX..wallX
    // Where the ball stands: the index of the platform under it, -1 in the air.
    int support() const;
    // The nearest hazard (not ice) below the ball or level with it, or null.
    const BotHazard* hazardBelow() const;
    // The index of the nearest platform whose top is below the ball, or -1.
    int platformBelow() const;
};

class BotPilot {
public:
    struct Options {
        bool playFromMenu = true;  // tap Play in the menu
        bool useRevive = true;     // tap the revive-by-video button when it is offered
        bool moveOn = true;        // tap the win screen to go on to the next level
        bool retry = true;         // tap Retry once the ball is dead for good
        // Stop steering once the ball has dropped through its first platform, as a player who
        // only rides would: the level must then carry the ball into danger.
        bool rideAfterFirstDrop = false;
    };

    explicit BotPilot(eng::World& world);
    BotPilot(eng::World& world, Options options);

    // The input for the next frame. Call once per frame, before the frame runs.
    eng::InputFrame decide();

    // The pieces decide() is made of. observe() reads what is on the screen, as a player sees
    // it; with wholeLevel, hazards off the screen too (for tools that plan a story, not play).
    BotView observe(bool wholeLevel = false) const;
    // The same reading into a view kept by the caller, reusing its lists' storage.
    void observe(BotView& into, bool wholeLevel = false) const;
    float steerX(const BotView& view) const;                  // world x to hold the finger over
    eng::Vec2 screenPoint(float worldX, float worldY) const;  // world point to screen pixels
    // Falling ice is at the ball's spot or reaches it within a moment: a dead ball is not
    // revived into it (it comes back where it died, and ice ignores the revive).
    bool iceOverSpot(const BotView& view) const;
    // The ball's path over the look-ahead with the finger held at fingerX, as steerX foresees
    // it (one point per physics step), and the danger it meets on the way.
    float predict(const BotView& view, float fingerX, std::vector<eng::Vec2>& trace) const;

    // The last steerX's choice: the danger it still saw there, and the x it wanted.
    float lastDanger() const { return lastDanger_; }
    float lastWant() const { return lastWant_; }

    void setTuning(const BotTuning& tuning) { tuning_ = tuning; }
    const BotTuning& tuning() const { return tuning_; }
    const Options& options() const { return options_; }

    // What the bot has been through so far.
    int deaths() const { return deaths_; }     // each time the ball died
    int revives() const { return revives_; }   // each time a dead ball came back
    int wins() const { return wins_; }         // each level won
    int coinsTaken() const { return coinsTaken_; }  // coins picked up in this level attempt
    // The level run it is in has ended and it will not play on: won and not moving on, or
    // dead with neither a revive to come nor a retry to tap.
    bool runOver() const { return runOver_; }

    // Frames the bot keeps its finger off a level after it starts, so a first prompt shows.
    static constexpr long kFirstTouchFrame = 45;
    // Frames between a screen showing and the bot's tap on it.
    static constexpr long kWaitBeforeTap = 30;
    // A tap holds the pointer this many frames.
    static constexpr long kTapFrames = 3;

private:
    void enterScene();
    bool tapButton(eng::SceneObject* button);
    eng::InputFrame levelInput(GameControl& gc);
    eng::InputFrame menuInput();
    eng::InputFrame advertInput();
    eng::InputFrame tapping();
    void prepareHazards(const BotView& view) const;
    // A finger held at x1 until `switchAt` seconds, then at x2. With edgesBounce the ball is
    // foreseen to bounce off a slab it grazes rather than drop into the gap beside it (which of
    // the two happens turns on a few hundredths of a unit, so both are looked at).
    struct Plan {
        float x1 = 0.0f, x2 = 0.0f, switchAt = 1e9f;
        bool edgesBounce = false;
    };
    // Stops early once the danger reaches stopAt (it only grows on the way). grazed, if given,
    // is set when the ball reaches a trigger from beside the gap's inner part: only then can
    // the same plan with edgesBounce go otherwise.
    float simulate(const BotView& view, const Plan& plan, bool bounceNow, float& bonus,
                   std::vector<eng::Vec2>* trace, float stopAt = 1e30f, bool* grazed = nullptr) const;

    eng::World& world_;
    Options options_;
    BotTuning tuning_;
    eng::InputFrame last_;
    int sceneIndex_ = -1;
    unsigned long long sceneSwaps_ = ~0ull;
    const GameControl* control_ = nullptr;
    long sceneFrame_ = 0;      // frames since the bot saw this scene start
    long phaseFrame_ = 0;      // frames since the run's state last changed (death, revive, win)
    bool wasOver_ = false, wasWon_ = false;
    bool reviveTapped_ = false, retryTapped_ = false, winTapped_ = false, playTapped_ = false;
    eng::Vec2 tapAt_;
    long tapLeft_ = 0;         // frames of the current tap still to hold
    long advertFrames_ = 0;
    long reviveTapFrame_ = 0;
    int coinsAtStart_ = 0, coinsTaken_ = 0;
    int deaths_ = 0, revives_ = 0, wins_ = 0;
    bool runOver_ = false;
    // Scratch of steerX, kept so a steady frame allocates nothing.
    mutable std::vector<const BotHazard*> liveHazards_;
    mutable std::vector<eng::Vec2> hazardPath_;
    mutable std::vector<char> broken_;
    mutable std::vector<int> order_;  // steerX's candidates, most promising first
    BotView view_;                    // this frame's reading, refilled in place
    mutable float lastDanger_ = 0.0f, lastWant_ = 0.0f;
};

// An input backend whose frames come from a BotPilot.
class BotInputBackend : public eng::InputBackend {
public:
    explicit BotInputBackend(eng::World& world) : pilot_(world) {}
    BotInputBackend(eng::World& world, BotPilot::Options options) : pilot_(world, options) {}
    void poll(eng::InputFrame& out) override { out = pilot_.decide(); }
    BotPilot& pilot() { return pilot_; }
    const BotPilot& pilot() const { return pilot_; }

private:
    BotPilot pilot_;
};

}  // namespace app
