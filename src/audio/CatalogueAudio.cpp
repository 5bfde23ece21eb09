// The asset catalogue's view of the sound layer.
#include "audio/CatalogueAudio.h"

#include "audio/GameAudio.h"

namespace tilvora {

// Routes the catalogue's load and release calls to the sound manager or to one of three music
// channels. It keeps references only, so the objects passed in must outlive it.
CatalogueAudio::CatalogueAudio(SoundManager& sounds, MusicInterface& music, MusicInterface& voice,
                               MusicInterface& ambience)
    : sounds_(sounds), music_(music), voice_(voice), ambience_(ambience)
{
}

// The references point at objects the GameAudio owns, so this adapter must not be used after that
// GameAudio is destroyed.
CatalogueAudio::CatalogueAudio(GameAudio& audio)
    : CatalogueAudio(audio.Sounds(), audio.MusicChannel(), audio.VoiceChannel(), audio.AmbienceChannel())
{
}

bool CatalogueAudio::LoadSound(int id, const std::string& path)
{
    return sounds_.LoadSound(id, path);
}

void CatalogueAudio::ReleaseSound(int id)
{
    sounds_.ReleaseSound(id);
}

bool CatalogueAudio::LoadTrack(AudioChannel which, int id, const std::string& file)
{
    return channel(which).LoadMusic(id, file);
}

void CatalogueAudio::UnloadTrack(AudioChannel which, int id)
{
    channel(which).UnloadMusic(id);
}

MusicInterface& CatalogueAudio::channel(AudioChannel which)
{
    // Music leaves the switch and takes the final return, as does a value outside the enumeration.
    switch (which) {
    case AudioChannel::Voice: return voice_;
    case AudioChannel::Ambience: return ambience_;
    case AudioChannel::Music: break;
    }
    return music_;
}

}  // namespace tilvora
