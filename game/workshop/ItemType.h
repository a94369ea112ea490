#pragma once
// The skins that the buy-with-coins button can sell; the value is what scene data stores.
enum class ItemType : int {
    Angry_Ball = 0,
    Nerd_Ball = 1,
    Punk_Ball = 2,
};
