// The options host over the application's settings.
#include "app/GameOptionsHost.h"

#include "app/SorviAppBase.h"

namespace tilvora {

// Passes reads and volume changes straight to the application and applies the three display
// choices together. The host keeps no copies, so what it returns is the application's present
// state.
double GameOptionsHost::MusicVolume()
{
    return app_.GetMusicVolume();
}

void GameOptionsHost::SetMusicVolume(double volume)
{
    app_.SetMusicVolume(volume);
}

double GameOptionsHost::SoundVolume()
{
    return app_.GetEffectsVolume();
}

void GameOptionsHost::SetSoundVolume(double volume)
{
    app_.SetEffectsVolume(volume);
}

bool GameOptionsHost::IsWindowed()
{
    return app_.windowed;
}

bool GameOptionsHost::CanRunWindowed()
{
    return !app_.windowedImpossible;
}

bool GameOptionsHost::StretchScreen()
{
    return app_.stretchScreen;
}

bool GameOptionsHost::CustomCursors()
{
    return app_.customCursors;
}

void GameOptionsHost::ApplyDisplaySettings(bool newWindowed, bool stretch, bool cursors)
{
    // Compared before the next line overwrites the old value.
    const bool stretchChanged = stretch != app_.stretchScreen;
    app_.stretchScreen = stretch;
    // Where a window is impossible the request falls back to full screen; there a changed stretch
    // alone remakes the display in the same mode.
    const bool windowed = newWindowed && CanRunWindowed();
    // The display takes the stretch setting when it is made; windowed it
    // does not matter.
    if (windowed != app_.windowed || (stretchChanged && !windowed))
        app_.SetWindowedMode(windowed, true);
    if (cursors != app_.customCursors)
        app_.SetCustomCursors(cursors);
    // A screen saver run leaves the stored settings as they were.
    if (!app_.screenSaverMode)
        app_.WriteSettings();
}

std::string GameOptionsHost::VersionText()
{
    return app_.productVersion;
}

}  // namespace tilvora
