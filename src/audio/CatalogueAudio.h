// The asset catalogue's view of the sound layer: sound effects go to the
// sound manager, voices, ambience and music to their own channels.
#pragma once

#include "files/AssetAudio.h"

namespace tilvora {

class GameAudio;
class MusicInterface;
class SoundManager;

class CatalogueAudio : public AssetAudio {
public:
    CatalogueAudio(SoundManager& sounds, MusicInterface& music, MusicInterface& voice, MusicInterface& ambience);
    explicit CatalogueAudio(GameAudio& audio);

    bool LoadSound(int id, const std::string& path) override;
    void ReleaseSound(int id) override;
    bool LoadTrack(AudioChannel channel, int id, const std::string& file) override;
    void UnloadTrack(AudioChannel channel, int id) override;

private:
    MusicInterface& channel(AudioChannel which);

    SoundManager& sounds_;
    MusicInterface& music_;
    MusicInterface& voice_;
    MusicInterface& ambience_;
};

}  // namespace tilvora
