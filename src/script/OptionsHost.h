// What the options dialog reads and changes in the application: the music
// and sound volumes, the window mode with the stretch and cursor settings,
// and the version text the credits show. The game application installs its
// own host; the base host (tests, tools) only keeps the values.
#pragma once

#include <string>

namespace tilvora {

class OptionsHost {
public:
    virtual ~OptionsHost() = default;

    // Volumes 0..1, applied at once.
    virtual double MusicVolume() { return musicVolume; }
    virtual void SetMusicVolume(double volume) { musicVolume = volume; }
    virtual double SoundVolume() { return soundVolume; }
    virtual void SetSoundVolume(double volume) { soundVolume = volume; }

    virtual bool IsWindowed() { return windowed; }
    // False where the program can only run full screen.
    virtual bool CanRunWindowed() { return windowedPossible; }
    virtual bool StretchScreen() { return stretchScreen; }
    virtual bool CustomCursors() { return customCursors; }
    // Applies the window mode, the stretch setting and the custom cursors
    // together and writes the settings file.
    virtual void ApplyDisplaySettings(bool newWindowed, bool stretch, bool cursors);

    virtual std::string VersionText() { return version; }

    double musicVolume = 0.85;
    double soundVolume = 0.85;
    bool windowed = true;
    bool windowedPossible = true;
    bool stretchScreen = false;
    bool customCursors = false;
    int applyCount = 0;  // display settings applied (base host)
    std::string version;
};

// The installed host (never null: a base host when none is installed).
OptionsHost& CurrentOptionsHost();
void SetOptionsHost(OptionsHost* host);  // nullptr reinstalls the base host; not owned

}  // namespace tilvora
