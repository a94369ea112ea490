/*
 * Keeps no copy of the switches: a toggle reads the stored setting, writes its opposite and calls
 * refresh(), which reads both settings again. The labels and marks therefore show what the
 * settings report, not what the press asked for.
 */
#include "game/frontend/SettingsPanel.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/AudioSettings.h"

ENG_REGISTER_COMPONENT(SettingsPanel, [](auto& t) {
    t.field("musicStateText", &SettingsPanel::musicStateText);
    t.field("soundStateText", &SettingsPanel::soundStateText);
    t.field("musicOffMark", &SettingsPanel::musicOffMark);
    t.field("soundOffMark", &SettingsPanel::soundOffMark);
    t.method("toggleMusic", &SettingsPanel::toggleMusic);
    t.method("toggleSound", &SettingsPanel::toggleSound);
});

void SettingsPanel::onSceneStart() { refresh(); }

void SettingsPanel::onEnable() {
    // Skips an enable that comes before the start, since onSceneStart() does the first refresh.
    // Later openings refresh here and pick up changes made while the panel was closed.
    if (started()) refresh();
}

void SettingsPanel::toggleMusic() {
    AudioSettings settings(world());
    settings.setMusicOn(!settings.musicOn());
    refresh();
}

void SettingsPanel::toggleSound() {
    AudioSettings settings(world());
    settings.setSoundOn(!settings.soundOn());
    refresh();
}

void SettingsPanel::refresh() {
    const AudioSettings settings(world());
    const bool music = settings.musicOn();
    const bool sound = settings.soundOn();
    if (musicStateText) musicStateText->text = music ? "On" : "Off";
    if (soundStateText) soundStateText->text = sound ? "On" : "Off";
    // Marks get the inverse of the switch: music on hides its mark.
    if (auto* mark = musicOffMark.get()) mark->setActive(!music);
    if (auto* mark = soundOffMark.get()) mark->setActive(!sound);
}
