// Every shipped level at every window shape: the HUD stays off the ball's row, its pause button
// is on screen and tappable, and the pause panel stops the run and gives it back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/frontend/LevelBackKey.h"
#include "game/frontend/SettingsPanel.h"
#include "game/run/GameControl.h"
#include "game/run/LevelPause.h"
#include "support/scratch_dir.h"

namespace {

constexpr int kLevels = 45;
// The camera holds the ball this far above its centre once it follows (CameraFollow).
constexpr float kBallAboveCentre = 4.0f;
constexpr float kBallRadius = 0.25f;

struct Shape {
    int w, h;
};
const Shape kShapes[] = {{540, 960}, {1080, 2400}, {768, 1024}, {1080, 1080}, {1920, 1080}, {960, 540}};

std::string shapeName(const Shape& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

class LevelAt {
public:
    LevelAt(int level, Shape shape, const std::string& script = "") {
        app::Options o;
        if (!script.empty()) {
            o.inputScript = (dir_.path() / "in.txt").string();
            std::ofstream(o.inputScript) << script;
        }
        o.headless = true;
        o.scene = level;
        o.frames = 1L << 30;
        o.dataDir = dir_.str();
        o.screenWidth = shape.w;
        o.screenHeight = shape.h;
        app_ = std::make_unique<app::App>(o);
        std::string error;
        started = app_->start(error);
        EXPECT_TRUE(started) << error;
    }
    eng::World& world() { return app_->engine().world(); }
    eng::UiSystem& ui() { return app_->engine().ui(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->step();
    }
    eng::SceneObject* find(const std::string& path) {
        eng::SceneObject* o = world().find(path);
        EXPECT_NE(o, nullptr) << "no object at " << path;
        return o;
    }
    // On screen, not covered by anything, and a tap on its middle reaches it.
    bool tappable(const std::string& path) {
        eng::SceneObject* o = find(path);
        if (!o || !o->activeInHierarchy()) return false;
        auto* rt = o->getComponent<eng::RectTransform>();
        if (!rt) return false;
        const eng::Rect r = rt->screenRect();
        const eng::Vec2 c = r.center();
        const eng::Vec2 screen{static_cast<float>(world().service<eng::Screen>()->width),
                               static_cast<float>(world().service<eng::Screen>()->height)};
        if (r.x < 0 || r.y < 0 || r.x + r.width > screen.x + 0.5f || r.y + r.height > screen.y + 0.5f) return false;
        for (eng::SceneObject* hit = app_->engine().ui().raycast(c); hit; hit = hit->parent()) {
            if (hit == o) return true;
        }
        return false;
    }
    void click(const std::string& path) {
        eng::SceneObject* o = find(path);
        auto* b = o ? o->getComponent<eng::Button>() : nullptr;
        ASSERT_NE(b, nullptr) << path << " is not a button";
        b->click();
    }

    bool started = false;

private:
    testsupport::ScratchDir dir_{"ds-level-screen"};
    std::unique_ptr<app::App> app_;
};

// Every graphic under an object that would draw (power-up bars counted as if running).
void collectGraphics(eng::SceneObject& o, std::vector<eng::SceneObject*>& out) {
    if (o.getComponent<eng::Graphic>() && o.getComponent<eng::RectTransform>()) out.push_back(&o);
    for (size_t i = 0; i < o.childCount(); ++i) collectGraphics(*o.child(i), out);
}

class LevelScreen : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
};

// What the pause needs, in every level, and that it works there: the pause button opens the
// panel and stops the run (ball, distance, time), Resume gives it back where it stopped.
TEST_P(LevelScreen, PauseButtonPanelAndBackKeyAreWiredAndStopTheRun) {
    LevelAt L(GetParam(), kShapes[0]);
    ASSERT_TRUE(L.started);
    L.frames(90);  // past the fade from black, which takes the pointer
    eng::SceneObject* pauseObject = L.find("Pause");
    ASSERT_NE(pauseObject, nullptr);
    auto* pause = pauseObject->getComponent<LevelPause>();
    ASSERT_NE(pause, nullptr);
    auto* back = pauseObject->getComponent<LevelBackKey>();
    ASSERT_NE(back, nullptr) << "Escape must reach the pause";
    EXPECT_EQ(back->pause.get(), pause);
    ASSERT_TRUE(pause->pausePanel);
    EXPECT_FALSE(pause->pausePanel->activeSelf());
    ASSERT_NE(pause->pausePanel->getComponent<SettingsPanel>(), nullptr) << "the sound switches";
    EXPECT_TRUE(L.tappable("Canvas/HUD/Pause"));

    GameControl* gc = GameControl::instance.get();
    ASSERT_NE(gc, nullptr);
    eng::Rigidbody* ball = gc->player.get();
    ASSERT_NE(ball, nullptr);
    L.click("Canvas/HUD/Pause");
    L.frames(1);
    EXPECT_TRUE(pause->paused());
    EXPECT_TRUE(pause->pausePanel->activeSelf());
    EXPECT_FALSE(L.find("Canvas/HUD/Pause")->activeSelf());
    for (const char* b : {"Resume", "Restart", "Menu", "Music", "Sound"}) {
        EXPECT_TRUE(L.tappable(std::string("Canvas/PausePanel/") + b)) << b;
    }
    const eng::Vec3 at = ball->transform().position();
    const int distance = gc->currentDistance();
    const double time = L.world().time().time;
    L.frames(120);
    EXPECT_EQ(ball->transform().position(), at) << "the ball is held where it was";
    EXPECT_EQ(gc->currentDistance(), distance);
    EXPECT_EQ(L.world().time().time, time) << "game time stands still";

    L.click("Canvas/PausePanel/Resume");
    L.frames(30);
    EXPECT_FALSE(pause->paused());
    EXPECT_FALSE(pause->pausePanel->activeSelf());
    EXPECT_TRUE(L.find("Canvas/HUD/Pause")->activeSelf());
    if (!gc->gamePause) EXPECT_GT(gc->currentDistance(), distance);  // the tutorial holds it
    EXPECT_GT(L.world().time().time, time);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScreen, ::testing::Range(1, kLevels + 1));

// The window losing the focus pauses visibly, and coming back does not resume: only Resume does.
// On the defeat screen nothing pauses (there is nothing running to protect).
TEST(LevelScreenFocus, LosingTheFocusShowsThePausePanelUntilResume) {
    LevelAt L(6, kShapes[0]);
    ASSERT_TRUE(L.started);
    L.frames(90);
    auto* pause = L.find("Pause")->getComponent<LevelPause>();
    ASSERT_NE(pause, nullptr);
    eng::Screen* screen = L.world().service<eng::Screen>();
    ++screen->focusLosses;  // what the window does on a focus loss or a minimise
    L.frames(1);
    EXPECT_TRUE(pause->paused());
    EXPECT_TRUE(L.tappable("Canvas/PausePanel/Resume")) << "the pause shows";
    L.frames(200);  // the focus is back long since
    EXPECT_TRUE(pause->paused());
    EXPECT_EQ(L.world().time().timeScale, 0.0f);
    L.click("Canvas/PausePanel/Resume");
    L.frames(1);
    EXPECT_FALSE(pause->paused());
    EXPECT_EQ(L.world().time().timeScale, 1.0f);

    GameControl::instance->playerDead(eng::Vec2{0.0f, 0.0f});
    ++screen->focusLosses;
    L.frames(2);
    EXPECT_FALSE(pause->paused());
    EXPECT_FALSE(L.find("Canvas/HUD/Pause")->activeSelf()) << "no pause button on the defeat screen";
    // Space / Enter / pad A would press Retry there; on the pause panel, Resume.
    eng::Button* main = L.ui().mainButton();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&main->sceneObject(), L.find("Canvas/DefeatScreen/Retry"));
}



// At every window shape the HUD keeps off the row the ball plays in: each of its pictures and
// labels lies in the strip above the ball's highest point, or in the bottom unit of the view
// where new platforms only enter. The pause button can be tapped and the level title stands
// clear of the tutorial's text.
TEST(LevelScreenShapes, HudKeepsOffTheBallsRowAtEveryShape) {
    for (int level : {1, 6, 16, 31, 45}) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE("level " + std::to_string(level) + " at " + shapeName(shape));
            LevelAt L(level, shape);
            ASSERT_TRUE(L.started);
            L.frames(90);
            eng::Camera* cam = eng::Camera::main(L.world());
            ASSERT_NE(cam, nullptr);
            const float camY = cam->transform().position().y;
            const float rowTop = cam->worldToScreen({0, camY + kBallAboveCentre + kBallRadius, 0}).y;
            const float viewBottomUnit = cam->worldToScreen({0, camY - 4.0f, 0}).y;
            const eng::Rect column = cam->column();

            eng::SceneObject* hud = L.find("Canvas/HUD");
            ASSERT_NE(hud, nullptr);
            for (const char* bar : {"MagnetBar", "LightningBar", "ShieldBar"}) {
                if (eng::SceneObject* b = L.find(std::string("Canvas/HUD/") + bar)) b->setActive(true);
            }
            std::vector<eng::SceneObject*> graphics;
            collectGraphics(*hud, graphics);
            ASSERT_GT(graphics.size(), 8u);
            for (eng::SceneObject* g : graphics) {
                const eng::Rect r = g->getComponent<eng::RectTransform>()->screenRect();
                const bool above = r.y >= rowTop;
                const bool below = r.y + r.height <= viewBottomUnit;
                EXPECT_TRUE(above || below) << g->path() << " covers the play row: " << r.y << ".."
                                            << r.y + r.height << " against " << viewBottomUnit << ".." << rowTop;
                EXPECT_GE(r.x, column.x - 0.5f) << g->path() << " leaves the column";
                EXPECT_LE(r.x + r.width, column.x + column.width + 0.5f) << g->path() << " leaves the column";
            }
            EXPECT_TRUE(L.tappable("Canvas/HUD/Pause"));

            if (eng::SceneObject* tutorial = L.world().find("Canvas/Tutorial")) {
                eng::SceneObject* title = L.find("Canvas/LevelTitle");
                ASSERT_NE(title, nullptr);
                const eng::Rect a = tutorial->getComponent<eng::RectTransform>()->screenRect();
                const eng::Rect b = title->getComponent<eng::RectTransform>()->screenRect();
                EXPECT_TRUE(eng::Rect::intersect(a, b).empty()) << "the title covers the tutorial";
            }
        }
    }
}

// A finger held at either edge of the window for the whole level, at every shape, after a
// first drop through the middle: the walls hold the ball in the shaft, so it never falls past
// the finish platform (it dies, or lands on it, or rides the shaft into the ceiling).
TEST(LevelScreenShapes, AFingerHeldAtAnEdgeNeverSendsTheBallPastTheFinish) {
    for (const Shape& shape : kShapes) {
        for (int side : {0, 1}) {
            SCOPED_TRACE(shapeName(shape) + (side ? " right edge" : " left edge"));
            const int x = side ? shape.w - 1 : 0;
            const std::string script = "screen " + std::to_string(shape.w) + " " + std::to_string(shape.h) +
                                       "\n0 0 0 0\n60 1 " + std::to_string(shape.w / 2) + " " +
                                       std::to_string(shape.h / 2) + "\n200 1 " + std::to_string(x) + " " +
                                       std::to_string(shape.h / 2) + "\nend 5400\n";
            LevelAt L(6, shape, script);
            ASSERT_TRUE(L.started);
            GameControl* gc = GameControl::instance.get();
            ASSERT_NE(gc, nullptr);
            float margin = 1e9f;
            for (int f = 0; f < 5400 && !gc->gameOver && !gc->gameWin; ++f) {
                L.frames(1);
                const float y = gc->player->transform().position().y;
                const float finish = gc->finishGround->transform().position().y;
                margin = std::min(margin, y - finish);
                ASSERT_GT(y - finish, -0.5f) << "frame " << f << ": the ball is below the finish platform";
            }
            EXPECT_TRUE(gc->playerFall) << "the run must have started";
            EXPECT_GT(margin, 0.0f) << "the ball stays above the finish platform";
            // A ball held at an edge rides its platform up into the ceiling: some ten seconds.
            EXPECT_GT(L.world().time().time, 10.0) << "the edge was held long enough to matter";
        }
    }
}

}  // namespace
