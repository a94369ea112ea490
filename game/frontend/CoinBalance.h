#pragma once
// Shows the saved coin balance in a label, read afresh each time the label comes on screen (the
// main menu after the workshop, a reset or the developer shortcut).
#include "engine/core.h"

namespace eng {
class Text;
}

class CoinBalance : public eng::Component {
public:
    eng::Ref<eng::Text> amount;

    void onEnable() override;
};
