#pragma once
// Pages of the level map: `levelsPerPage` level nodes to a page, one page on screen at a time.
// The map opens on the page that holds the reached level (the last page once every level is
// won); the arrow buttons and a sideways swipe turn the pages. The reached level is read once,
// at the map's first opening, like the locks of the level buttons.
//
// `levelNodes` are the map's nodes in level order; the nodes of the page on screen are shown,
// the others hidden. `pages` are optional per-page decorations (title, path), shown with their
// page; so are `pageDots`, one per page. `hintText` says `allLevelsWonHint` once every level of
// the build list is won.
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/ui.h"

namespace eng {
class Text;
}

class LevelMapPager : public eng::Component, public eng::PointerHandler {
public:
    std::vector<eng::ObjectHandle> levelNodes;
    int levelsPerPage = 15;
    std::vector<eng::ObjectHandle> pages;
    std::vector<eng::ObjectHandle> pageDots;
    eng::ObjectHandle previousButton;
    eng::ObjectHandle nextButton;
    eng::Ref<eng::Text> hintText;
    std::string allLevelsWonHint;
    // A swipe turns the page once it covers this fraction of the screen width.
    float swipeThreshold = 0.12f;

    void onEnable() override;
    void onDragEnd(const eng::PointerEvent& e) override;
    bool handlesClicks() const override { return false; }

    void nextPage();
    void previousPage();
    void showPage(int page);
    // A tap on a locked level: the hint says which level to win to go on.
    void lockedLevelTapped(int level);

    int currentPage() const { return page_; }
    int pageCount() const;
    int reachedLevel() const { return reached_; }

    // The page (from 0) that holds level `reached` on a map of `pageCount` pages of `perPage`
    // levels; a level past the map's end is on the last page, one below 1 on the first.
    static int pageOfLevel(int reached, int perPage, int pageCount);

private:
    int levelCount() const;

    int page_ = 0;
    int reached_ = 1;
    bool readProgress_ = false;
};
