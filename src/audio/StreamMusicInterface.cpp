// A music channel on our own mixer.
#include "audio/StreamMusicInterface.h"

#include "audio/Decoders.h"
#include "audio/Mixer.h"
#include "audio/WavFile.h"
#include "files/Pack.h"

#include <algorithm>
#include <cctype>

namespace tilvora {

namespace {

// Keeps music tracks by id and turns play, fade, pause and volume calls into changes on the
// mixer's voices. A load picks a decoder by file extension, wraps it in a voice and registers that
// with the mixer; Update then moves running fades one step per call. The track map and its
// settings are guarded by tracksLock_, the voices' state, gain and position by the mixer's lock.
// Where both are held, tracksLock_ is taken first, and a new method must keep that order or risk a
// deadlock.
constexpr double kVolumeEpsilon = 1e-9;  // fades add steps such as 0.004 that are not exact in binary

// Gives the extension in lower case without its dot, so "Song.OGG" yields "ogg". A dot before the
// last slash belongs to a directory: "music.d/theme" yields an empty string, which openTrack sends
// to the module loader.
std::string lowerExtension(const std::string& file)
{
    std::size_t dot = file.find_last_of('.');
    std::size_t slash = file.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = file.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Reads the whole file first, so playback needs no further file access. The extension alone picks
// the decoder; there is no second try with another one when it refuses the data. Null means that
// the file could not be read or decoded.
std::unique_ptr<FrameSource> openTrack(const std::string& file)
{
    std::vector<std::uint8_t> bytes;
    if (!PackReadAll(file, bytes))
        return nullptr;
    const std::string extension = lowerExtension(file);
    if (extension == "ogg")
        return OpenOggStream(std::move(bytes));
    if (extension == "mp3")
        return OpenMp3Stream(std::move(bytes));
    if (extension == "wav") {
        auto sound = std::make_shared<SampleBuffer>();
        if (!ReadWav(bytes.data(), bytes.size(), *sound))
            return nullptr;
        return OpenSampleStream(std::move(sound));
    }
    return OpenModuleStream(bytes);
}

}  // namespace

// The track owns its voice while the mixer is given only a raw pointer, so RemoveVoice must run
// before a track is destroyed. The volume starts at 0, which lets a first FadeIn rise from
// silence; PlayMusic sets it to maxVolume itself.
struct StreamMusicInterface::MusicTrack {
    std::unique_ptr<StreamVoice> voice;
    double volume = 0.0;     // 0..maxVolume
    double fadeSpeed = 0.0;  // per update; > 0 fading in, < 0 fading out
    double maxVolume = 1.0;
    bool stopWhenFadedOut = false;
};

StreamMusicInterface::StreamMusicInterface(Mixer& mixer, bool hasDevice) : mixer_(mixer), hasDevice_(hasDevice) {}

StreamMusicInterface::~StreamMusicInterface()
{
    UnloadAllMusic();
}

StreamMusicInterface::MusicTrack* StreamMusicInterface::find(int id) const
{
    auto found = tracks_.find(id);
    return found == tracks_.end() ? nullptr : found->second.get();
}

// Opens the file before taking the lock, so a slow load does not hold up calls on other tracks. A
// failed load returns early and leaves a track already held under this id as it was.
bool StreamMusicInterface::LoadMusic(int id, const std::string& file)
{
    std::unique_ptr<FrameSource> source = openTrack(file);
    if (!source)
        return false;
    auto track = std::make_unique<MusicTrack>();
    track->voice = std::make_unique<StreamVoice>(std::move(source));
    mixer_.AddVoice(track->voice.get());

    std::unique_ptr<MusicTrack> previous;
    {
        // For a new id the map creates an empty slot and previous stays null. For a known id the
        // old track is moved out, and its volume, limit and fade settings go with it.
        std::lock_guard<std::mutex> guard(tracksLock_);
        std::unique_ptr<MusicTrack>& slot = tracks_[id];
        previous = std::move(slot);
        slot = std::move(track);
    }
    // The old voice leaves the mixer while previous still keeps it alive; it is destroyed only
    // when the function returns.
    if (previous)
        mixer_.RemoveVoice(previous->voice.get());
    return true;
}

// Takes the mixer's lock itself, so a caller must not already hold it. Master volume 0.5 and track
// volume 0.8 give 0.4 * 0.5 * 0.8 = 0.16; a negative product becomes 0.
void StreamMusicInterface::applyVolume(MusicTrack& track)
{
    float gain = static_cast<float>(std::max(0.0, kStreamLimitPercent / 100.0 * masterVolume_ * track.volume));
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    track.voice->gain = gain;
}

void StreamMusicInterface::stop(MusicTrack& track)
{
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    track.voice->state = StreamVoice::State::stopped;
}

// Expects tracksLock_ to be held and the track's volume to be set. applyVolume comes before the
// guard because it locks the same non-recursive mutex.
void StreamMusicInterface::start(MusicTrack& track, int offset, bool noLoop, bool resetModule)
{
    applyVolume(track);
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    StreamVoice& voice = *track.voice;
    // Stopping first means that without a device the voice ends up stopped, whatever it did
    // before.
    voice.state = StreamVoice::State::stopped;
    voice.looping = !noLoop;
    if (voice.IsModule()) {
        // The order number is the offset's low 16 bits; an order the module
        // does not have (such as that of -1) leaves the position alone. A
        // fade-in with -1 plays the module from its start.
        if (resetModule || offset >= 0)
            voice.SeekOrder(offset & 0xFFFF);
        else
            voice.Rewind();
    } else {
        // For a stream, -1 means to go on from the current position; other offsets start from the
        // beginning.
        if (offset != -1)
            voice.Rewind();
        // The offset counts bytes of 16-bit samples. In stereo a frame takes 4 bytes, so 176400
        // seeks to frame 44100.
        if (offset >= 1)
            voice.SeekFrame(offset / (voice.Channels() * 2));
    }
    if (hasDevice_)
        voice.Play();
}

// Starts at full track volume at once and cancels a running fade, which would otherwise pull the
// volume away again at the next Update.
void StreamMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    MusicTrack* track = find(id);
    if (!track)
        return;
    track->volume = track->maxVolume;
    track->fadeSpeed = 0.0;
    track->stopWhenFadedOut = noLoop;
    start(*track, offset, noLoop, true);
}

void StreamMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    MusicTrack* track = find(id);
    if (!track)
        return;
    track->fadeSpeed = speed;
    track->stopWhenFadedOut = noLoop;
    start(*track, offset, noLoop, false);
}

void StreamMusicInterface::FadeOut(int id, bool stopWhenDone, double speed)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    MusicTrack* track = find(id);
    // A silent track is left alone, so neither its fade nor its stop flag changes.
    if (!track || track->volume == 0.0)
        return;
    track->fadeSpeed = -speed;
    track->stopWhenFadedOut = stopWhenDone;
}

// Unlike FadeOut this includes tracks at volume 0. With speed 0.01 such a track drops to -0.01 at
// the next Update, is set back to 0 and stops if asked to.
void StreamMusicInterface::FadeOutAll(bool stopWhenDone, double speed)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    for (auto& entry : tracks_) {
        entry.second->fadeSpeed = -speed;
        entry.second->stopWhenFadedOut = stopWhenDone;
    }
}

void StreamMusicInterface::StopMusic(int id)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    if (MusicTrack* track = find(id)) {
        track->volume = 0.0;
        track->fadeSpeed = 0.0;
        applyVolume(*track);
        stop(*track);
    }
}

void StreamMusicInterface::StopAllMusic()
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    for (auto& entry : tracks_) {
        entry.second->volume = 0.0;
        entry.second->fadeSpeed = 0.0;
        applyVolume(*entry.second);
        stop(*entry.second);
    }
}

void StreamMusicInterface::PauseMusic(int id)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    if (MusicTrack* track = find(id)) {
        std::lock_guard<std::mutex> mixing(mixer_.Lock());
        // Only a playing voice becomes paused, so a stopped one is not woken by ResumeAllMusic
        // later.
        if (track->voice->state == StreamVoice::State::playing)
            track->voice->state = StreamVoice::State::paused;
    }
}

void StreamMusicInterface::ResumeMusic(int id)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    MusicTrack* track = find(id);
    if (!track || !hasDevice_)
        return;
    std::lock_guard<std::mutex> mixing(mixer_.Lock());
    track->voice->Play();
}

void StreamMusicInterface::PauseAllMusic()
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    std::lock_guard<std::mutex> mixing(mixer_.Lock());
    for (auto& entry : tracks_) {
        StreamVoice& voice = *entry.second->voice;
        if (voice.state == StreamVoice::State::playing)
            voice.state = StreamVoice::State::paused;
    }
}

void StreamMusicInterface::ResumeAllMusic()
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    std::lock_guard<std::mutex> mixing(mixer_.Lock());
    for (auto& entry : tracks_) {
        StreamVoice& voice = *entry.second->voice;
        if (voice.state == StreamVoice::State::paused)
            voice.Play();  // a track stopped before the pause stays stopped
    }
}

void StreamMusicInterface::UnloadMusic(int id)
{
    std::unique_ptr<MusicTrack> track;
    {
        std::lock_guard<std::mutex> guard(tracksLock_);
        auto found = tracks_.find(id);
        if (found == tracks_.end())
            return;
        track = std::move(found->second);
        tracks_.erase(found);
    }
    mixer_.RemoveVoice(track->voice.get());
}

void StreamMusicInterface::UnloadAllMusic()
{
    // Swapping the map out under the lock hides all tracks from other calls at once. The voices
    // then leave the mixer without tracksLock_ held, and the tracks die with the local map at the
    // end.
    std::map<int, std::unique_ptr<MusicTrack>> tracks;
    {
        std::lock_guard<std::mutex> guard(tracksLock_);
        tracks.swap(tracks_);
    }
    for (auto& entry : tracks)
        mixer_.RemoveVoice(entry.second->voice.get());
}

// A running fade is not cancelled; it goes on from the new volume at the next Update.
void StreamMusicInterface::SetTrackVolume(int id, double volume)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    if (MusicTrack* track = find(id)) {
        track->volume = volume;
        applyVolume(*track);
    }
}

// Lowering the limit takes effect at once: volume 0.8 with a limit of 0.5 becomes 0.5. Raising it
// again leaves the volume at 0.5 until a play, a fade or SetTrackVolume changes it.
void StreamMusicInterface::SetTrackMaxVolume(int id, double volume)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    if (MusicTrack* track = find(id)) {
        track->maxVolume = volume;
        track->volume = std::min(track->volume, volume);
        applyVolume(*track);
    }
}

bool StreamMusicInterface::IsPlaying(int id)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    MusicTrack* track = find(id);
    if (!track)
        return false;
    std::lock_guard<std::mutex> mixing(mixer_.Lock());
    return track->voice->state == StreamVoice::State::playing;
}

bool StreamMusicInterface::IsPaused(int id) const
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    MusicTrack* track = find(id);
    if (!track)
        return false;
    std::lock_guard<std::mutex> mixing(mixer_.Lock());
    return track->voice->state == StreamVoice::State::paused;
}

bool StreamMusicInterface::HasTrack(int id) const
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    return find(id) != nullptr;
}

double StreamMusicInterface::TrackVolume(int id) const
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    MusicTrack* track = find(id);
    return track ? track->volume : 0.0;
}

// The value is kept for tracks started later and applied now to those already loaded. The tracks'
// own volumes stay untouched, so fades are not disturbed.
void StreamMusicInterface::SetMasterVolume(double volume)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    masterVolume_ = volume;
    for (auto& entry : tracks_)
        applyVolume(*entry.second);
}

void StreamMusicInterface::SetAmplify(int id, double amplify)
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    if (MusicTrack* track = find(id)) {
        std::lock_guard<std::mutex> mixing(mixer_.Lock());
        track->voice->SetAmplify(amplify);
    }
}

void StreamMusicInterface::Update()
{
    std::lock_guard<std::mutex> guard(tracksLock_);
    for (auto& entry : tracks_) {
        MusicTrack& track = *entry.second;
        if (track.fadeSpeed == 0.0)
            continue;
        track.volume += track.fadeSpeed;
        // A rise of 0.004 per update takes 250 updates from 0 to 1. The rounded sum may end a hair
        // below 1, so the tolerance ends the fade there and the exact limit is stored.
        if (track.fadeSpeed > 0.0 && track.volume >= track.maxVolume - kVolumeEpsilon) {
            track.volume = track.maxVolume;
            track.fadeSpeed = 0.0;
        } else if (track.fadeSpeed < 0.0 && track.volume <= kVolumeEpsilon) {
            track.volume = 0.0;
            track.fadeSpeed = 0.0;
            // Without the stop flag the voice keeps running silently, so a later fade-in can pick
            // it up.
            if (track.stopWhenFadedOut)
                stop(track);
        }
        applyVolume(track);
    }
}

}  // namespace tilvora
