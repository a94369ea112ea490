/*
 * Splits a list of level nodes into pages and shows one page at a time by switching objects active
 * or inactive. Buttons, swipes and the opening of the map all end in showPage, which clamps the
 * page and updates nodes, page objects, dots and arrows together. The reached level is read from
 * saved progress once and then reused for the opening page and the locked-level hint.
 */
#include "game/frontend/LevelMapPager.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/services/AudioManager.h"
#include "game/services/SavedProgress.h"
#include "shared/Facts.h"

ENG_REGISTER_COMPONENT(LevelMapPager, [](auto& t) {
    t.field("levelNodes", &LevelMapPager::levelNodes);
    t.field("levelsPerPage", &LevelMapPager::levelsPerPage);
    t.field("pages", &LevelMapPager::pages);
    t.field("pageDots", &LevelMapPager::pageDots);
    t.field("previousButton", &LevelMapPager::previousButton);
    t.field("nextButton", &LevelMapPager::nextButton);
    t.field("hintText", &LevelMapPager::hintText);
    t.field("allLevelsWonHint", &LevelMapPager::allLevelsWonHint);
    t.field("swipeThreshold", &LevelMapPager::swipeThreshold);
    t.method("nextPage", &LevelMapPager::nextPage);
    t.method("previousPage", &LevelMapPager::previousPage);
    t.method("showPage", &LevelMapPager::showPage);
    t.method("lockedLevelTapped", &LevelMapPager::lockedLevelTapped);
});

int LevelMapPager::pageOfLevel(int reached, int perPage, int pageCount) {
    if (pageCount <= 0 || perPage <= 0) return 0;
    // Levels count from 1, pages from 0: with 5 per page, level 5 gives page 0 and level 6 page 1.
    // A reached level past the last page is held to that page.
    const int page = (std::max(reached, 1) - 1) / perPage;
    return std::min(page, pageCount - 1);
}

int LevelMapPager::pageCount() const {
    if (levelsPerPage <= 0 || levelNodes.empty()) return 1;
    // Rounds up so a partly filled page counts: 12 nodes at 5 per page give 16 / 5 = 3. The result
    // is at least 1, which keeps the clamp range in showPage valid.
    return (static_cast<int>(levelNodes.size()) + levelsPerPage - 1) / levelsPerPage;
}

int LevelMapPager::levelCount() const {
    const auto* scenes = world().service<eng::SceneManager>();
    // One scene is left out of the count as not being a level; with no more than one scene, the
    // nodes are counted instead.
    if (scenes && scenes->sceneCount() > 1) return scenes->sceneCount() - 1;
    return static_cast<int>(levelNodes.size());
}

void LevelMapPager::onEnable() {
    if (!readProgress_) {
        readProgress_ = true;
        reached_ = SavedProgress(world()).reachedLevel();
        // A reached level beyond the last one means every level is won.
        if (hintText && !allLevelsWonHint.empty() && reached_ > levelCount())
            hintText->text = allLevelsWonHint;
    }
    // Every opening of the map starts on the reached level's page.
    showPage(pageOfLevel(reached_, levelsPerPage, pageCount()));
}

void LevelMapPager::showPage(int page) {
    const int count = pageCount();
    page_ = std::clamp(page, 0, count - 1);
    // Keeps the division below from dividing by zero when levelsPerPage is unset or negative.
    const int per = std::max(levelsPerPage, 1);
    for (size_t i = 0; i < levelNodes.size(); ++i) {
        if (auto* o = levelNodes[i].get()) o->setActive(static_cast<int>(i) / per == page_);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (auto* o = pages[i].get()) o->setActive(static_cast<int>(i) == page_);
    }
    for (size_t i = 0; i < pageDots.size(); ++i) {
        if (auto* o = pageDots[i].get()) o->setActive(static_cast<int>(i) == page_);
    }
    if (auto* o = previousButton.get()) o->setActive(page_ > 0);
    if (auto* o = nextButton.get()) o->setActive(page_ < count - 1);
}

void LevelMapPager::lockedLevelTapped(int level) {
    if (auto* audio = AudioManager::instance.get()) audio->Play(facts::sound::kButtonClick);
    if (!hintText) return;
    hintText->text = "Level " + std::to_string(level) + " is locked: win level " +
                     std::to_string(reached_) + " first";
}

void LevelMapPager::nextPage() { showPage(page_ + 1); }

void LevelMapPager::previousPage() { showPage(page_ - 1); }

void LevelMapPager::onDragEnd(const eng::PointerEvent& e) {
    const auto* screen = world().service<eng::Screen>();
    const float width = screen && screen->width > 0 ? static_cast<float>(screen->width) : 1.0f;
    const float dx = e.position.x - e.pressPosition.x;
    const float dy = e.position.y - e.pressPosition.y;
    // A mostly upright drag turns no page.
    if (std::fabs(dx) < std::fabs(dy)) return;
    // The threshold is a fraction of the screen width: at 0.2 on a 1000-pixel screen, a drag of
    // 200 pixels to the left turns to the next page, and one to the right goes back.
    if (dx <= -swipeThreshold * width) nextPage();
    if (dx >= swipeThreshold * width) previousPage();
}
