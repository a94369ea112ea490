/*
 * Registers the sellable skins by name; the numbers repeat the enumeration's.
 */
#include "game/workshop/ItemType.h"

#include "engine/reflect.h"
#include "engine/scene.h"

ENG_REGISTER_ENUM(ItemType, {{"Angry_Ball", 0}, {"Nerd_Ball", 1}, {"Punk_Ball", 2}});
