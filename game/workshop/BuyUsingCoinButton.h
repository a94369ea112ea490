#pragma once
// The buy-with-coins button of the skin catalogue. The swiper sets which skin it sells; a press
// takes the skin's price off the change-ball screen's coin label, stores the balance, and
// unlocks (and selects) the skin, or shows the not-enough-coins notice.
#include "engine/core.h"
#include "game/workshop/ItemType.h"

namespace eng {
class Text;
}

class BuyUsingCoinButton : public eng::Component {
public:
    ItemType itemType = ItemType::Angry_Ball;
    // The coin label the purchase works on: the change-ball screen's.
    eng::Ref<eng::Text> coinText;

    void ClickBuy();

    // The skin name an item type sells, or nullptr for a value outside the enumeration.
    static const char* skinName(ItemType type);
};
