#pragma once
// The menu's settings panel: a music switch and a sound switch. Each press flips the switch,
// remembers it in the settings store and applies it to the audio system at once. The labels
// read "On" or "Off"; the optional marks (a slash over an icon, say) show while a switch is off.
#include "engine/core.h"

namespace eng {
class Text;
}

class SettingsPanel : public eng::Component {
public:
    eng::Ref<eng::Text> musicStateText;
    eng::Ref<eng::Text> soundStateText;
    eng::ObjectHandle musicOffMark;
    eng::ObjectHandle soundOffMark;

    void onSceneStart() override;
    void onEnable() override;

    void toggleMusic();
    void toggleSound();

private:
    void refresh();
};
