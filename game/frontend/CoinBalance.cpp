/*
 * Copies the saved coin count into a label on each enable; without a label, progress isn't read.
 */
#include "game/frontend/CoinBalance.h"

#include <string>

#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/services/SavedProgress.h"

ENG_REGISTER_COMPONENT(CoinBalance, [](auto& t) { t.field("amount", &CoinBalance::amount); });

void CoinBalance::onEnable() {
    if (amount) amount->text = std::to_string(SavedProgress(world()).coins());
}
