#pragma once
// The player's settings (music and sound switches), kept in a preference store of their own
// (settings.db beside the progress store) so that resetting the progress keeps them.
// A world service: world.setService<SettingsStore>(&settingsStore).
namespace eng {
class PrefStore;
}

struct SettingsStore {
    eng::PrefStore* store = nullptr;
};
