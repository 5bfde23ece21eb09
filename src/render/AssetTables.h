// What the catalogue reader asks of the process-wide tables while it reads
// assets.xml. Only Assets.cpp and AssetTables.cpp use this header.
#pragma once

#include "render/Assets.h"

#include <string>
#include <utility>
#include <vector>

namespace tilvora::asset_tables {

void AddDynamicFragment(const std::string& fragment);
bool IsDynamicPath(const std::string& fullPath);

// Loads the image, enters it under decl.name and its named pieces under
// theirs. The new image, or null when the file did not load. Loaded at
// rest, it keeps no pixels its file can give again until they are needed.
ImageSurface* LoadImage(const ImageDecl& decl, bool atRest = false);
void QueueIntroImage(ImageSurface* image);
// Registers a dynamic image under its declared name and maps its pieces to it.
void RegisterDynamicImage(const ImageDecl& decl);

// The next id of the kind: 1, 2, 3 ... in the order declarations are read.
int NextAudioId(AssetKind kind);
// Loads and enters name -> id, or name -> -1 when the file did not load.
bool LoadAudio(AssetKind kind, const AudioDecl& decl);
void QueueIntroSound(const AudioDecl& decl);
void RegisterDynamicAudio(AssetKind kind, const AudioDecl& decl);

using AliasList = std::vector<std::pair<std::string, std::string>>;  // alias, target
void ApplyImageAliases(const AliasList& aliases);
void ApplySoundAliases(const AliasList& aliases);

void ProgressStep();

}  // namespace tilvora::asset_tables
