// What the asset catalogue needs from the sound and music layer: load and
// release sound effects by id, and load and unload tracks by id on one of
// the three music channels. The application hands the catalogue one object
// that forwards to its sound manager and channels; without one every audio
// load fails (the catalogue stores -1 and the game runs silently).
#pragma once

#include <string>

namespace tilvora {

enum class AudioChannel { Music, Voice, Ambience };

class AssetAudio {
public:
    virtual ~AssetAudio() = default;
    // path has no extension; the sound manager finds the file. false when
    // the sound does not load.
    virtual bool LoadSound(int id, const std::string& path) = 0;
    virtual void ReleaseSound(int id) = 0;
    // file is the whole file name, extension included.
    virtual bool LoadTrack(AudioChannel channel, int id, const std::string& file) = 0;
    virtual void UnloadTrack(AudioChannel channel, int id) = 0;
};

}  // namespace tilvora
