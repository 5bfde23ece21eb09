// "settings.xml": the player's machine-level preferences, read at start-up
// and written back whole as one element.
#include "app/SorviAppBase.h"

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include <cstdio>

namespace tilvora {

namespace {

// Percent for the file. Truncated as the format asks, after a tiny nudge so
// that a value read as n / 100 is written as n again (0.29 * 100 is
// 28.999999999999996 in binary floating point).
int Percent(double volume)
{
    return static_cast<int>(volume * 100.0 + 1e-9);
}

}  // namespace

void SorviAppBase::ReadSettings()
{
    std::string path = dataFolder + "settings.xml";
    if (IsRegularFile(path)) {
        ParseFile(path);
        cleanPreviousExit = !inProgress;
    }
    settingsLoaded = true;
    // Written back, in progress, by Init once the window is up.
    if (!screenSaverMode)
        inProgress = true;
}

void SorviAppBase::OnElementStart(const std::string& name)
{
    if (name != "settings")
        return;
    dataVersion = GetAttributeInt("version");
    // 0 is what a run writes before it has seen a configuration (the
    // settings are written at start, before "config.xml" is read): no version.
    dataVersionStored = dataVersion != 0;
    musicVolume = GetAttributeInt("music") / 100.0;
    effectsVolume = GetAttributeInt("sfx") / 100.0;
    mouseSpeed = GetAttributeInt("mouse-speed");
    windowed = GetAttributeBool("windowed");
    stretchScreen = GetAttributeBool("stretch-screen");
    preferredX = GetAttributeInt("preferred-x");
    preferredY = GetAttributeInt("preferred-y");
    waitForVSync = GetAttributeBool("wait-for-vsync");
    inProgress = GetAttributeBool("in-progress");
    SetCustomCursors(GetAttributeBool("custom-cursors"));
}

void SorviAppBase::WriteSettingsAttributes(std::string& out)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "version=\"%d\" music=\"%d\" sfx=\"%d\" mouse-speed=\"%d\" \n"
                  "windowed=\"%d\" stretch-screen=\"%d\" preferred-x=\"%d\" preferred-y=\"%d\" \n"
                  "wait-for-vsync=\"%d\" in-progress=\"%d\" custom-cursors=\"%d\"",
                  dataVersion, Percent(musicVolume), Percent(effectsVolume), mouseSpeed, windowed ? 1 : 0,
                  stretchScreen ? 1 : 0, preferredX, preferredY, waitForVSync ? 1 : 0, inProgress ? 1 : 0,
                  customCursors ? 1 : 0);
    out = text;
}

void SorviAppBase::WriteSettings()
{
    std::string attributes;
    WriteSettingsAttributes(attributes);
    // A failed write is silent; the old file stays whole.
    if (!dataFolder.empty() && !IsDirectory(dataFolder))
        MakeDirectories(dataFolder);
    WriteFileReplacing(dataFolder + "settings.xml", "<settings " + attributes + "/>\n");
}

}  // namespace tilvora
