// Sound effects on our own mixer.
#include "audio/MixerSoundManager.h"

#include "audio/AuFile.h"
#include "audio/Decoders.h"
#include "audio/VolumeLaw.h"
#include "audio/WavFile.h"
#include "files/Pack.h"
#include "files/PakInterface.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

namespace tilvora {

namespace {

// The ratio between neighbouring semitones, the twelfth root of 2: twelve steps multiply a
// frequency by 2.
constexpr double kSemitone = 1.0594630943592953;
constexpr double kMinFrequency = 100.0;
constexpr double kMaxFrequency = 100000.0;

bool readDiskFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The cache lives in the player's data folder: user-only, and never torn.
bool writeDiskFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteFileReplacing(path, std::string(bytes.begin(), bytes.end()));
}

// Everything before the last forward slash, so "data/cached/a.wav" gives "data/cached"; a name
// without a slash gives an empty string.
std::string folderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The last-write time a "dep " chunk is compared with: a loose file first,
// as the pack layer prefers those, else the packed file's recorded time.
std::uint64_t dependencyFileTime(const std::string& name)
{
    std::string diskName = name;
    std::replace(diskName.begin(), diskName.end(), '\\', '/');
    std::uint64_t time = 0;
    if (IsRegularFile(diskName) && GetFileTime(diskName, time))
        return time;
    // The cast gives null when no pack is registered or it is of another class, and the answer is
    // then 0, the same as for a name found nowhere.
    if (auto* pack = dynamic_cast<PakInterface*>(RegisteredPakInterface())) {
        auto found = pack->Catalogue().find(PakInterface::NormalizeName(name));
        if (found != pack->Catalogue().end())
            return found->second.fileTime;
    }
    return 0;
}

// The length test comes first because it guards the two indexed reads. It also means that a path
// of one or two characters counts as not relative.
bool isRelativePath(const std::string& path)
{
    return path.size() > 2 && path[0] != '\\' && path[0] != '/' && path[1] != ':';
}

std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// --- MixerSoundInstance ---
//
// The volume and pan factors live under the mixer's lock, beside the gains
// they make: the effects volume is also re-applied from the loading thread.

MixerSoundInstance::MixerSoundInstance(Mixer& mixer, int soundId, std::shared_ptr<const SampleBuffer> sample,
                                       double masterVolume)
    : mixer_(mixer), soundId_(soundId), hasBuffer_(sample != nullptr), masterVolume_(masterVolume)
{
    if (!hasBuffer_)
        return;
    // The rate is read before the sample pointer is moved away. A 22050 Hz sound gets a step of
    // 22050 / 44100 = 0.5, so each source frame spans two output frames.
    baseFrequency_ = sample->sampleRate;
    voice_.sample = std::move(sample);
    voice_.step = baseFrequency_ / kAudioSampleRate;
    // No lock is needed yet, as the mixer cannot see the voice until AddVoice. Registering comes
    // last so that the pump thread never meets a half-filled voice.
    applyGains();
    mixer_.AddVoice(&voice_);
}

MixerSoundInstance::~MixerSoundInstance()
{
    // The mixer holds a bare pointer to voice_, so it must let go before the member is destroyed.
    // RemoveVoice takes the mixer lock itself, so this must not run with that lock held.
    if (hasBuffer_)
        mixer_.RemoveVoice(&voice_);
}

int MixerSoundInstance::DeviceVolume() const
{
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    return VolumeToHundredthsDb(volume_ * baseVolume_ * masterVolume_);
}

int MixerSoundInstance::DevicePan() const
{
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    return std::clamp(pan_ + basePan_, kPanLeft, kPanRight);
}

// Recomputes both channel gains from all the factors rather than scaling the old gains, so
// repeated changes do not build up. Factors of 0.5, 0.8 and 0.5 give a volume of 0.2 before the
// conversion to decibels and then to gain.
void MixerSoundInstance::applyGains()
{
    float gain = HundredthsDbToGain(VolumeToHundredthsDb(volume_ * baseVolume_ * masterVolume_));
    StereoGain pan = PanToGains(std::clamp(pan_ + basePan_, kPanLeft, kPanRight));
    voice_.gainLeft = gain * pan.left;
    voice_.gainRight = gain * pan.right;
}

// Runs one factor change and the gain update under a single hold of the mixer lock, so no block is
// mixed with a new factor and old gains. The mutex is not recursive: the callable must not call a
// method that locks it.
template <typename Change>
void MixerSoundInstance::change(Change change)
{
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    change();
    applyGains();
}

void MixerSoundInstance::SetMasterVolume(double volume)
{
    change([&] { masterVolume_ = volume; });
}

// Silences the voice and marks the instance, but does not destroy it. The object stays in its play
// slot until the manager finds it through IsReleased and resets the slot.
void MixerSoundInstance::Release()
{
    if (hasBuffer_) {
        std::lock_guard<std::mutex> guard(mixer_.Lock());
        voice_.playing = false;
    }
    released_ = true;
}

void MixerSoundInstance::SetBaseVolume(double volume)
{
    change([&] { baseVolume_ = volume; });
}

void MixerSoundInstance::SetBasePan(int pan)
{
    change([&] { basePan_ = pan; });
}

void MixerSoundInstance::AdjustPitch(double semitones)
{
    if (!hasBuffer_)
        return;
    // Starts from the sound's own rate each time, so calls replace one another instead of adding
    // up. At 22050 Hz, 12 semitones give about 44100 Hz and a step of 1; at 44100 Hz, 24 semitones
    // would give 176400 Hz and are held at 100000.
    double frequency = std::clamp(baseFrequency_ * std::pow(kSemitone, semitones), kMinFrequency, kMaxFrequency);
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    voice_.step = frequency / kAudioSampleRate;
}

void MixerSoundInstance::SetVolume(double volume)
{
    change([&] { volume_ = volume; });
}

void MixerSoundInstance::SetPan(int pan)
{
    change([&] { pan_ = pan; });
}

double MixerSoundInstance::GetVolume()
{
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    return volume_;
}

bool MixerSoundInstance::Play(bool looping, bool autoRelease)
{
    // Both flags are set even without a buffer, so that IsReleased can still free the slot of a
    // silent fire-and-forget copy.
    hasPlayed_ = true;
    autoRelease_ = autoRelease;
    if (!hasBuffer_)
        return false;
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    voice_.looping = looping;
    // The position is left as it is; Stop is what sends it back to the start.
    voice_.playing = true;
    return true;
}

void MixerSoundInstance::Stop()
{
    // A stopped instance is no longer fire-and-forget: it keeps its slot and can be played again
    // until Release is called.
    autoRelease_ = false;
    if (!hasBuffer_)
        return;
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    voice_.playing = false;
    voice_.position = 0.0;
}

bool MixerSoundInstance::IsPlaying()
{
    if (!hasBuffer_ || !hasPlayed_)
        return false;
    std::lock_guard<std::mutex> guard(mixer_.Lock());
    return voice_.playing;
}

bool MixerSoundInstance::IsReleased()
{
    // The release of a finished fire-and-forget copy happens here, when somebody asks. The
    // hasPlayed_ test protects a copy that was created but not yet started. IsPlaying drops the
    // mixer lock before Release takes it again.
    if (autoRelease_ && hasPlayed_ && !IsPlaying())
        Release();
    return released_;
}

// --- MixerSoundManager ---

MixerSoundManager::MixerSoundManager(Mixer& mixer, bool hasDevice, std::string dataFolder, ClockMs clock)
    : mixer_(mixer), hasDevice_(hasDevice), dataFolder_(std::move(dataFolder)), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = steadyMs;
}

MixerSoundManager::~MixerSoundManager()
{
    // Instances go first, while mixer_ is still used to unregister their voices; the mixer must
    // therefore outlive this manager.
    DeleteAllInstances();
    ReleaseAllSounds();
}

std::string MixerSoundManager::CacheFileFor(const std::string& path) const
{
    if (!isRelativePath(path))
        return {};
    // The cache mirrors the sound's path below "cached/"; a path that would
    // climb out of that folder is not cached at all.
    std::string relative;
    std::size_t start = 0;
    // Splits at either kind of slash and drops empty and "." parts: "sfx\.\hit" becomes "sfx/hit",
    // stored as "cached/sfx/hit.wav" below the data folder. After the last part, start is one past
    // the length, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            relative += (relative.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (relative.empty())
        return {};
    std::string folder = dataFolder_;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + "cached/" + relative + ".wav";
}

// Tries the cache file, then a packed WAV, then Ogg, then AU. Only the last two are written back
// to the cache, since a packed WAV needs no decoding. No manager lock may be needed here, as
// loader threads run this while sounds play.
bool MixerSoundManager::decode(const std::string& path, SampleBuffer& out) const
{
    const std::string cacheFile = CacheFileFor(path);
    std::vector<std::uint8_t> bytes;
    if (!cacheFile.empty()) {
        if (readDiskFile(cacheFile, bytes) && ReadWav(bytes.data(), bytes.size(), out, dependencyFileTime))
            return true;
        MakeDirectories(folderOf(cacheFile));
    }
    if (PackReadAll(path + ".wav", bytes) && ReadWav(bytes.data(), bytes.size(), out, dependencyFileTime))
        return true;
    bool decoded = DecodeOggFile(path + ".ogg", out) ||
                   (PackReadAll(path + ".au", bytes) && ReadAu(bytes.data(), bytes.size(), out));
    if (!decoded)
        return false;
    if (!cacheFile.empty())
        writeDiskFile(cacheFile, WriteWav(out));  // a failed write only costs a decode next time
    return true;
}

bool MixerSoundManager::LoadSound(int id, const std::string& path)
{
    if (id < 0 || id >= kSoundIds)
        return false;
    {
        std::lock_guard<std::mutex> guard(soundsLock_);
        // The old sample goes and the new path is entered before decoding starts, so the id
        // already counts as taken. The base volume and pan of the id are kept across loads.
        sounds_[id].sample.reset();
        sounds_[id].sizeBytes = 0;
        sounds_[id].path = path;
    }
    if (!hasDevice_)
        return true;

    auto sound = std::make_shared<SampleBuffer>();
    bool loaded = decode(path, *sound);
    // Decoding ran without the lock, so the entry is checked again: if its path was changed or
    // cleared meanwhile, the new samples are dropped instead of overwriting the newer state.
    std::lock_guard<std::mutex> guard(soundsLock_);
    SoundEntry& entry = sounds_[id];
    if (entry.path != path)  // replaced by another load meanwhile
        return loaded;
    if (!loaded) {
        entry.path.clear();  // a failed load leaves the id empty
        return false;
    }
    entry.sizeBytes = sound->samples.size() * sizeof(std::int16_t);
    entry.sample = std::move(sound);
    return true;
}

int MixerSoundManager::LoadSound(const std::string& path)
{
    int id = -1;
    {
        std::lock_guard<std::mutex> guard(soundsLock_);
        // The comparison is exact, so two spellings of one file get separate ids.
        for (int i = 0; i < kSoundIds; ++i) {
            if (!sounds_[i].path.empty() && sounds_[i].path == path)
                return i;
        }
        // Ids are handed out from 1023 downwards, while FirstFreeId searches from 0 upwards, which
        // keeps the two choices apart until the table fills.
        for (int i = kSoundIds - 1; i >= 0; --i) {
            if (sounds_[i].path.empty()) {
                id = i;
                sounds_[i].path = path;  // reserved against other loaders
                break;
            }
        }
    }
    if (id < 0)
        return -1;
    // Called after the lock is dropped, because the other overload takes it again. On failure that
    // overload clears the path, which also gives up the reservation.
    return LoadSound(id, path) ? id : -1;
}

void MixerSoundManager::ReleaseSound(int id)
{
    if (id < 0 || id >= kSoundIds)
        return;
    std::lock_guard<std::mutex> guard(soundsLock_);
    sounds_[id].sample.reset();  // playing instances keep their copy alive
    sounds_[id].path.clear();
    sounds_[id].sizeBytes = 0;
}

void MixerSoundManager::ReleaseAllSounds()
{
    for (int id = 0; id < kSoundIds; ++id)
        ReleaseSound(id);
}

std::shared_ptr<const SampleBuffer> MixerSoundManager::LoadedSound(int id) const
{
    if (id < 0 || id >= kSoundIds)
        return nullptr;
    std::lock_guard<std::mutex> guard(soundsLock_);
    return sounds_[id].sample;
}

void MixerSoundManager::SetVolume(double volume)
{
    // Taken before the mixer lock that each instance needs; code holding the mixer lock must not
    // wait for this one. An instance created later gets the stored value through its constructor.
    std::lock_guard<std::mutex> guard(slotsLock_);
    masterVolume_ = volume;
    for (auto& slot : slots_) {
        if (slot)
            slot->SetMasterVolume(volume);
    }
}

bool MixerSoundManager::SetBaseVolume(int id, double volume)
{
    if (id < 0 || id >= kSoundIds)
        return false;
    std::lock_guard<std::mutex> guard(soundsLock_);
    if (sounds_[id].path.empty())
        return false;
    sounds_[id].baseVolume = volume;
    return true;
}

bool MixerSoundManager::SetBasePan(int id, int pan)
{
    if (id < 0 || id >= kSoundIds)
        return false;
    std::lock_guard<std::mutex> guard(soundsLock_);
    if (sounds_[id].path.empty())
        return false;
    sounds_[id].basePan = pan;
    return true;
}

void MixerSoundManager::sweepReleased()
{
    for (auto& slot : slots_) {
        if (slot && slot->IsReleased())
            slot.reset();
    }
}

// Called with slotsLock_ held. Full sweeps run at most once per interval: after one at 5000 ms, a
// call at 5999 skips it and one at 6000 sweeps. swept_ forces the first sweep whatever the clock
// reads.
int MixerSoundManager::freeSlot()
{
    std::int64_t now = clock_();
    if (!swept_ || now - lastSweepMs_ >= kSweepIntervalMs) {
        sweepReleased();
        lastSweepMs_ = now;
        swept_ = true;
    }
    for (int i = 0; i < kPlaySlots; ++i) {
        if (!slots_[i])
            return i;
    }
    // Each slot is occupied at this point, so the pointers can be used unchecked. This catches
    // copies that finished since the last sweep, and frees just the first one found.
    for (int i = 0; i < kPlaySlots; ++i) {
        if (slots_[i]->IsReleased()) {
            slots_[i].reset();
            return i;
        }
    }
    return -1;
}

SoundInstance* MixerSoundManager::NewInstance(int id)
{
    if (id < 0 || id >= kSoundIds)
        return nullptr;
    std::shared_ptr<const SampleBuffer> sample;
    double baseVolume = 1.0;
    int basePan = 0;
    {
        // The entry is copied out and this lock dropped before slotsLock_ is taken, so the two are
        // never held together here. The shared pointer keeps the samples alive if the id is
        // released in between.
        std::lock_guard<std::mutex> guard(soundsLock_);
        sample = sounds_[id].sample;
        baseVolume = sounds_[id].baseVolume;
        basePan = sounds_[id].basePan;
    }
    if (hasDevice_ && !sample)
        return nullptr;
    std::lock_guard<std::mutex> guard(slotsLock_);
    int slot = freeSlot();
    if (slot < 0)
        return nullptr;
    slots_[slot] = std::make_unique<MixerSoundInstance>(mixer_, id, std::move(sample), masterVolume_);
    slots_[slot]->SetBasePan(basePan);
    slots_[slot]->SetBaseVolume(baseVolume);
    // The slot keeps ownership. The pointer is good until the instance is released and its slot
    // reset, or until DeleteAllInstances.
    return slots_[slot].get();
}

SoundInstance* MixerSoundManager::FindPlayingInstance(int id)
{
    std::lock_guard<std::mutex> guard(slotsLock_);
    for (auto& slot : slots_) {
        if (slot && slot->SoundId() == id && slot->IsPlaying())
            return slot.get();
    }
    return nullptr;
}

// Destroys instances even while they play, so pointers handed out by NewInstance become invalid.
void MixerSoundManager::DeleteAllInstances()
{
    std::lock_guard<std::mutex> guard(slotsLock_);
    for (auto& slot : slots_)
        slot.reset();
}

// A fire-and-forget copy has no owner that could ever play or release it
// again, so stopping it here releases it; otherwise stopped copies would
// fill the play slots for good. Owned copies (loops, reserved) only stop.
static void stopFromManager(MixerSoundInstance& instance)
{
    if (instance.IsAutoReleased())
        instance.Release();
    else
        instance.Stop();
}

void MixerSoundManager::StopAllInstances()
{
    std::lock_guard<std::mutex> guard(slotsLock_);
    for (auto& slot : slots_) {
        if (slot)
            stopFromManager(*slot);
    }
}

void MixerSoundManager::StopInstancesOf(int id)
{
    std::lock_guard<std::mutex> guard(slotsLock_);
    for (auto& slot : slots_) {
        if (slot && slot->SoundId() == id)
            stopFromManager(*slot);
    }
}

int MixerSoundManager::FirstFreeId()
{
    std::lock_guard<std::mutex> guard(soundsLock_);
    for (int id = 0; id < kSoundIds; ++id) {
        if (sounds_[id].path.empty())
            return id;
    }
    return -1;
}

int MixerSoundManager::CountLoadedSounds()
{
    std::lock_guard<std::mutex> guard(soundsLock_);
    // Counts assigned paths, not samples, so ids still loading and ids loaded without a sound
    // output are included.
    return static_cast<int>(std::count_if(sounds_.begin(), sounds_.end(),
                                          [](const SoundEntry& entry) { return !entry.path.empty(); }));
}

}  // namespace tilvora
