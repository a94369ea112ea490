/*
 * Searches for recorded inputs that play a level to a wanted end, then plays the recording back in
 * a new app to confirm it. An attempt starts the game afresh, feeds it the kept inputs of the
 * attempt before, and lets the pilot steer from there on. When it fails, its inputs are cut back
 * to some frames before the failure and the next attempt goes on from that point with different
 * steering noise. This needs runs that repeat exactly, hence the fixed seed and the deleted save
 * files. One further entry point just watches the game's own bot play once, without rewinding.
 */
#include "tools/bot/BotPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "app/App.h"
#include "app/bot/BotPilot.h"
#include "engine/ads/LocalAdService.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/run/GameControl.h"
#include "game/services/SavedProgress.h"

namespace bot {
namespace {

constexpr float kShaftHalf = 2.5f;    // candidate targets stay inside the walls
constexpr long kFirstTouch = app::BotPilot::kFirstTouchFrame;

// The input the bot gives the next frame.
class BotInput : public eng::InputBackend {
public:
    // Stays in force until it is replaced, so the loops below set it before they step the app.
    eng::InputFrame next;
    void poll(eng::InputFrame& out) override { out = next; }
};

// The game's own pilot reads the world and chooses where to steer; the search below only
// varies its tuning and rewinds.
using View = app::BotView;
using Hazard = app::BotHazard;
using Tuning = app::BotTuning;

// With no error reported, neither won nor died means the frame limit ran out. inputs[i] is what
// frame i was given, so a win seen before frame 500 is stepped leaves 500 inputs and frames = 500.
struct Attempt {
    bool won = false, died = false;
    long frames = 0;
    int score = 0;
    std::vector<eng::InputFrame> inputs;
};

// frameLimit: for a bot-driven run (no script) the program's own frame limit, just past the
// bot's, which stops first.
std::unique_ptr<app::App> startApp(int scene, const std::string& dataDir, const std::string& inputScript,
                                   const std::string& screenshot, long frameLimit, std::string& error) {
    // Saved progress goes before the app starts, so that a run begins from the defaults. The story
    // replays compare the coin total with the scores of that one run, and coins left by an earlier
    // run would break the sum. A file that isn't there is no error.
    std::error_code ec;
    std::filesystem::remove(dataDir + "/progress.db", ec);
    std::filesystem::remove(dataDir + "/settings.db", ec);
    app::Options o;
    o.headless = true;
    // Must be the same for the search and the replays: kept inputs lead back to the same situation
    // only if the game makes the same random choices.
    o.seed = 1;
    o.scene = scene;
    o.dataDir = dataDir;
    o.inputScript = inputScript;
    o.screenshotFile = screenshot;
    // With a script the limit is left at its default and frameLimit is not used, which is why the
    // replays pass 0.
    if (inputScript.empty()) o.frames = frameLimit + 1;
    auto a = std::make_unique<app::App>(o);
    // The searches tell a failed start from a lost attempt by a non-empty error, so the reason has
    // to reach them through it.
    if (!a->start(error)) return nullptr;
    return a;
}

// Plays one attempt: prefix frame by frame, then live steering until a win, a death or maxFrames.
// seed drives the steering noise alone, not the game. A non-empty error means the attempt could
// not be judged at all.
Attempt runAttempt(const BotOptions& opt, const std::vector<eng::InputFrame>& prefix, uint32_t seed,
                   float spread, bool shots, std::string& error) {
    Attempt result;
    const std::string shot = shots ? opt.screenshotDir + "/bot.png" : std::string();
    auto a = startApp(opt.scene, opt.dataDir, "", shot, opt.maxFrames, error);
    if (!a) return result;
    BotInput input;
    a->engine().input().setBackend(&input);
    eng::World& world = a->engine().world();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    app::BotPilot pilot(world);
    Tuning tune;
    for (long frame = 0; frame < opt.maxFrames; ++frame) {
        const View v = pilot.observe();
        if (!v.valid) {
            error = "the scene has no run controller or no Player/Ball";
            return result;
        }
        // The world is read before the step, so an end caused by one step is noticed at the top of
        // the next pass and adds no input of its own.
        if (v.won) {
            result.won = true;
            break;
        }
        if (v.over) {
            result.died = true;
            break;
        }
        // New noise every 60 frames. A spread of 0 gives the plain pilot, with bias 0 and margin
        // 0.3; a spread of 0.4 gives a bias between -0.4 and 0.4 and a margin between 0.3 and
        // 0.45. The spread scales the bias but merely switches the margin's noise on.
        if (frame % 60 == 0) {
            tune.bias = spread * unit(rng);
            tune.margin = 0.3f + 0.15f * std::fabs(unit(rng)) * (spread > 0.0f ? 1.0f : 0.0f);
        }
        pilot.setTuning(tune);
        eng::InputFrame in;
        // With 300 kept inputs, frames 0 to 299 are repeated and frame 300 is the first one
        // steered live. Live frames before kFirstTouch leave the finger up.
        if (static_cast<size_t>(frame) < prefix.size()) {
            in = prefix[static_cast<size_t>(frame)];
        } else if (frame >= kFirstTouch) {
            in.touches = 1;
            // The pilot chooses x alone; the finger is put level with the ball and stays down from
            // frame to frame.
            in.pointer = pilot.screenPoint(pilot.steerX(v), v.ball.y);
        }
        input.next = in;
        result.inputs.push_back(in);
        a->step();
        if (shots && opt.screenshotEvery > 0 && frame % opt.screenshotEvery == 0) {
            // Drawn after the step, so the picture shows the result of this frame's input. A
            // picture that can't be saved doesn't stop the run, as e is not looked at.
            a->engine().render();
            std::string e;
            char name[64];
            std::snprintf(name, sizeof(name), "/level%d_%05ld.png", opt.scene, frame);
            a->engine().saveScreenshot(opt.screenshotDir + name, e);
        }
    }
    result.frames = static_cast<long>(result.inputs.size());
    if (GameControl* gc = GameControl::instance.get()) result.score = gc->currentScore();
    // input was declared after the app and so is destroyed before it; the engine must not be left
    // pointing at it while the app shuts down.
    a->engine().input().setBackend(nullptr);
    return result;
}

// Stores an input where it differs from the one before, so a record holds until the next. Inputs A
// A A B B give records at frames 0 and 3, then the release at frame 5.
eng::InputScript toScript(const std::vector<eng::InputFrame>& inputs, long endFrame) {
    eng::InputScript s;
    s.screenSize = {540.0f, 960.0f};
    eng::InputFrame last;
    bool first = true;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The first input is stored even if it equals a default InputFrame, which is what last
        // holds at the start.
        if (first || !(inputs[i] == last)) {
            s.records.push_back({static_cast<int64_t>(i), inputs[i]});
            last = inputs[i];
            first = false;
        }
    }
    // Let go at the win, so the replay ends on the win screen instead of starting the next level.
    eng::InputFrame released;
    // The finger lifts where it was, without a jump of the pointer.
    released.pointer = last.pointer;
    s.records.push_back({static_cast<int64_t>(inputs.size()), released});
    s.endFrame = endFrame;
    return s;
}


// ---------------------------------------------------------------------------------------------
// The die-once story: seek the first hazard, revive by the rewarded video, win, move on.

constexpr long kWaitBeforeTap = 30;     // frames between a screen showing and the tap on it
constexpr long kTapFrames = 3;          // a tap holds the pointer this many frames
constexpr float kSeekRange = 6.0f;      // start steering into a hazard this far below the ball
constexpr long kDeadLimit = 60 * 20;    // the revive must come within this many frames
constexpr long kLeaveLimit = 60 * 20;   // and the next level load within this many
constexpr float kLetGoAboveFinish = 1.5f;  // world units between the ball and the finish
constexpr const char* kReviveButton = "Canvas/DefeatScreen/WatchVideo";

// The way to a win is Seek, Dead, Alive, Won, Leaving. With dieTwice it turns off at Alive into
// SeekAgain and DeadAgain. runStory moves through these by what it observes, so a replayed prefix
// passes through the same stages as before.
enum class Stage { Seek, Dead, Alive, Won, Leaving, SeekAgain, DeadAgain };

// Frames of -1 were never reached. failFrame is set for SecondDeath and Missed, the two outcomes
// worth another attempt, and the search measures its rewind from it. Error is the starting value,
// so a run that just ends counts as one.
struct StoryAttempt {
    enum class Outcome { Done, SecondDeath, Missed, Error } outcome = Outcome::Error;
    long failFrame = -1;
    long deathFrame = -1, reviveTapFrame = -1, reviveFrame = -1, winFrame = -1;
    long moveOnTapFrame = -1, nextLevelFrame = -1, secondDeathFrame = -1;
    int scoreAtDeath = 0, scoreAtWin = 0, scoreAtSecondDeath = 0;
    std::vector<eng::InputFrame> inputs;
};

// Steers the ball into a hazard: through the gap of the platform it stands on, then over the
// hazard's x while it falls.
float decideSeek(const View& v, const Tuning& tune, const Hazard& target) {
    const int support = v.support();
    // While the ball rests on a platform the noise is left out: the aim is the platform's own x.
    if (support >= 0) return v.platforms[static_cast<size_t>(support)].pos.x;
    // Keeps the aim 0.2 inside the hazard's edge. With a half width of 0.5 the reach is 0.3, so a
    // bias of 0.8 shifts the aim by 0.3. A hazard narrower than that is aimed at in the middle;
    // the lower bound of 0 also keeps the clamp's limits in order.
    const float reach = std::max(0.0f, target.half.x - 0.2f);
    return std::clamp(target.pos.x + std::clamp(tune.bias, -reach, reach), -kShaftHalf, kShaftHalf);
}

// One attempt at the story, built like runAttempt but driven by stages. An outcome of Missed or
// SecondDeath sends the search back for another try, while a non-empty error ends the search.
StoryAttempt runStory(const BotOptions& opt, const std::vector<eng::InputFrame>& prefix, uint32_t seed,
                      float spread, std::string& error) {
    StoryAttempt r;
    // Room for the play, the wait for the revive, the way to the next level and the tail. Using it
    // all up is reported as an error after the loop.
    const long limit = opt.maxFrames + kDeadLimit + kLeaveLimit + opt.tailFrames;
    auto a = startApp(opt.scene, opt.dataDir, "", "", limit, error);
    if (!a) return r;
    BotInput input;
    a->engine().input().setBackend(&input);
    eng::World& world = a->engine().world();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    app::BotPilot pilot(world);
    Tuning tune;
    Stage stage = Stage::Seek;
    eng::InputFrame last;
    // The button's centre, found once on the tap's first frame and used for the rest of the Dead
    // stage.
    eng::Vec2 tapAt;
    // Marks an attempt that may be tried again. It leaves error empty, since the caller gives up
    // as soon as error holds text.
    auto fail = [&](StoryAttempt::Outcome why, long frame) {
        r.outcome = why;
        r.failFrame = frame;
    };
    for (long frame = 0; frame < limit; ++frame) {
        eng::InputFrame in;
        // A frame that doesn't set the pointer keeps it where it last was, finger up unless a
        // stage below puts it down.
        in.pointer = last.pointer;
        // While leaving, the level is being exchanged, and a view that isn't valid would end the
        // story with an error. So the world is not observed in that stage.
        if (stage != Stage::Leaving) {
            // The story seeks hazards before they come on screen.
            const View v = pilot.observe(true);
            if (!v.valid) {
                error = "the scene has no run controller or no Player/Ball";
                return r;
            }
            if (frame % 60 == 0) {
                tune.bias = spread * unit(rng);
                tune.margin = 0.3f + 0.15f * std::fabs(unit(rng)) * (spread > 0.0f ? 1.0f : 0.0f);
            }
            pilot.setTuning(tune);
            // Reaching the finish while still looking for a hazard means that the wanted death
            // didn't happen.
            if ((stage == Stage::Seek || stage == Stage::SeekAgain) && v.won) {
                fail(StoryAttempt::Outcome::Missed, frame);
                break;
            }
            // At most one change of stage per frame in this chain. The new stage already decides
            // this frame's input below, so the Dead stage starts with since = 0.
            if (stage == Stage::Seek && v.over) {
                stage = Stage::Dead;
                r.deathFrame = frame;
                r.scoreAtDeath = v.score;
            } else if (stage == Stage::Dead && !v.over) {
                stage = Stage::Alive;
                r.reviveFrame = frame;
            } else if (stage == Stage::Alive && v.over) {
                fail(StoryAttempt::Outcome::SecondDeath, frame);
                break;
            } else if (stage == Stage::Alive && opt.dieTwice && !v.revived) {
                stage = Stage::SeekAgain;
            } else if (stage == Stage::SeekAgain && v.over) {
                stage = Stage::DeadAgain;
                r.secondDeathFrame = frame;
                r.scoreAtSecondDeath = v.score;
            } else if (stage == Stage::Alive && v.won) {
                stage = Stage::Won;
                r.winFrame = frame;
                r.scoreAtWin = v.score;
            }

            if ((stage == Stage::Seek && frame >= kFirstTouch) || stage == Stage::SeekAgain) {
                const Hazard* target = v.hazardBelow();
                // No hazard left below counts as a miss once things are moving. Before that it is
                // no failure, and the pilot steers.
                if (v.moving && !target) {
                    fail(StoryAttempt::Outcome::Missed, frame);
                    break;
                }
                // Further off than kSeekRange the pilot steers normally, so the ball gets to the
                // hazard alive. A ball at y 10 seeks a hazard at y 5, but not yet one at y 3.
                const bool seeking = target && v.moving && v.ball.y - target->pos.y < kSeekRange;
                const float x = seeking ? decideSeek(v, tune, *target) : pilot.steerX(v);
                in.touches = 1;
                in.pointer = pilot.screenPoint(x, v.ball.y);
            } else if (stage == Stage::Dead) {
                const long since = frame - r.deathFrame;
                // Counted from the death: the button is looked up and pressed at 30, held through
                // 32 and let go at 33. The video must be showing at 63, which is 30 + 3 + 30.
                if (since == kWaitBeforeTap) {
                    eng::SceneObject* button = world.find(kReviveButton);
                    auto* rect = button ? button->getComponent<eng::RectTransform>() : nullptr;
                    if (!rect || !button->activeInHierarchy()) {
                        error = std::string("the defeat screen shows no ") + kReviveButton;
                        return r;
                    }
                    tapAt = rect->screenRect().center();
                    r.reviveTapFrame = frame;
                }
                if (since >= kWaitBeforeTap) in.pointer = tapAt;
                if (since >= kWaitBeforeTap && since < kWaitBeforeTap + kTapFrames) in.touches = 1;
                if (since == kWaitBeforeTap + kTapFrames + kWaitBeforeTap && !a->engine().ads().isShowing()) {
                    error = "the tap on the revive button did not start a rewarded video";
                    return r;
                }
                if (since > kDeadLimit) {
                    error = "the ball was not revived within " + std::to_string(kDeadLimit) + " frames";
                    return r;
                }
            } else if (stage == Stage::Alive) {
                // A finger still down when the ball lands would move on at once, before the win
                // screen's tap: let go as the finish platform comes up under the ball.
                GameControl* gc = GameControl::instance.get();
                eng::SceneObject* finish = gc ? gc->finishGround.get() : nullptr;
                // A ball 1.4 above the finish lets go, and so does one level with it or below.
                // Without a finish object the finger stays down and the steering goes on.
                const bool landing = finish && v.ball.y - finish->transform().position().y < kLetGoAboveFinish;
                in.touches = landing ? 0 : 1;
                if (!landing) in.pointer = pilot.screenPoint(pilot.steerX(v), v.ball.y);
            } else if (stage == Stage::Won) {
                const long since = frame - r.winFrame;
                // The middle of the screen is set on the tap's first frame; the next two get it
                // from last. Moving on needs a press, so the finger has been up since the win.
                if (since == kWaitBeforeTap) {
                    r.moveOnTapFrame = frame;
                    in.pointer = {static_cast<float>(a->engine().screen().width) * 0.5f,
                                  static_cast<float>(a->engine().screen().height) * 0.5f};
                }
                if (since >= kWaitBeforeTap && since < kWaitBeforeTap + kTapFrames) in.touches = 1;
                // Takes effect in this same frame: the block below already runs, with the finger
                // up.
                if (since >= kWaitBeforeTap + kTapFrames) stage = Stage::Leaving;
            } else if (stage == Stage::DeadAgain && frame - r.secondDeathFrame >= opt.tailFrames) {
                r.outcome = StoryAttempt::Outcome::Done;
                break;
            }
        }
        if (stage == Stage::Leaving) {
            // The load is noted once, and the story then runs on for tailFrames more. Waiting too
            // long for it is an error and not a miss, as other steering wouldn't help.
            if (r.nextLevelFrame < 0 && world.sceneIndex() == opt.scene + 1) r.nextLevelFrame = frame;
            if (r.nextLevelFrame >= 0 && frame - r.nextLevelFrame >= opt.tailFrames) {
                r.outcome = StoryAttempt::Outcome::Done;
                break;
            }
            if (r.nextLevelFrame < 0 && frame - r.moveOnTapFrame > kLeaveLimit) {
                error = "the next level did not load after the tap on the win screen";
                return r;
            }
        }
        // Counted from the start of the run, so the second search for a hazard shares the limit
        // with everything before it. The attempt may be tried again.
        if ((stage == Stage::Seek || stage == Stage::SeekAgain) && frame >= opt.maxFrames) {
            fail(StoryAttempt::Outcome::Missed, frame);
            break;
        }
        // Counted from the revive instead, and this one ends the whole search.
        if (stage == Stage::Alive && frame - r.reviveFrame >= opt.maxFrames) {
            error = "no win within " + std::to_string(opt.maxFrames) + " frames of the revive";
            return r;
        }
        // Replaces the chosen input after the stages have run, not before. The stage, the frame
        // marks and tapAt are thus rebuilt during the prefix and are right when live steering
        // takes over.
        if (static_cast<size_t>(frame) < prefix.size()) in = prefix[static_cast<size_t>(frame)];
        input.next = in;
        // Takes the input really given, so that the pointer carries on from the end of the prefix.
        last = in;
        r.inputs.push_back(in);
        a->step();
    }
    if (r.outcome == StoryAttempt::Outcome::Error && error.empty()) error = "the story did not finish in time";
    a->engine().input().setBackend(nullptr);
    return r;
}
}  // namespace

// Searches for a winning recording by rewinding from each death, then checks it through
// replayWins. On failure the reason is in failure; verified is set by the check alone.
BotResult playLevel(const BotOptions& opt) {
    BotResult r;
    std::vector<eng::InputFrame> prefix;
    long lastDeath = -1;
    int sameSpot = 0;
    for (int attempt = 0; attempt < opt.maxAttempts; ++attempt) {
        r.attempts = attempt + 1;
        // The first attempt has no noise. Later ones start at 0.4 and gain 0.2 for each repeated
        // death in the same stretch, up to 1.6 from the sixth on.
        const float spread = attempt == 0 ? 0.0f : std::min(1.6f, 0.4f + 0.2f * static_cast<float>(sameSpot));
        std::string error;
        // A different noise seed for each attempt, or the retry could repeat the same mistake. As
        // it comes from the attempt number, the whole search can be repeated.
        Attempt a = runAttempt(opt, prefix, 1000u + static_cast<uint32_t>(attempt), spread, false, error);
        if (!error.empty()) {
            r.failure = error;
            return r;
        }
        if (a.won) {
            r.won = true;
            r.winFrame = a.frames;
            r.score = a.score;
            r.script = toScript(a.inputs, a.frames + 20);
            // Plays the winning inputs once more for the pictures. The prefix covers all frames up
            // to the win, and the result is not used.
            if (!opt.screenshotDir.empty()) runAttempt(opt, a.inputs, 0, 0.0f, true, error);
            break;
        }
        // Neither won nor died: time ran out. The search stops here, as there is no death to
        // rewind from.
        if (!a.died) {
            r.failure = "no win within " + std::to_string(opt.maxFrames) + " frames";
            return r;
        }
        ++r.deaths;
        // Rewind further each time the same stretch kills the ball again.
        sameSpot = (lastDeath >= 0 && std::labs(a.frames - lastDeath) < 240) ? sameSpot + 1 : 0;
        lastDeath = a.frames;
        // Goes back 45, 90, 180, 360, 720 and at most 1440 frames. A first death at frame 1000
        // keeps 955 inputs; a second at 1010 lies within 240 frames of it, so it rewinds 90 and
        // keeps 920.
        const long rewind = 45L * (1L << std::min(sameSpot, 5));
        const long keep = std::max(0L, a.frames - rewind);
        // Cut from this attempt's inputs, not from the old prefix, so ground won by live steering
        // is kept.
        prefix.assign(a.inputs.begin(), a.inputs.begin() + std::min<long>(keep, static_cast<long>(a.inputs.size())));
        if (opt.verbose) {
            std::fprintf(stderr, "ds_bot: level %d attempt %d died at frame %ld; replaying %ld frames\n", opt.scene,
                         attempt + 1, a.frames, keep);
        }
    }
    if (!r.won) {
        if (r.failure.empty()) r.failure = "no win after " + std::to_string(opt.maxAttempts) + " attempts";
        return r;
    }
    std::string error;
    r.verified = replayWins(opt.scene, r.script, opt.dataDir, error);
    if (!r.verified) r.failure = "the found script did not win on replay: " + error;
    return r;
}

// Lets the app's own bot play with the caller's seed and reports how it went. The loop here only
// watches; with verbose it also prints what led up to a death.
OnePassResult playOnePass(int scene, unsigned long long seed, const std::string& dataDir, bool verbose) {
    OnePassResult r;
    std::error_code ec;
    std::filesystem::remove(dataDir + "/progress.db", ec);
    std::filesystem::remove(dataDir + "/settings.db", ec);
    app::Options o;
    o.headless = true;
    o.bot = true;
    o.seed = seed;
    o.scene = scene;
    o.dataDir = dataDir;
    app::App a(o);
    if (!a.start(r.failure)) return r;
    app::BotPilot& pilot = a.bot()->pilot();
    eng::World& world = a.engine().world();
    struct Moment {
        long frame;
        eng::Vec2 ball, vel;
        float fingerX;
        bool held;
        float danger, want;
        View view;
    };
    // The last 60 frames with the ball alive. Frames after a death are left out, so at a death the
    // list still ends just before it.
    std::vector<Moment> recent;
    bool wasOver = false;
    for (long frame = 0;; ++frame) {
        // The world is read after the step, even after the last one, so a death in the final frame
        // is still printed.
        const bool more = a.step();
        const View v = pilot.observe();
        const eng::InputFrame& in = a.engine().input().frame();
        if (v.valid && !v.over) {
            float fingerX = 0.0f;
            if (eng::Camera* cam = eng::Camera::main(world)) fingerX = cam->screenToWorld(in.pointer).x;
            recent.push_back({frame, v.ball, v.ballVel, fingerX, in.held(), pilot.lastDanger(), pilot.lastWant(), v});
            if (recent.size() > 60) recent.erase(recent.begin());
        }
        // wasOver limits the report to the first frame of a death.
        if (verbose && v.valid && v.over && !wasOver) {
            std::fprintf(stderr, "level %d seed %llu: died at frame %ld, ball %.2f %.2f, score %d, support %d%s%s\n",
                         scene, seed, frame, v.ball.x, v.ball.y, v.score, v.support(), v.shield ? ", shield" : "",
                         v.revived ? ", revived" : "");
            for (size_t i = 0; i < recent.size(); i += 3) {
                const Moment& m = recent[i];
                std::fprintf(stderr, "  frame %ld: ball %.2f %.2f speed %.2f %.2f finger %s %.2f (wanted %.2f, danger %.2f)\n",
                             m.frame, m.ball.x, m.ball.y, m.vel.x, m.vel.y, m.held ? "at" : "up", m.fingerX, m.want,
                             m.danger);
            }
            // What the bot foresaw a quarter of a second before, for the finger it chose.
            if (recent.size() > 16) {
                // With 60 moments this is index 44, 15 frames before the last one alive. The
                // prediction is worked out anew from the view and finger position stored then, to
                // compare with what came.
                const Moment& m = recent[recent.size() - 16];
                std::vector<eng::Vec2> path;
                const float danger = pilot.predict(m.view, m.fingerX, path);
                std::fprintf(stderr, "  foreseen at frame %ld for the finger at %.2f (danger %.2f):", m.frame, m.fingerX,
                             danger);
                for (size_t i = 4; i < path.size(); i += 5) std::fprintf(stderr, " %.2f,%.2f", path[i].x, path[i].y);
                std::fprintf(stderr, "\n");
                for (const app::BotPlatform& p : m.view.platforms) {
                    if (std::fabs(p.pos.y - m.ball.y) < 3.0f) {
                        std::fprintf(stderr, "    then platform at %.2f %.2f\n", p.pos.x, p.pos.y);
                    }
                }
                for (const Hazard& h : m.view.hazards) {
                    if ((h.pos - m.ball).length() < 3.0f) {
                        std::fprintf(stderr, "    then hazard at %.2f %.2f rising %.2f\n", h.pos.x, h.pos.y, h.rise);
                    }
                }
            }
            for (const Hazard& h : v.hazards) {
                if ((h.pos - v.ball).length() > 6.0f) continue;
                std::fprintf(stderr, "  %s at %.2f %.2f, half %.2f %.2f, own motion %.2f %.2f\n",
                             h.ice ? "ice" : (h.circle ? "round hazard" : "box hazard"), h.pos.x, h.pos.y, h.half.x,
                             h.half.y, h.own.x, h.own.y);
            }
            // Lists the solid colliders within 1.5 of the ball's height, whatever their x, leaving
            // out triggers, inactive objects and the ball itself.
            world.forEachObject([&](eng::SceneObject& o) {
                auto* c = o.getComponent<eng::Collider>();
                if (!c || c->isTrigger || !o.activeInHierarchy() || o.path() == "Player/Ball") return;
                const eng::Vec2 at = o.transform().position().xy();
                if (std::fabs(at.y - v.ball.y) > 1.5f) return;
                std::fprintf(stderr, "  solid %s at %.2f %.2f\n", o.path().c_str(), at.x, at.y);
            });
            for (const app::BotPlatform& p : v.platforms) {
                if (std::fabs(p.pos.y - v.ball.y) > 2.0f) continue;
                std::fprintf(stderr, "  platform at %.2f %.2f, gap half %.2f\n", p.pos.x, p.pos.y, p.gapHalf);
            }
        }
        wasOver = v.valid && v.over;
        if (!more) break;
    }
    GameControl* gc = GameControl::instance.get();
    // A win counts if the run also ended in the scene it started in.
    r.won = gc && gc->gameWin && world.sceneIndex() == scene;
    r.score = gc ? gc->currentScore() : 0;
    r.deaths = pilot.deaths();
    r.coinsTaken = pilot.coinsTaken();
    r.frames = a.framesRun();
    return r;
}

// The same search as playLevel, but for the story. It finds the inputs, copies the frame marks and
// scores into the result, and has a replay check them.
BotResult playDieOnceThenWin(const BotOptions& opt) {
    BotResult r;
    std::vector<eng::InputFrame> prefix;
    long lastFail = -1;
    int sameSpot = 0;
    StoryAttempt found;
    for (int attempt = 0; attempt < opt.maxAttempts; ++attempt) {
        r.attempts = attempt + 1;
        const float spread = attempt == 0 ? 0.0f : std::min(1.6f, 0.4f + 0.2f * static_cast<float>(sameSpot));
        std::string error;
        StoryAttempt a = runStory(opt, prefix, 2000u + static_cast<uint32_t>(attempt), spread, error);
        if (!error.empty()) {
            r.failure = error;
            return r;
        }
        if (a.outcome == StoryAttempt::Outcome::Done) {
            found = std::move(a);
            r.won = true;
            break;
        }
        // The first death is wanted and isn't counted here.
        if (a.outcome == StoryAttempt::Outcome::SecondDeath) ++r.deaths;
        sameSpot = (lastFail >= 0 && std::labs(a.failFrame - lastFail) < 240) ? sameSpot + 1 : 0;
        lastFail = a.failFrame;
        // A miss is noticed once the hazard has gone by, so it rewinds further than a death.
        const long base = a.outcome == StoryAttempt::Outcome::Missed ? 120L : 45L;
        // A miss goes back 120 frames at first and up to 3840 after repeats; a second death goes
        // back 45 to 1440.
        long keep = std::max(0L, a.failFrame - base * (1L << std::min(sameSpot, 5)));
        // After the revive, first try again from the revive; only repeated failures redo the death.
        if (a.reviveFrame >= 0 && keep > a.deathFrame - 30 && keep <= a.reviveFrame) keep = a.reviveFrame + 1;
        prefix.assign(a.inputs.begin(), a.inputs.begin() + std::min<long>(keep, static_cast<long>(a.inputs.size())));
        if (opt.verbose) {
            std::fprintf(stderr, "ds_bot: level %d story attempt %d %s at frame %ld; replaying %ld frames\n",
                         opt.scene, attempt + 1,
                         a.outcome == StoryAttempt::Outcome::Missed ? "missed the hazard" : "died again",
                         a.failFrame, keep);
        }
    }
    if (!r.won) {
        r.failure = "no die-once story after " + std::to_string(opt.maxAttempts) + " attempts";
        return r;
    }
    r.winFrame = found.winFrame;
    r.score = found.scoreAtWin;
    r.scoreAtDeath = found.scoreAtDeath;
    r.deathFrame = found.deathFrame;
    r.reviveTapFrame = found.reviveTapFrame;
    r.reviveFrame = found.reviveFrame;
    r.moveOnTapFrame = found.moveOnTapFrame;
    r.nextLevelFrame = found.nextLevelFrame;
    // The story ends released on the next level, so the script is the inputs as they were.
    eng::InputScript& script = r.script;
    script.screenSize = {540.0f, 960.0f};
    // Stores changes only, as toScript does, but adds no release at the end.
    for (size_t i = 0; i < found.inputs.size(); ++i) {
        if (i == 0 || !(found.inputs[i] == found.inputs[i - 1])) {
            script.records.push_back({static_cast<int64_t>(i), found.inputs[i]});
        }
    }
    script.endFrame = static_cast<int64_t>(found.inputs.size());
    r.secondDeathFrame = found.secondDeathFrame;
    r.scoreAtSecondDeath = found.scoreAtSecondDeath;
    std::string error;
    r.verified = opt.dieTwice
                     ? replayDiesTwice(opt.scene, r.script, opt.dataDir, r.scoreAtDeath, r.scoreAtSecondDeath, error)
                     : replayDiesOnceThenWins(opt.scene, r.script, opt.dataDir, r.scoreAtDeath, r.score, error);
    if (!r.verified) r.failure = "the found story did not replay: " + error;
    return r;
}

namespace {

// What a replayed story showed, in the scene it started in.
struct StoryFacts {
    // The values of -1 mean that the moment never came. Apart from the final scene and the saved
    // numbers, the facts are gathered only while the starting scene is loaded.
    int deaths = 0, revives = 0;
    bool won = false;
    int bankedAtDeath = -1, bankedAtSecondDeath = -1, bankedAtWin = -1;
    bool buttonAtDeath = false, buttonAtSecondDeath = false;
    long winFrame = -1, tapFrame = -1, loadFrame = -1;
    int finalScene = -1, coin = 0, reached = 0;
};

bool replayStory(int scene, const eng::InputScript& script, const std::string& dataDir, StoryFacts& f,
                 std::string& error) {
    const std::string path = dataDir + "/replay_story.txt";
    // The script goes through a file, so the replay also covers saving and reading it back.
    if (!script.save(path, error)) return false;
    auto a = startApp(scene, dataDir, path, "", 0, error);
    if (!a) return false;
    eng::World& world = a->engine().world();
    bool wasOver = false;
    bool more = true;
    for (long frame = 0; more; ++frame) {
        more = a->step();
        GameControl* gc = GameControl::instance.get();
        // Once the next level is loaded nothing more is noted, so its own play can't change the
        // counts.
        if (world.sceneIndex() != scene || !gc) continue;
        // The next level must wait for a press that starts on the win screen.
        if (f.winFrame >= 0 && f.tapFrame < 0 && script.stateAt(frame).held() && !script.stateAt(frame - 1).held()) {
            f.tapFrame = frame;
        }
        if (gc->nextLevelLoadStarted() && f.loadFrame < 0) f.loadFrame = frame;
        if (gc->gameWin && f.winFrame < 0) f.winFrame = frame;
        if (gc->gameOver && !wasOver) {
            eng::SceneObject* button = gc->watchVideoButton.get();
            const bool shown = button && button->activeInHierarchy();
            if (++f.deaths == 1) {
                f.bankedAtDeath = gc->currentScore();
                f.buttonAtDeath = shown;
            } else {
                f.bankedAtSecondDeath = gc->currentScore();
                f.buttonAtSecondDeath = shown;
            }
        }
        if (!gc->gameOver && wasOver) ++f.revives;
        // f.won still holds the state of the frame before, so the score is taken on the win's
        // first frame.
        if (gc->gameWin && !f.won) f.bankedAtWin = gc->currentScore();
        wasOver = gc->gameOver;
        f.won = gc->gameWin;
    }
    auto& prefs = a->engine().prefs();
    // Read after the last step, while the app still exists. A key that was never saved gives its
    // default.
    f.coin = prefs.getInt(SavedProgress::kCoin, SavedProgress::kDefaultCoin);
    f.reached = prefs.getInt(SavedProgress::kReachedLevel, SavedProgress::kDefaultReachedLevel);
    f.finalScene = world.sceneIndex();
    return true;
}

// Puts all the facts except winFrame into one line, so a failed check shows which of them was off.
std::string describe(const StoryFacts& f) {
    char what[320];
    std::snprintf(what, sizeof what,
                  "deaths %d (revive button %d, %d), revives %d, won %d, tap %ld, load %ld, scene %d, banked %d, "
                  "%d, %d, Coin %d, ReachedLevel %d",
                  f.deaths, f.buttonAtDeath ? 1 : 0, f.buttonAtSecondDeath ? 1 : 0, f.revives, f.won ? 1 : 0,
                  f.tapFrame, f.loadFrame, f.finalScene, f.bankedAtDeath, f.bankedAtSecondDeath, f.bankedAtWin,
                  f.coin, f.reached);
    return what;
}

}  // namespace

bool replayDiesOnceThenWins(int scene, const eng::InputScript& script, const std::string& dataDir,
                            int scoreAtDeath, int scoreAtWin, std::string& error) {
    StoryFacts f;
    if (!replayStory(scene, script, dataDir, f, error)) return false;
    // The load must start on the same frame as the tap, and the tap must come after the win. The
    // coins must be both scores together: 40 at the death and 90 at the win make 130.
    const bool ok = f.deaths == 1 && f.buttonAtDeath && f.revives == 1 && f.won && f.tapFrame > f.winFrame &&
                    f.loadFrame == f.tapFrame && f.finalScene == scene + 1 && f.bankedAtDeath == scoreAtDeath &&
                    f.bankedAtWin == scoreAtWin && f.coin == scoreAtDeath + scoreAtWin && f.reached == scene + 1;
    if (!ok) error = describe(f);
    return ok;
}

bool replayDiesTwice(int scene, const eng::InputScript& script, const std::string& dataDir, int scoreAtDeath,
                     int scoreAtSecondDeath, std::string& error) {
    StoryFacts f;
    if (!replayStory(scene, script, dataDir, f, error)) return false;
    // The revive button may show at the first death but not at the second. The level must be
    // neither won nor left, and the scores of both deaths must have been added to the coins.
    const bool ok = f.deaths == 2 && f.buttonAtDeath && !f.buttonAtSecondDeath && f.revives == 1 && !f.won &&
                    f.finalScene == scene && f.bankedAtDeath == scoreAtDeath &&
                    f.bankedAtSecondDeath == scoreAtSecondDeath && f.coin == scoreAtDeath + scoreAtSecondDeath;
    if (!ok) error = describe(f);
    return ok;
}

// Plays the script with the app's own loop instead of stepping it here, and judges by the app's
// report.
bool replayWins(int scene, const eng::InputScript& script, const std::string& dataDir, std::string& error) {
    const std::string path = dataDir + "/replay_input.txt";
    if (!script.save(path, error)) return false;
    auto a = startApp(scene, dataDir, path, "", 0, error);
    if (!a) return false;
    a->run();
    // Parsing without exceptions: bad text gives a discarded value, which is turned into an error
    // below.
    const auto report = nlohmann::json::parse(a->reportJson(), nullptr, false);
    if (report.is_discarded()) {
        error = "unreadable report";
        return false;
    }
    // The scene must still be the one that was played, so a win that has already moved on to the
    // next level fails. A field missing from the report counts as no win.
    const bool won = report.value("gameWin", false) && report.value("sceneIndex", -1) == scene;
    if (!won) error = "report: " + report.dump();
    return won;
}

}  // namespace bot
