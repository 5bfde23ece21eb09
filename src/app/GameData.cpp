// Reading the shipped data into the game's tables.
#include "app/GameData.h"

#include "audio/CatalogueAudio.h"
#include "audio/GameAudio.h"
#include "files/Localization.h"
#include "platform/NullAudioDevice.h"
#include "puzzle/ArtReveal.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/Fonts.h"
#include "render/ImageFont.h"
#include "script/AnimationLibrary.h"
#include "script/Constants.h"

#include <algorithm>

namespace tilvora {

// Connects the asset catalogue and the fonts to their loaders, reads the shipped tables into
// global stores and empties them again. ShippedData owns a silent device with the audio built on
// it and installs the services as it is constructed, so its Load calls can follow. LoadTables has
// to come before LoadPuzzles, which takes the tile sheet and the shade count from what it read.
void InstallAssetServices(CatalogueAudio* audio, std::function<void()> progressStep)
{
    AssetServices services;
    services.audio = audio;
    services.progressStep = std::move(progressStep);
    SetAssetServices(std::move(services));
    SetFontImageLoader([](const std::string& path, int) { return GetOrLoadImage(path, path); });
}

void LoadPuzzleCatalogue(const std::function<void()>& step)
{
    auto advance = [&step] {
        if (step)
            step();
    };
    // Emptied first, so a second load in one process does not add to the first. Each local below
    // does its reading as it is constructed.
    GameCatalogue().Clear();
    PuzzleStats puzzles;
    advance();
    GameStats grids;
    advance();
    SetStats sets;
    advance();
}

void LoadArtSettings()
{
    GameArtSettings().tiles = GetImage("ArtTiles");
    // At least one shade: a constant of 0 or below becomes 1.
    GameArtSettings().shades = std::max(1, GetConstantInt("shades"));
}

void ReleaseAssetsAndFonts()
{
    // Users go before what they use: the fonts, then their sheets, then the assets, with the
    // services last.
    DestroyFonts();
    ReleaseFontImages();
    ReleaseAllAssets();
    SetAssetServices({});
    SetFontImageLoader(nullptr);
}

ShippedData::ShippedData(const std::string& cacheFolder)
    : device_(std::make_unique<NullAudioDevice>()),
      audio_(std::make_unique<GameAudio>(*device_, cacheFolder)),
      catalogueAudio_(std::make_unique<CatalogueAudio>(*audio_))
{
    InstallAssetServices(catalogueAudio_.get());
}

ShippedData::~ShippedData()
{
    // This body runs before the members are destroyed, so the device and the audio still exist
    // while the assets are released.
    ClearAnimations();
    GameArtSettings() = ArtSettings();
    GameCatalogue().Clear();
    ClearTexts();
    ClearConstants();
    ReleaseAssetsAndFonts();
}

void ShippedData::LoadTables()
{
    Assets startup(true);
    Assets game(false);
    Fonts fonts;
    fonts.Load();
    Constants constants;
    ClearTexts();
    MyLocalization texts;
}

void ShippedData::LoadPuzzles()
{
    LoadPuzzleCatalogue();
    LoadArtSettings();
}

void ShippedData::LoadLibrary()
{
    ClearAnimations();
    AnimationStats library;
    library.LoadAnimations();
}

void ShippedData::LoadAll()
{
    LoadTables();
    LoadPuzzles();
    LoadLibrary();
}

}  // namespace tilvora
