#pragma once
// What the app needs to run the engine: the Engine that builds a World with every service on
// the real or headless backends, and the operating-system side of the main loop (events,
// clock, the user's data folder).
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/core.h"
