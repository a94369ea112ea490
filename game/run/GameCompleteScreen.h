#pragma once
// Sits on the level's win screen and, each time the screen shows, picks what it says: the usual
// "level complete" panel, or, after the last level of the build list, the panel that
// congratulates the player on finishing the game (the touch that follows takes the player back
// to the menu, since there is no next level).
//
// The labels listed in `texts` are written from the text the scene gave them, with these
// tokens replaced: {score} the run's score, {coins} the saved coin balance, {level} this
// level's number, {levels} the number of levels in the build list.
#include <string>
#include <vector>

#include "engine/core.h"

namespace eng {
class Text;
}

class GameCompleteScreen : public eng::Component {
public:
    eng::ObjectHandle levelComplete;
    eng::ObjectHandle gameComplete;
    std::vector<eng::Ref<eng::Text>> texts;

    void onEnable() override;

    // Whether scene index `sceneIndex` is the last level: a level (index 1 or more) with no
    // scene after it in the build list.
    bool isLastLevel(int sceneIndex) const;
    // text with the tokens above replaced; unknown tokens stay as they are.
    static std::string expand(const std::string& text, int score, int coins, int level, int levels);

private:
    std::vector<std::string> templates_;
};
