// The steps that read the shipped data into the game's tables. The game
// takes them on its start-up and loading threads; ShippedData takes them
// all at once for the programs that run the game's screens without its
// window (the content tool, the benchmarks, the tests on a device).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tilvora {

class CatalogueAudio;
class GameAudio;
class NullAudioDevice;

// The asset catalogue loads sounds and tracks through audio (null: every
// audio load fails) and moves the loading bar by progressStep (may be
// empty); fonts take their glyph sheets from the catalogue's images.
void InstallAssetServices(CatalogueAudio* audio, std::function<void()> progressStep = {});

// The puzzle, grid and set tables read afresh into GameCatalogue(); step
// (may be empty) after each of the three.
void LoadPuzzleCatalogue(const std::function<void()>& step = {});

// Every picture is drawn from one tile sheet in a number of shades: the
// sheet comes from the asset catalogue, the number from the constants.
void LoadArtSettings();

// Fonts, their glyph sheets, the asset catalogue and its services go; done
// while the device layer and the audio they used still exist.
void ReleaseAssetsAndFonts();

// The shipped data of the current folder (or of the packs opened) in the
// game's tables, with sounds on a silent device. Each Load call reads its
// tables afresh; everything read is released when this goes, which must be
// before the device layer goes. One at a time.
class ShippedData {
public:
    // Sounds are cached below cacheFolder.
    explicit ShippedData(const std::string& cacheFolder);
    ~ShippedData();
    ShippedData(const ShippedData&) = delete;
    ShippedData& operator=(const ShippedData&) = delete;

    // The start-up and game groups of assets, fonts, constants and texts.
    void LoadTables();
    // The puzzle catalogue and the art settings (after LoadTables).
    void LoadPuzzles();
    // The animation library (the script host in place first hears of its
    // problems).
    void LoadLibrary();
    // All three, in that order.
    void LoadAll();

    GameAudio& Audio() { return *audio_; }

private:
    std::unique_ptr<NullAudioDevice> device_;
    std::unique_ptr<GameAudio> audio_;
    std::unique_ptr<CatalogueAudio> catalogueAudio_;
};

}  // namespace tilvora
