#pragma once
// The level's run controller: owns the run's flags (read and set directly by the ball, the
// pickups, the hazards, the pool and the camera), score and distance, the effect spawners, the
// tutorial pause, the power-up timers, the layout fitted to the screen, the ice timer, the ends
// of a run (death, revive, win) and the ways out of the level (next level, retry, menu).
#include <string>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "shared/Facts.h"

namespace eng {
class Animator;
class Rigidbody;
class Slider;
class SpriteRenderer;
class Text;
}  // namespace eng

class SceneFader;

class GameControl : public eng::Component {
public:
    static eng::Instance<GameControl> instance;

    // Run state.
    bool gameOver = false;
    bool playerFall = false;
    bool gamePause = false;
    bool activateDistance = false;
    bool gameWin = false;
    bool enterFinishCollider = false;
    bool justRevived = false;
    bool iceFalling = false;
    bool magnetAbility = false;
    bool lightningAbility = false;
    bool lightningAbilityBuffer = false;
    bool shieldAbility = false;

    // Labels.
    eng::Ref<eng::Text> scoreText;
    eng::Ref<eng::Text> distanceText;

    // Tuning.
    float scrollSpeed = 1.5f;
    int targetFPS = 60;
    float magnetReductionSpeed = 3.0f;
    float lightningReductionSpeed = 3.0f;
    float shieldReductionSpeed = 3.0f;
    float lightningDurationDecelerate = 10.0f;
    float lightningSpeed = 0.0f;
    float justRevivedBufffer = 3.0f;
    float minSpawnTime = 0.0f;
    float maxSpawnTime = 0.0f;

    // The ball.
    eng::Ref<eng::Rigidbody> player;
    eng::ObjectHandle playerParent;
    eng::Ref<eng::SpriteRenderer> playerSprite;
    eng::Ref<eng::Animator> RevivedAnimator;

    // Effects.
    eng::TemplateRef groundParticle;
    eng::TemplateRef coinParticle;
    eng::TemplateRef magnetParticle;
    eng::TemplateRef lightningParticle;
    eng::TemplateRef shieldParticle;
    eng::TemplateRef iceSpikeBreakingParticle;
    eng::TemplateRef deadParticle;

    // Power-ups.
    eng::ObjectHandle playerLight;
    eng::ObjectHandle magnetLight;
    eng::ObjectHandle lightningLight;
    eng::ObjectHandle shieldLight;
    eng::Ref<eng::Slider> magnetDurationSlider;
    eng::Ref<eng::Slider> lightningDurationSlider;
    eng::Ref<eng::Slider> shieldDurationSlider;

    // Layout and ice.
    eng::ObjectHandle wallLeft;
    eng::ObjectHandle wallRight;
    eng::ObjectHandle finishCollider;
    eng::ObjectHandle finishGround;
    eng::TemplateRef IceSpike;

    // Run ending.
    eng::ObjectHandle defeatScreen;
    eng::ObjectHandle winScreen;
    eng::ObjectHandle watchVideoButton;

    // Loading and the level title.
    eng::ObjectHandle loadingScreen;
    eng::Ref<eng::Slider> progressBar;
    eng::Ref<eng::Text> percentLoaded;
    eng::Ref<SceneFader> sceneFader;
    eng::Ref<eng::Text> levelText;
    eng::EasingCurve curve;
    bool finishFade = false;

    void onCreate() override;
    void onSceneStart() override;
    void onFrame() override;

    // Scoring and distance.
    void PlayerScored(float addScore);
    void distanceIncrease();

    // Effect spawners.
    void coinCollect(eng::Vec2 coinPosition);
    void createGroundParticle(float positionX, float positionY);
    void createMagnetParticle(eng::Vec2 magnetPosition);
    void createLightningParticle(eng::Vec2 lightningPosition);
    void createShieldParticle(eng::Vec2 shieldPosition);
    void createIceSpikeBreakingParticle(eng::Vec2 iceSpikePosition);

    void setGamePause(bool pause);

    // Power-up timers.
    void activateMagnet();
    void activateLightning();
    void activateShield();
    void magnetDurationReduced();
    void lightningDurationReduced();
    void shieldDurationReduced();

    // Layout fitted to the screen, and the ice.
    void setWallPosition();
    void setFinishColliderPosition();
    void setMinMaxIceFallingXPosition();
    void setIceFallingSpawnYPosition();
    void createIceFalling();
    // Fits the walls and the ice's lane to the screen again after the window changed size;
    // the per-frame loop calls it when it sees the change.
    void fitToScreen();

    // Ends of a run and the ways on.
    void playerDead(eng::Vec2 playerPosition);
    void playerRevived();
    void playerWin(float positionX, float positionY);
    void loadActiveScene();
    void returnToMainMenu();

    // Level title fade; started by the scene's fader once its fade from black has ended.
    eng::Routine LevelFadeOut();

    // Read-only views of the run's private state, for tools and tests.
    int currentScore() const { return score; }
    int currentDistance() const { return distance; }
    int revivesSoFar() const { return static_cast<int>(TimeRevived); }
    float iceInterval() const { return SpawnTime; }
    eng::Vec2 iceBandX() const { return {minSpawnLocationX, maxSpawnLocationX}; }
    float iceSpawnY() const { return spawnLocationY; }
    float magnetRemaining() const { return m_magnetDuration; }
    float lightningRemaining() const { return m_lightningDuration; }
    float shieldRemaining() const { return m_shieldDuration; }
    bool nextLevelLoadStarted() const { return winTransitionStarted_; }
    // The scene is on its way out (to the next level or to the menu).
    bool leavingScene() const { return winTransitionStarted_ || leavingForMenu_; }

private:
    void winTransition();
    void iceTimer();
    void revivedPeriod();
    void shatterIceAround(eng::Vec2 spot);
    void bankScore();
    int nextSceneAfter(int sceneIndex) const;
    void spawnEffect(const eng::TemplateRef& effect, float x, float y);
    void play(const char* sound);
    static void showObject(const eng::ObjectHandle& object, bool shown);
    eng::Routine LoadAsynchronously(int scene_index);

    int score = 0;
    int distance = 0;

    float m_magnetDuration = 0.0f;
    float m_lightningDuration = 0.0f;
    float m_shieldDuration = 0.0f;

    float SpawnTime = 0.0f;
    float TimeSinceLastSpawn = 0.0f;
    float minSpawnLocationX = 0.0f;
    float maxSpawnLocationX = 0.0f;
    float spawnLocationY = 0.0f;

    float TimeSinceLastRevived = 0.0f;
    float TimeRevived = 0.0f;
    bool fadeOutInProgress = false;
    bool loadFailed_ = false;  // set by the loading routine when the scene could not be loaded
    std::string gotonextlevelid = facts::kNextLevelPlacement;
    std::string tryagainid = facts::kTryAgainPlacement;

    // A touch held on the win screen moves on once, not once per frame.
    bool winTransitionStarted_ = false;
    bool leavingForMenu_ = false;
    // A touch that was already down at the win does not count as a touch on the win screen.
    bool touchHeldSinceWin_ = false;
    // The screen size the layout was last fitted to (the Screen's change count).
    unsigned seenScreenChange_ = 0;
};
