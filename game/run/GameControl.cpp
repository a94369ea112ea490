#include "game/run/GameControl.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/QuitRequest.h"
#include "game/frontend/SceneFader.h"
#include "game/frontend/SceneLoading.h"
#include "game/pickups/IceFalling.h"
#include "game/services/AdsManager.h"
#include "game/services/AudioManager.h"
#include "game/services/ChosenBall.h"
#include "game/services/SavedProgress.h"
#include "shared/Facts.h"

eng::Instance<GameControl> GameControl::instance;

ENG_REGISTER_COMPONENT(GameControl, [](auto& t) {
    t.field("gameOver", &GameControl::gameOver);
    t.field("playerFall", &GameControl::playerFall);
    t.field("gamePause", &GameControl::gamePause);
    t.field("activateDistance", &GameControl::activateDistance);
    t.field("gameWin", &GameControl::gameWin);
    t.field("enterFinishCollider", &GameControl::enterFinishCollider);
    t.field("justRevived", &GameControl::justRevived);
    t.field("iceFalling", &GameControl::iceFalling);
    t.field("magnetAbility", &GameControl::magnetAbility);
    t.field("lightningAbility", &GameControl::lightningAbility);
    t.field("lightningAbilityBuffer", &GameControl::lightningAbilityBuffer);
    t.field("shieldAbility", &GameControl::shieldAbility);
    t.field("scoreText", &GameControl::scoreText);
    t.field("distanceText", &GameControl::distanceText);
    t.field("scrollSpeed", &GameControl::scrollSpeed);
    t.field("targetFPS", &GameControl::targetFPS);
    t.field("magnetReductionSpeed", &GameControl::magnetReductionSpeed);
    t.field("lightningReductionSpeed", &GameControl::lightningReductionSpeed);
    t.field("shieldReductionSpeed", &GameControl::shieldReductionSpeed);
    t.field("lightningDurationDecelerate", &GameControl::lightningDurationDecelerate);
    t.field("lightningSpeed", &GameControl::lightningSpeed);
    t.field("justRevivedBufffer", &GameControl::justRevivedBufffer);
    t.field("minSpawnTime", &GameControl::minSpawnTime);
    t.field("maxSpawnTime", &GameControl::maxSpawnTime);
    t.field("player", &GameControl::player);
    t.field("playerParent", &GameControl::playerParent);
    t.field("playerSprite", &GameControl::playerSprite);
    t.field("RevivedAnimator", &GameControl::RevivedAnimator);
    t.field("groundParticle", &GameControl::groundParticle);
    t.field("coinParticle", &GameControl::coinParticle);
    t.field("magnetParticle", &GameControl::magnetParticle);
    t.field("lightningParticle", &GameControl::lightningParticle);
    t.field("shieldParticle", &GameControl::shieldParticle);
    t.field("iceSpikeBreakingParticle", &GameControl::iceSpikeBreakingParticle);
    t.field("deadParticle", &GameControl::deadParticle);
    t.field("playerLight", &GameControl::playerLight);
    t.field("magnetLight", &GameControl::magnetLight);
    t.field("lightningLight", &GameControl::lightningLight);
    t.field("shieldLight", &GameControl::shieldLight);
    t.field("magnetDurationSlider", &GameControl::magnetDurationSlider);
    t.field("lightningDurationSlider", &GameControl::lightningDurationSlider);
    t.field("shieldDurationSlider", &GameControl::shieldDurationSlider);
    t.field("wallLeft", &GameControl::wallLeft);
    t.field("wallRight", &GameControl::wallRight);
    t.field("finishCollider", &GameControl::finishCollider);
    t.field("finishGround", &GameControl::finishGround);
    t.field("IceSpike", &GameControl::IceSpike);
    t.field("defeatScreen", &GameControl::defeatScreen);
    t.field("winScreen", &GameControl::winScreen);
    t.field("watchVideoButton", &GameControl::watchVideoButton);
    t.field("loadingScreen", &GameControl::loadingScreen);
    t.field("progressBar", &GameControl::progressBar);
    t.field("percentLoaded", &GameControl::percentLoaded);
    t.field("sceneFader", &GameControl::sceneFader);
    t.field("levelText", &GameControl::levelText);
    t.field("curve", &GameControl::curve);
    t.field("finishFade", &GameControl::finishFade);
    t.method("loadActiveScene", &GameControl::loadActiveScene);
    t.method("returnToMainMenu", &GameControl::returnToMainMenu);
});

namespace {

// Drain speeds by saved upgrade level 1..5: magnet, lightning, shield.
constexpr float kMagnetDrain[5] = {10, 9, 8, 7, 5};
constexpr float kLightningDrain[5] = {20, 18, 16, 13, 10};
constexpr float kShieldDrain[5] = {13, 12, 11, 9, 6};

constexpr float kFinishColliderDrop = 1.31f;
constexpr float kIceAboveScreen = 2.0f;

// Ice that a revive shatters: within this many units of the ball's x, from this far below the
// ball up to as far above as ice and ball can close in during the revived period (ice falls at
// under 2 units a second, the fastest level scrolls the ball up at under 3).
constexpr float kReviveIceHalfWidth = 1.0f;
constexpr float kReviveIceBelow = 3.0f;
constexpr float kReviveIceClosingSpeed = 4.5f;

// Screen size in pixels; the default screen when the world has none.
eng::Vec2 screenSizeOf(const eng::World& w) {
    const eng::Screen fallback;
    const eng::Screen* s = w.service<eng::Screen>();
    if (!s) s = &fallback;
    return eng::Vec2{static_cast<float>(s->width), static_cast<float>(s->height)};
}

void applyUpgrade(const SavedProgress& progress, const char* key, const float (&table)[5],
                  float& speed) {
    const int level = progress.upgradeLevel(key);
    if (level >= 1 && level <= 5) speed = table[level - 1];
}

// The music track of a scene index, and the track that the previous band played.
struct MusicChoice {
    const char* stopFirst;
    const char* play;
};
MusicChoice musicFor(int sceneIndex) {
    if (sceneIndex <= 0) return {nullptr, facts::kMenuMusic};
    for (size_t i = 0; i < facts::kBands.size(); ++i) {
        if (sceneIndex <= facts::kBands[i].last || i + 1 == facts::kBands.size()) {
            return {i > 0 ? facts::kBands[i - 1].music : nullptr, facts::kBands[i].music};
        }
    }
    return {nullptr, facts::kMenuMusic};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle

void GameControl::onCreate() {
    // A second controller in the same scene gives up its object but still fits the layout.
    instance.claim(this);
    // The revive blink plays only during the revived period.
    if (RevivedAnimator) RevivedAnimator->setEnabled(false);
    setWallPosition();
    setFinishColliderPosition();
    setMinMaxIceFallingXPosition();
    setIceFallingSpawnYPosition();
    if (const eng::Screen* screen = world().service<eng::Screen>()) seenScreenChange_ = screen->changeCount;
}

void GameControl::onSceneStart() {
    world().time().targetFrameRate = targetFPS;

    const SavedProgress progress(world());
    applyUpgrade(progress, SavedProgress::kMagnetLevel, kMagnetDrain, magnetReductionSpeed);
    applyUpgrade(progress, SavedProgress::kDashLevel, kLightningDrain, lightningReductionSpeed);
    applyUpgrade(progress, SavedProgress::kShieldLevel, kShieldDrain, shieldReductionSpeed);

    if (AudioManager::instance) {
        AudioManager::instance->Stop(facts::kMenuMusic);
        const MusicChoice music = musicFor(world().sceneIndex());
        if (music.stopFirst) AudioManager::instance->Stop(music.stopFirst);
        AudioManager::instance->Play(music.play);
    }
}

void GameControl::onFrame() {
    if (const eng::Screen* screen = world().service<eng::Screen>(); screen && screen->changeCount != seenScreenChange_) {
        seenScreenChange_ = screen->changeCount;
        fitToScreen();
    }
    distanceIncrease();
    if (gameWin) {
        auto* input = world().service<eng::Input>();
        const bool touching = input && input->touchCount() > 0;
        // The finger that was steering when the ball landed must lift first, so the player sees
        // the win screen; the next touch on it moves on.
        if (!touching) touchHeldSinceWin_ = false;
        // Space, Enter or a pad's A moves on as a touch would.
        const bool confirm = input && (input->keyPressed(eng::Key::Space) || input->keyPressed(eng::Key::Enter));
        if ((touching && !touchHeldSinceWin_) || confirm) winTransition();
    }
    if (magnetAbility) magnetDurationReduced();
    if (lightningAbility) lightningDurationReduced();
    if (shieldAbility) shieldDurationReduced();
    if (iceFalling && playerFall) iceTimer();
    if (justRevived) revivedPeriod();
}

// ---------------------------------------------------------------------------------------------
// Score and distance

void GameControl::PlayerScored(float addScore) {
    if (gameOver || gamePause || gameWin) return;
    const int n = static_cast<int>(addScore);  // truncated before the multiplier
    int multiplier = 1;
    if (ChosenBall::instance) {
        if (const facts::Skin* skin = facts::findSkin(ChosenBall::instance->ballSkin.BallName)) {
            multiplier = skin->scoreMultiplier;
        }
    }
    score += n * multiplier;
    if (scoreText) scoreText->text = " " + std::to_string(score);
}

void GameControl::distanceIncrease() {
    if (gameOver || gamePause || !activateDistance || gameWin) return;
    // The pause panel stops game time; the counter counts frames, so it must look itself.
    if (world().time().timeScale <= 0.0f) return;
    // Counts frames, not time or height.
    ++distance;
    if (distanceText) {
        distanceText->sceneObject().setActive(true);
        distanceText->text = std::to_string(distance) + " km";
    }
}

// ---------------------------------------------------------------------------------------------
// Effects

void GameControl::spawnEffect(const eng::TemplateRef& effect, float x, float y) {
    eng::instantiate(world(), effect, eng::Vec3{x, y, 0.0f});
}

void GameControl::play(const char* sound) {
    if (AudioManager::instance) AudioManager::instance->Play(sound);
}

void GameControl::showObject(const eng::ObjectHandle& object, bool shown) {
    if (eng::SceneObject* o = object.get()) o->setActive(shown);
}

void GameControl::coinCollect(eng::Vec2 coinPosition) {
    spawnEffect(coinParticle, coinPosition.x, coinPosition.y);
    play(facts::sound::kCoinCollect);
}

void GameControl::createGroundParticle(float positionX, float positionY) {
    spawnEffect(groundParticle, positionX, positionY);
}

void GameControl::createMagnetParticle(eng::Vec2 magnetPosition) {
    spawnEffect(magnetParticle, magnetPosition.x, magnetPosition.y);
    play(facts::sound::kPowerUpCollect);
}

void GameControl::createLightningParticle(eng::Vec2 lightningPosition) {
    spawnEffect(lightningParticle, lightningPosition.x, lightningPosition.y);
    play(facts::sound::kPowerUpCollect);
}

void GameControl::createShieldParticle(eng::Vec2 shieldPosition) {
    spawnEffect(shieldParticle, shieldPosition.x, shieldPosition.y);
    play(facts::sound::kPowerUpCollect);
}

void GameControl::createIceSpikeBreakingParticle(eng::Vec2 iceSpikePosition) {
    spawnEffect(iceSpikeBreakingParticle, iceSpikePosition.x, iceSpikePosition.y);
    play(facts::sound::kIceBreaking);
}

void GameControl::setGamePause(bool pause) {
    gamePause = pause;
    if (player) player->setBodyType(pause ? eng::BodyType::Static : eng::BodyType::Dynamic);
}

// ---------------------------------------------------------------------------------------------
// Power-up timers

namespace {

void startPowerUp(eng::Slider* bar, const eng::ObjectHandle& light, bool& running,
                  float& remaining) {
    if (bar) bar->sceneObject().setActive(true);
    running = true;
    remaining = bar ? bar->maxValue : 0.0f;
    if (eng::SceneObject* l = light.get()) l->setActive(true);
}

}  // namespace

void GameControl::activateMagnet() {
    startPowerUp(magnetDurationSlider.get(), magnetLight, magnetAbility, m_magnetDuration);
}

void GameControl::activateLightning() {
    // Leaves the slow-down flag alone: a refill during the slow-down keeps slowing down.
    startPowerUp(lightningDurationSlider.get(), lightningLight, lightningAbility,
                 m_lightningDuration);
}

void GameControl::activateShield() {
    startPowerUp(shieldDurationSlider.get(), shieldLight, shieldAbility, m_shieldDuration);
}

namespace {

// One frame of a bar's drain; true when the power-up has run out.
bool drain(eng::Slider* bar, float speed, float dt, float& remaining) {
    const float minimum = bar ? bar->minValue : 0.0f;
    remaining -= speed * dt;
    if (remaining < minimum) remaining = minimum;
    if (bar) bar->value = remaining;
    return remaining <= minimum;
}

}  // namespace

void GameControl::magnetDurationReduced() {
    eng::Slider* bar = magnetDurationSlider.get();
    if (!drain(bar, magnetReductionSpeed, world().time().delta, m_magnetDuration)) return;
    magnetAbility = false;
    if (bar) bar->sceneObject().setActive(false);
    showObject(magnetLight, false);
    showObject(playerLight, true);
}

void GameControl::lightningDurationReduced() {
    eng::Slider* bar = lightningDurationSlider.get();
    const bool ended =
        drain(bar, lightningReductionSpeed, world().time().delta, m_lightningDuration);
    const float minimum = bar ? bar->minValue : 0.0f;
    if (m_lightningDuration <= minimum + lightningDurationDecelerate &&
        m_lightningDuration > minimum) {
        lightningAbilityBuffer = true;
    }
    if (!ended) return;
    lightningAbility = false;
    lightningAbilityBuffer = false;
    if (bar) bar->sceneObject().setActive(false);
    showObject(lightningLight, false);
    showObject(playerLight, true);
}

void GameControl::shieldDurationReduced() {
    eng::Slider* bar = shieldDurationSlider.get();
    if (!drain(bar, shieldReductionSpeed, world().time().delta, m_shieldDuration)) return;
    shieldAbility = false;
    if (bar) bar->sceneObject().setActive(false);
    showObject(shieldLight, false);
    showObject(playerLight, true);
}

// ---------------------------------------------------------------------------------------------
// Layout and ice

void GameControl::setWallPosition() {
    eng::Camera* camera = eng::Camera::main(world());
    if (!camera) return;
    // The walls stand at the play column's edges (the whole screen on a phone).
    const eng::Rect column = camera->column();
    if (eng::SceneObject* wall = wallLeft.get()) {
        const float edge = camera->screenToWorld(eng::Vec2{column.x, 0.0f}).x;
        auto* box = wall->getComponent<eng::BoxCollider>();
        const float half = box ? 0.5f * box->size.x : 0.0f;
        wall->transform().setPosition(eng::Vec3{edge - half, wall->transform().position().y, 0.0f});
    }
    if (eng::SceneObject* wall = wallRight.get()) {
        const float edge = camera->screenToWorld(eng::Vec2{column.x + column.width, 0.0f}).x;
        auto* box = wall->getComponent<eng::BoxCollider>();
        const float half = box ? 0.5f * box->size.x : 0.0f;
        wall->transform().setPosition(eng::Vec3{edge + half, wall->transform().position().y, 0.0f});
    }
}

void GameControl::fitToScreen() {
    // The window changed size (a drag, full screen): the column may have narrowed or widened.
    // The walls and the ice's lane follow at once; a ball the narrower column no longer holds is
    // put back inside it first, or the wall would land on it and could push it out of the shaft.
    // The finish trigger and the ice's height depend only on the camera's fixed height.
    setWallPosition();
    setMinMaxIceFallingXPosition();
    eng::Rigidbody* body = player.get();
    eng::Camera* camera = eng::Camera::main(world());
    if (!body || !camera) return;
    float radius = 0.0f;
    if (auto* circle = body->getComponent<eng::CircleCollider>()) radius = circle->radius;
    const float lo = minSpawnLocationX + radius;
    const float hi = maxSpawnLocationX - radius;
    eng::Transform& t = body->transform();
    const eng::Vec3 p = t.position();
    if (lo <= hi && (p.x < lo || p.x > hi)) t.setPosition(eng::Vec3{p.x < lo ? lo : hi, p.y, p.z});
}

void GameControl::setFinishColliderPosition() {
    eng::Camera* camera = eng::Camera::main(world());
    eng::SceneObject* trigger = finishCollider.get();
    eng::SceneObject* platform = finishGround.get();
    if (!camera || !trigger || !platform) return;
    const eng::Vec2 screen = screenSizeOf(world());
    const float sy =
        camera->worldToScreen(eng::Vec3{0.0f, platform->transform().position().y, 0.0f}).y;
    const float y = camera->screenToWorld(eng::Vec2{0.0f, sy + screen.y}).y;
    trigger->transform().setPosition(
        eng::Vec3{trigger->transform().position().x, y - kFinishColliderDrop, 0.0f});
}

void GameControl::setMinMaxIceFallingXPosition() {
    eng::Camera* camera = eng::Camera::main(world());
    if (!camera) return;
    const eng::Rect column = camera->column();
    minSpawnLocationX = camera->screenToWorld(eng::Vec2{column.x, 0.0f}).x;
    maxSpawnLocationX = camera->screenToWorld(eng::Vec2{column.x + column.width, 0.0f}).x;
}

void GameControl::setIceFallingSpawnYPosition() {
    eng::Camera* camera = eng::Camera::main(world());
    if (!camera) return;
    const eng::Vec2 screen = screenSizeOf(world());
    spawnLocationY = camera->screenToWorld(eng::Vec2{0.0f, screen.y}).y + kIceAboveScreen;
}

void GameControl::iceTimer() {
    if (SpawnTime == 0.0f) SpawnTime = world().gameplayRandom().range(minSpawnTime, maxSpawnTime);
    TimeSinceLastSpawn += world().time().delta;
    if (TimeSinceLastSpawn >= SpawnTime) {
        SpawnTime = 0.0f;
        TimeSinceLastSpawn = 0.0f;
        createIceFalling();
    }
}

void GameControl::createIceFalling() {
    const float x = world().gameplayRandom().range(minSpawnLocationX, maxSpawnLocationX);
    eng::instantiate(world(), IceSpike, eng::Vec3{x, spawnLocationY, 0.0f});
}

void GameControl::revivedPeriod() {
    TimeSinceLastRevived += world().time().delta;
    if (TimeSinceLastRevived < justRevivedBufffer) return;
    TimeSinceLastRevived = 0.0f;
    justRevived = false;
    if (RevivedAnimator) RevivedAnimator->setEnabled(false);
    if (playerSprite) {
        eng::Color c = playerSprite->color;
        c.a = 1.0f;
        playerSprite->color = c;
    }
}

// ---------------------------------------------------------------------------------------------
// Ends of a run

void GameControl::bankScore() {
    // A label that does not read as a whole number logs a warning and banks nothing; the sum
    // saturates at the largest int instead of wrapping round.
    if (scoreText) SavedProgress(world()).bankCoinLabel(scoreText->text);
}

void GameControl::playerDead(eng::Vec2 playerPosition) {
    // Ice keeps falling on the win screen: a hit then neither banks again nor covers the win.
    if (gameWin) return;
    bankScore();
    gameOver = true;
    spawnEffect(deadParticle, playerPosition.x, playerPosition.y);
    play(facts::sound::kPlayerDeath);
    showObject(playerParent, false);
    showObject(defeatScreen, true);
    if (TimeRevived >= 1.0f) showObject(watchVideoButton, false);
}

void GameControl::playerRevived() {
    justRevived = true;
    gameOver = false;
    if (player) player->setVelocity(eng::Vec2{0.0f, 0.0f});
    showObject(defeatScreen, false);
    showObject(playerParent, true);
    if (player) shatterIceAround(player->transform().position().xy());
    if (RevivedAnimator) RevivedAnimator->setEnabled(true);
    TimeRevived += 1.0f;
}

void GameControl::shatterIceAround(eng::Vec2 spot) {
    // The ball comes back where it died, and the blink does not protect it from ice: without
    // this, the shard that killed it (or the next one down the same column) kills it again in
    // its first moments back. Every shard that could reach the spot during the revived period
    // breaks, with its effect and sound, as if the ball had hit it under lightning.
    const float reachAbove = kReviveIceClosingSpeed * justRevivedBufffer;
    for (IceFalling* ice : world().findAll<IceFalling>()) {
        const eng::Vec2 p = ice->transform().position().xy();
        const float dy = p.y - spot.y;
        if (std::fabs(p.x - spot.x) > kReviveIceHalfWidth || dy < -kReviveIceBelow || dy > reachAbove) continue;
        createIceSpikeBreakingParticle(p);
        world().destroy(ice->sceneObject());
    }
}

void GameControl::playerWin(float /*positionX*/, float /*positionY*/) {
    // The ball may touch the finish platform more than once; only the first contact wins.
    if (gameWin) return;
    const float fy = finishGround ? finishGround->transform().position().y : 0.0f;
    createGroundParticle(-1.85f, fy + 0.47f);
    createGroundParticle(1.85f, fy + 0.47f);
    createGroundParticle(-2.0f, fy + 8.57f);
    createGroundParticle(2.0f, fy + 8.57f);
    createGroundParticle(0.0f, fy + 8.57f);
    bankScore();
    gameWin = true;
    if (auto* input = world().service<eng::Input>()) touchHeldSinceWin_ = input->touchCount() > 0;
    play(facts::sound::kWinSound);
    showObject(winScreen, true);
}

void GameControl::winTransition() {
    if (winTransitionStarted_) return;
    winTransitionStarted_ = true;
    const int n = world().sceneIndex();
    SavedProgress(world()).raiseReachedLevel(n + 1);
    if (world().gameplayRandom().value() < 0.5f && AdsManager::instance) {
        AdsManager::instance->DisplayInterstitialAD(gotonextlevelid);
    }
    fadeOutInProgress = false;
    startRoutine(LoadAsynchronously(nextSceneAfter(n)));
}

int GameControl::nextSceneAfter(int sceneIndex) const {
    // After the last level of the build list the way on is the menu.
    auto* scenes = world().service<eng::SceneManager>();
    if (scenes && scenes->sceneNameAt(sceneIndex + 1).empty()) return 0;
    return sceneIndex + 1;
}

void GameControl::loadActiveScene() {
    play(facts::sound::kButtonClick);
    if (world().gameplayRandom().value() < 0.5f && AdsManager::instance) {
        AdsManager::instance->DisplayInterstitialAD(tryagainid);
    }
    if (auto* scenes = world().service<eng::SceneManager>())
        scenes->loadScene(std::string_view(world().sceneName()));
}

void GameControl::returnToMainMenu() {
    play(facts::sound::kButtonClick);
    leavingForMenu_ = true;
    fadeOutInProgress = false;
    startRoutine(LoadAsynchronously(0));
}

// ---------------------------------------------------------------------------------------------
// Loading and the level title

eng::Routine GameControl::LoadAsynchronously(int scene_index) {
    // A handle, not this: the loading routine never holds its owner across a wait, nor does
    // this.
    eng::Ref<GameControl> self(this);
    loadFailed_ = false;
    co_await loadSceneBehindLoadingScreen(
        &world(), scene_index,
        {loadingScreen, progressBar, percentLoaded, sceneFader,
         ownerFlags(this, &GameControl::fadeOutInProgress, &GameControl::finishFade, &GameControl::loadFailed_)});
    GameControl* gc = self.get();
    if (!gc || !gc->loadFailed_) co_return;
    // The loading screen has said so; the way on from a level that cannot go on is the menu.
    // If not even the menu loads, nothing is left to play: the game ends.
    auto* scenes = gc->world().service<eng::SceneManager>();
    if (scene_index != 0 && scenes && scenes->loadScene(0)) co_return;
    eng::logError("GameControl: the menu cannot be loaded either; the game ends");
    if (auto* quit = gc->world().service<QuitRequest>()) quit->requested = true;
}

eng::Routine GameControl::LevelFadeOut() {
    // Runs as a routine of the fader: reach this controller through a handle after each wait.
    eng::Ref<GameControl> self(this);
    if (!levelText) co_return;
    levelText->sceneObject().setActive(true);
    float t = 1.0f;
    const int index = world().sceneIndex();
    const float c = facts::bandOf(index).darkTitle ? 0.0f : 1.0f;
    while (t > 0.0f) {
        GameControl* gc = self.get();
        if (!gc || !gc->levelText) co_return;
        t -= gc->world().time().delta;
        const float alpha = gc->curve.evaluate(t);
        gc->levelText->color = eng::Color{c, c, c, alpha};
        co_await eng::nextFrame();
    }
    if (GameControl* gc = self.get(); gc && gc->levelText)
        gc->levelText->sceneObject().setActive(false);
}
