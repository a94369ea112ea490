#include "game/frontend/CoinBalance.h"

#include <string>

#include "engine/scene/FieldCodec.h"
#include "engine/ui/Text.h"
#include "game/services/SavedProgress.h"

ENG_REGISTER_COMPONENT(CoinBalance, [](auto& t) { t.field("amount", &CoinBalance::amount); });

void CoinBalance::onEnable() {
    if (amount) amount->text = std::to_string(SavedProgress(world()).coins());
}
