/*
 * Fills in the end-of-level screen each time it is enabled. It shows one of two objects depending
 * on whether the current scene is the last, then rewrites the texts from kept templates with the
 * score, coins and level numbers. The templates are captured before the first rewrite, so each
 * later enabling starts from the original tokens.
 */
#include "game/run/GameCompleteScreen.h"

#include <string_view>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/run/GameControl.h"
#include "game/services/SavedProgress.h"

ENG_REGISTER_COMPONENT(GameCompleteScreen, [](auto& t) {
    t.field("levelComplete", &GameCompleteScreen::levelComplete);
    t.field("gameComplete", &GameCompleteScreen::gameComplete);
    t.field("texts", &GameCompleteScreen::texts);
});

// The last level is the one whose own index has a scene name while the next has none. With scenes
// 0 to 5, index 5 qualifies; index 0 never does.
bool GameCompleteScreen::isLastLevel(int sceneIndex) const {
    if (sceneIndex < 1) return false;
    const auto* scenes = world().service<eng::SceneManager>();
    return scenes && !scenes->sceneNameAt(sceneIndex).empty() &&
           scenes->sceneNameAt(sceneIndex + 1).empty();
}

std::string GameCompleteScreen::expand(const std::string& text, int score, int coins, int level,
                                       int levels) {
    const std::pair<std::string_view, int> tokens[] = {
        {"{score}", score}, {"{coins}", coins}, {"{level}", level}, {"{levels}", levels}};
    std::string out;
    out.reserve(text.size() + 8);
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '{') {
            // The closing brace is part of each token, so "{level}" can't match the start of
            // "{levels}". For level 3 of 5, "{level}/{levels}" becomes "3/5"; an unknown token is
            // copied as it stands.
            for (const auto& [token, value] : tokens) {
                if (std::string_view(text).substr(i, token.size()) == token) {
                    out += std::to_string(value);
                    i += token.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

void GameCompleteScreen::onEnable() {
    const int index = world().sceneIndex();
    const bool last = isLastLevel(index);
    if (auto* o = levelComplete.get()) o->setActive(!last);
    if (auto* o = gameComplete.get()) o->setActive(last);

    // The scene's texts are the templates; keep them the first time round.
    if (templates_.size() != texts.size()) {
        templates_.clear();
        // An unset reference still adds an empty string, which keeps templates_ and texts aligned
        // by index.
        for (const auto& t : texts) templates_.push_back(t ? t->text : std::string());
    }
    const int score = GameControl::instance ? GameControl::instance->currentScore() : 0;
    const int coins = SavedProgress(world()).coins();
    int levels = 0;
    if (const auto* scenes = world().service<eng::SceneManager>()) {
        // Scene 0 isn't counted as a level, so 6 scenes give 5 levels and the scene index serves
        // as the level number.
        levels = scenes->sceneCount() > 0 ? scenes->sceneCount() - 1 : 0;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        if (eng::Text* t = texts[i].get())
            t->text = expand(templates_[i], score, coins, index, levels);
    }
}
