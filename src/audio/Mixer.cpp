// The mixer and its two kinds of voices.
#include "audio/Mixer.h"

#include "audio/FrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tilvora {

namespace {

// A music track's decoded frames: room for a block at any rate up to
// several times the output rate.
constexpr int kRingFrames = 8192;

// Clamps after rounding, so a loud sum such as 40000 becomes 32767 instead of wrapping to a
// negative sample.
std::int16_t toSample(float value)
{
    long rounded = std::lrint(value);
    return static_cast<std::int16_t>(std::clamp(rounded, -32768L, 32767L));
}

}  // namespace

Mixer::Mixer() : accum_(static_cast<std::size_t>(kBlockFrames) * kAudioChannels)
{
    // Reserved up front so that typical list growth and the copy in prefetch need no allocation.
    voices_.reserve(64);
    prefetching_.reserve(16);
    prefetchList_.reserve(16);
}

void Mixer::AddVoice(MixerVoice* voice)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Adding a voice twice has no effect; otherwise it would be mixed twice per block.
    if (std::find(voices_.begin(), voices_.end(), voice) != voices_.end())
        return;
    voices_.push_back(voice);
    if (voice->Prefetches())
        prefetching_.push_back(voice);
}

// Once this returns, the mixer no longer uses the voice and its owner may destroy it. The locks
// are taken in the same order as in prefetch, decoding lock first, which rules out a deadlock
// between the two.
void Mixer::RemoveVoice(MixerVoice* voice)
{
    // A voice that decodes may be decoding right now, without lock_.
    std::unique_lock<std::mutex> prefetch(prefetchLock_, std::defer_lock);
    if (voice->Prefetches())
        prefetch.lock();
    std::lock_guard<std::mutex> guard(lock_);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
    prefetching_.erase(std::remove(prefetching_.begin(), prefetching_.end(), voice), prefetching_.end());
}

// Lets streams decode without holding lock_ throughout, so other threads can add voices meanwhile.
// The copied pointers stay valid because RemoveVoice needs prefetchLock_ for such voices. lock_
// must be free when the loop runs, since each voice takes it itself.
void Mixer::prefetch(int frames)
{
    std::lock_guard<std::mutex> prefetch(prefetchLock_);
    {
        std::lock_guard<std::mutex> guard(lock_);
        prefetchList_.assign(prefetching_.begin(), prefetching_.end());
    }
    for (MixerVoice* voice : prefetchList_)
        voice->Prefetch(lock_, frames);
}

// Works in blocks of at most kBlockFrames, the size of the accumulator. For each block the streams
// first decode what they need, then every voice adds its share to the float sums under lock_, and
// the sums are finally converted to 16 bits.
void Mixer::RenderAudio(std::int16_t* out, int frames)
{
    while (frames > 0) {
        int block = std::min(frames, kBlockFrames);
        float* accum = accum_.data();
        std::fill(accum, accum + block * kAudioChannels, 0.0f);
        prefetch(block);
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (MixerVoice* voice : voices_)
                voice->MixInto(accum, block);
        }
        for (int i = 0; i < block * kAudioChannels; ++i)
            out[i] = toSample(accum[i]);
        out += block * kAudioChannels;
        frames -= block;
    }
}

void SampleVoice::MixInto(float* accum, int frames)
{
    if (!playing || !sample)
        return;
    const std::int64_t count = sample->Frames();
    // An empty sample stops here; looping over it would take a remainder by zero below.
    if (count <= 0) {
        playing = false;
        position = 0.0;
        return;
    }
    const std::int16_t* data = sample->samples.data();
    const bool stereo = sample->channels == 2;
    for (int i = 0; i < frames; ++i) {
        std::int64_t index = static_cast<std::int64_t>(position);
        // The last frame blends into frame 0 when looping, otherwise into itself, so nothing past
        // the end is read.
        std::int64_t next = index + 1 < count ? index + 1 : (looping ? 0 : index);
        // At position 2.25, samples 100 and 200 at frames 2 and 3 give 125.
        float fraction = static_cast<float>(position - static_cast<double>(index));
        float left, right;
        if (stereo) {
            float l0 = data[index * 2], l1 = data[next * 2];
            float r0 = data[index * 2 + 1], r1 = data[next * 2 + 1];
            left = l0 + (l1 - l0) * fraction;
            right = r0 + (r1 - r0) * fraction;
        } else {
            float s0 = data[index], s1 = data[next];
            left = right = s0 + (s1 - s0) * fraction;
        }
        accum[i * 2] += left * gainLeft;
        accum[i * 2 + 1] += right * gainRight;

        position += step;
        if (position >= static_cast<double>(count)) {
            if (looping) {
                // Keeps the overshoot so the loop stays in pitch: with 100 frames, 100.5 becomes
                // 0.5.
                position = std::fmod(position, static_cast<double>(count));
            } else {
                playing = false;  // a finished copy is rewound, ready to play again
                position = 0.0;
                return;
            }
        }
    }
}

// The other members are initialised from source_, so it must be declared before them. A source at
// half the output rate gets a step of 0.5.
StreamVoice::StreamVoice(std::unique_ptr<FrameSource> source)
    : source_(std::move(source)),
      channels_(source_->Channels() == 2 ? 2 : 1),
      isModule_(source_->IsModule()),
      orderCount_(source_->OrderCount()),
      step_(static_cast<double>(source_->SampleRate()) / kAudioSampleRate),
      ring_(static_cast<std::size_t>(kRingFrames) * static_cast<std::size_t>(channels_))
{
}

StreamVoice::~StreamVoice() = default;

// Discards the frames decoded ahead. The new generation tells a Prefetch that is decoding right
// now to throw its result away.
void StreamVoice::dropAhead()
{
    readIndex_ = writeIndex_;
    position_ = 0.0;
    sourceEnded_ = false;
    ended_ = false;
    ++generation_;
}

// Only records the seek; the source itself is moved by the next Prefetch. A second seek before
// then replaces the first. Call it with the mixer's lock held, as Prefetch reads these fields
// under it.
void StreamVoice::postSeek(SeekKind kind, std::int64_t target)
{
    requests_.seek = kind;
    requests_.target = target;
    dropAhead();
}

void StreamVoice::Rewind()
{
    postSeek(isModule_ ? SeekKind::order : SeekKind::frame, 0);
}

void StreamVoice::SeekFrame(std::int64_t frame)
{
    postSeek(SeekKind::frame, frame);
}

void StreamVoice::SeekOrder(int order)
{
    // Out-of-range orders are ignored, so a source reporting no orders never seeks this way.
    if (order < 0 || order >= orderCount_)
        return;
    postSeek(SeekKind::order, order);
}

void StreamVoice::SetAmplify(double amplify)
{
    requests_.amplify = amplify;
}

void StreamVoice::Play()
{
    // A track that ran out starts over; one halted midway continues where it was.
    if (ended_)
        Rewind();
    state = State::playing;
}

void StreamVoice::Prefetch(std::mutex& mixerLock, int frames)
{
    Requests requests;
    bool repeat = false;
    std::int64_t writeAt = 0;
    int missing = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(mixerLock);
        if (state != State::playing)
            return;  // requests wait for the track to play
        requests = requests_;
        // Cleared while still locked, so each request is carried out once and later ones wait for
        // the next block.
        requests_ = Requests{};
        repeat = looping;
        // Decode what the next block reads and no more, so that a change of
        // amplification is heard as soon as before.
        const std::int64_t buffered = writeIndex_ - readIndex_;
        // Position 0.5, 512 frames and a step of 0.5 give 257 + 2 = 259 frames. The spare ones
        // cover the neighbour needed for interpolation. The clamp below keeps unread frames from
        // being overwritten.
        const auto wanted = static_cast<std::int64_t>(std::ceil(position_ + frames * step_)) + 2;
        if (!sourceEnded_)
            missing = static_cast<int>(std::clamp<std::int64_t>(wanted - buffered, 0, kRingFrames - buffered));
        writeAt = writeIndex_;
        generation = generation_;
    }
    // Done even when nothing is missing, so a new amplification still reaches the source.
    carryOut(requests, repeat);
    if (missing == 0)
        return;
    bool sourceEnded = false;
    // Runs without the mixer's lock: the slots written lie past writeIndex_, where MixInto does
    // not read until the index is advanced below.
    int got = decodeInto(writeAt, missing, repeat, sourceEnded);
    std::lock_guard<std::mutex> guard(mixerLock);
    if (generation != generation_)
        return;  // a newer request dropped what was decoded here
    writeIndex_ += got;
    sourceEnded_ = sourceEnded;
}

void StreamVoice::carryOut(const Requests& requests, bool repeat)
{
    if (requests.seek == SeekKind::frame)
        source_->SeekFrame(requests.target);
    else if (requests.seek == SeekKind::order)
        source_->SeekOrder(static_cast<int>(requests.target));
    if (requests.amplify)
        source_->SetAmplify(*requests.amplify);
    // The source hears of the repeat flag only when it differs from the one last applied.
    if (repeatApplied_ != (repeat ? 1 : 0)) {
        source_->SetRepeat(repeat);
        repeatApplied_ = repeat ? 1 : 0;
    }
}

int StreamVoice::decodeInto(std::int64_t writeIndex, int frames, bool repeat, bool& sourceEnded)
{
    int got = 0;
    bool rewound = false;
    while (got < frames) {
        const std::int64_t slot = (writeIndex + got) % kRingFrames;
        // Stops at the ring's end: 5 frames from index 8190 are read as 2 at slot 8190, then 3 at
        // slot 0.
        const int run = static_cast<int>(std::min<std::int64_t>(frames - got, kRingFrames - slot));
        const int read = source_->Read(ring_.data() + slot * channels_, run);
        if (read > 0) {
            got += read;
            rewound = false;
            continue;
        }
        // A module repeats by itself; a stream is rewound, once per empty read.
        if (!repeat || isModule_ || rewound || !source_->SeekFrame(0)) {
            sourceEnded = true;
            break;
        }
        // Cleared by the next successful read; a source still empty right after a rewind ends the
        // loop instead of spinning forever.
        rewound = true;
    }
    return got;
}

// Indices only grow; the remainder maps them to a slot in the ring.
const std::int16_t* StreamVoice::frameAt(std::int64_t index) const
{
    return ring_.data() + (index % kRingFrames) * channels_;
}

void StreamVoice::MixInto(float* accum, int frames)
{
    if (state != State::playing)
        return;
    const std::int64_t buffered = writeIndex_ - readIndex_;
    for (int i = 0; i < frames; ++i) {
        const auto index = static_cast<std::int64_t>(position_);
        // Interpolation needs the following frame too, so the last buffered frame is used alone
        // only once the source has ended.
        if (index + 1 >= buffered) {
            if (!sourceEnded_)
                break;  // not decoded yet (the track started after this block's prefetch)
            if (index >= buffered) {
                // ended_ makes the next Play rewind.
                state = State::stopped;
                ended_ = true;
                readIndex_ = writeIndex_;
                position_ = 0.0;
                return;
            }
        }
        const std::int16_t* current = frameAt(readIndex_ + index);
        const std::int16_t* next = frameAt(readIndex_ + (index + 1 < buffered ? index + 1 : index));
        const float fraction = static_cast<float>(position_ - static_cast<double>(index));
        float left, right;
        if (channels_ == 2) {
            left = current[0] + (next[0] - current[0]) * fraction;
            right = current[1] + (next[1] - current[1]) * fraction;
        } else {
            left = right = current[0] + (next[0] - current[0]) * fraction;
        }
        accum[i * 2] += left * gain;
        accum[i * 2 + 1] += right * gain;
        position_ += step_;
    }
    // Frames behind the position are done with; the current one stays for
    // the interpolation across blocks.
    const std::int64_t passed = std::min(static_cast<std::int64_t>(position_), buffered);
    readIndex_ += passed;
    position_ -= static_cast<double>(passed);
}

}  // namespace tilvora
