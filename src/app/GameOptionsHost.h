// What the options dialog changes in the application: volumes, window mode,
// stretch and custom cursors (written to "settings.xml" when applied), and
// the version text.
#pragma once

#include "script/OptionsHost.h"

namespace tilvora {

class SorviAppBase;

class GameOptionsHost : public OptionsHost {
public:
    explicit GameOptionsHost(SorviAppBase& app) : app_(app) {}

    double MusicVolume() override;
    void SetMusicVolume(double volume) override;
    double SoundVolume() override;
    void SetSoundVolume(double volume) override;
    bool IsWindowed() override;
    bool CanRunWindowed() override;
    bool StretchScreen() override;
    bool CustomCursors() override;
    // A changed stretch setting in full screen makes the display again.
    void ApplyDisplaySettings(bool newWindowed, bool stretch, bool cursors) override;
    std::string VersionText() override;

private:
    SorviAppBase& app_;
};

}  // namespace tilvora
