#pragma once
// The per-device preference store, as game and app code see it: whole numbers under text keys.
// The app picks the backend (a file in the data folder, or memory for tests and headless runs).
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/SqlitePrefStore.h"
