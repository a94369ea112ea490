#include "engine/Engine.h"

#include "engine/ads/AdOverlay.h"
#include "engine/ads/AdSettings.h"
#include "engine/ads/LocalAdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {
// Headless run without a script: nobody touches the screen.
class IdleInputBackend : public InputBackend {
public:
    void poll(InputFrame& out) override { out.touches = 0; out.keysPressed = 0; }
};
}  // namespace

std::unique_ptr<Engine> Engine::create(const EngineConfig& config, std::string& error,
                                       const std::function<void(Engine&)>& whileStarting) {
    std::unique_ptr<Engine> e(new Engine());
    e->config_ = config;

    AdSettings adSettings;
    if (!config.adsMode.empty() && !parseAdMode(config.adsMode, adSettings, error)) return nullptr;

    const bool rendering = !config.headless || config.render;
    if (rendering) {
        Window::Config wc;
        wc.width = config.screenWidth;
        wc.height = config.screenHeight;
        wc.offscreen = config.headless;
        if (!config.headless && !config.windowIcon.empty()) {
            wc.iconSvg = (config.assetRoot.empty() ? defaultAssetRoot() : config.assetRoot) + "/" + config.windowIcon;
        }
        e->window_ = Window::create(wc, error);
        if (!e->window_) return nullptr;
        e->renderSystem_ = std::make_unique<RenderSystem>(e->window_->renderer());
        // A window shows every frame: new SVGs rasterise beside it instead of stalling one.
        // Offscreen renders (screenshots, tests) want every sprite in the frame they ask for.
        // A page without threads (the web build; std::async would wait there for ever) draws
        // them in the frame too.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        constexpr bool threads = false;
#else
        constexpr bool threads = true;
#endif
        e->window_->renderer().sprites().setBackgroundRasterising(threads && !config.headless);
    } else {
        e->headlessScreen_ = std::make_unique<Screen>();
        e->headlessScreen_->setSize(config.screenWidth, config.screenHeight);
    }

    e->world_ = std::make_unique<World>();
    World& w = *e->world_;
    w.gameplayRandom().setSeed(config.seed);
    w.cosmeticRandom().setSeed(config.seed ^ 0x5eed5eedull);
    w.setService<Screen>(&e->screen());
    if (e->renderSystem_) w.setService<RenderSystem>(e->renderSystem_.get());
    e->debugDraw_ = std::make_unique<DebugDraw>();
    w.setService<DebugDraw>(e->debugDraw_.get());

    // A script drives the pointer in a window too (a replay watched live); the window's own
    // events (close, focus, resize) are still read by the platform's event pump.
    if (!config.inputScript.empty()) {
        InputScript script;
        if (!InputScript::load(config.inputScript, script, error)) return nullptr;
        auto scripted = std::make_unique<ScriptedInputBackend>(std::move(script));
        scripted->setScreenSize({static_cast<float>(e->screen().width), static_cast<float>(e->screen().height)});
        e->inputBackend_ = std::move(scripted);
    } else if (!config.headless) {
        e->inputBackend_ = std::make_unique<SdlInputBackend>(e->screen());
    } else {
        e->inputBackend_ = std::make_unique<IdleInputBackend>();
    }
    e->input_ = std::make_unique<Input>(e->inputBackend_.get());
    e->input_->install(w);

    e->ui_ = std::make_unique<UiSystem>(w);
    Input* input = e->input_.get();
    e->ui_->setPointerSource([input] {
        UiPointer p;
        p.held = input->pointerHeld();
        p.down = input->pointerDown();
        p.up = input->pointerUp();
        p.position = input->pointerPosition();
        return p;
    });
    // UiSystem and SceneManager take their places as system and service in their constructors.
    if (e->renderSystem_) e->ui_->attach(*e->renderSystem_);

    e->physics_ = std::make_unique<PhysicsWorld>();
    e->physics_->install(w);

    e->scenes_ = std::make_unique<SceneManager>(w, config.assetRoot.empty() ? defaultAssetRoot() : config.assetRoot);
    if (e->renderSystem_) {
        // A scene loaded in the background asks for its images while the loading screen still
        // shows, and comes in once they are made, so its first frames make none. Only where
        // images are made in the background: otherwise they are made in the frame that draws.
        RenderSystem* rs = e->renderSystem_.get();
        UiSystem* ui = e->ui_.get();
        e->scenes_->setPreparer(
            [rs, ui](const std::vector<SceneObject*>& roots) {
                Renderer& r = rs->renderer();
                if (!r.sprites().backgroundRasterising()) return;
                r.setDryRun(true);
                rs->prepare(roots);
                ui->prepare(roots);
                r.setDryRun(false);
            },
            [rs] { return rs->preparing(); });
        // Where images are made beside the frames, so is the reading of a scene's file.
        e->scenes_->setBackgroundReading(rs->renderer().sprites().backgroundRasterising());
    }

    // The first scene's images are begun before what still takes a while here: the renderer's
    // warm-up (its shaders) and the sound and storage devices.
    if (whileStarting) whileStarting(*e);
    if (e->window_ && !config.headless) e->window_->renderer().warmUp();

    e->audio_ = config.headless ? AudioSystem::createRecording(config.keepSoundLog) : AudioSystem::createDevice();
    w.addSystem(e->audio_.get());
    w.setService<AudioSystem>(e->audio_.get());

    if (config.prefsPath.empty()) {
        e->prefs_ = std::make_unique<MemoryPrefStore>();
    } else {
        e->prefs_ = std::make_unique<SqlitePrefStore>(config.prefsPath, config.prefsFreshValues);
    }
    w.setService<PrefStore>(e->prefs_.get());
    if (config.settingsPath.empty()) {
        e->settings_ = std::make_unique<MemoryPrefStore>();
    } else {
        e->settings_ = std::make_unique<SqlitePrefStore>(config.settingsPath);
    }

    e->ads_ = std::make_unique<LocalAdService>(adSettings);
    w.setService<AdService>(e->ads_.get());
    w.setService<LocalAdService>(e->ads_.get());
    e->adOverlay_ = std::make_unique<AdOverlay>(*e->ads_);
    if (e->renderSystem_) {
        AdOverlay* overlay = e->adOverlay_.get();
        e->renderSystem_->addOverlay(20000, [overlay](Renderer& r, World&) { overlay->draw(r); });
    }
    return e;
}

Engine::~Engine() {
    if (!world_) return;
    // The scene goes first, while every service its components use still exists; then the
    // systems that hold the world leave it, and the world goes before the services it used.
    world_->loadScene(-1, "", [](World&) {});
    scenes_.reset();
    for (System* s : {static_cast<System*>(audio_.get()), static_cast<System*>(physics_.get()),
                      static_cast<System*>(ui_.get()), static_cast<System*>(input_.get())}) {
        if (s) world_->removeSystem(s);
    }
    world_.reset();
}

void Engine::askForFirstImages(const std::vector<SceneObject*>& roots) {
    if (!renderSystem_ || !renderSystem_->renderer().sprites().backgroundRasterising()) return;
    for (SceneObject* r : roots) world_->lend(*r, true);
    Renderer& renderer = renderSystem_->renderer();
    renderer.setDryRun(true);
    // World sprites first, the background layer's first of all: the screen-sized backdrop, the
    // longest to make, is begun before the rest.
    renderSystem_->prepare(roots, false);
    ui_->prepare(roots, false);
    renderer.setDryRun(false);
    for (SceneObject* r : roots) world_->lend(*r, false);
}

Screen& Engine::screen() { return window_ ? window_->screen() : *headlessScreen_; }

void Engine::frame(float delta) {
    if (ads_->isShowing()) {
        // An advert covers the screen, as on a phone: the game waits beneath it, and the
        // overlay takes the pointer and the back key.
        input_->update();
        if (input_->pointerDown()) adOverlay_->handlePointer(input_->pointerPosition());
        if (input_->keyPressed(Key::Escape)) adOverlay_->handleEscape();
        ads_->update(delta);
        return;
    }
    ads_->update(delta);
    world_->frame(delta);
}

void Engine::render() {
    if (!renderSystem_) return;
    renderSystem_->render(*world_);
    window_->present();
    if (scenes_->swapCount() != swapsPresented_) {
        swapsPresented_ = scenes_->swapCount();
        lastSwitchMs_ = switchMsUntilNow();
    }
}

double Engine::switchMsUntilNow() const {
    return scenes_->lastSwapMs() + (SceneManager::steadyNowMs() - scenes_->lastSwapEndMs());
}

bool Engine::saveScreenshot(const std::string& path, std::string& error) {
    if (!window_) {
        error = "no renderer in this run (headless without rendering)";
        return false;
    }
    return window_->saveScreenshot(path, error);
}

}  // namespace eng
