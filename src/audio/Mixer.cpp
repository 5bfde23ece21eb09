// The mixer and its two kinds of voices.
#include "audio/Mixer.h"

#include "audio/FrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tilvora {

namespace {

constexpr int kStreamBufferFrames = 1024;

std::int16_t toSample(float value)
{
    long rounded = std::lrint(value);
    return static_cast<std::int16_t>(std::clamp(rounded, -32768L, 32767L));
}

}  // namespace

Mixer::Mixer() : accum_(static_cast<std::size_t>(kBlockFrames) * kAudioChannels)
{
    voices_.reserve(64);
}

void Mixer::AddVoice(MixerVoice* voice)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end())
        voices_.push_back(voice);
}

void Mixer::RemoveVoice(MixerVoice* voice)
{
    std::lock_guard<std::mutex> guard(lock_);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::RenderAudio(std::int16_t* out, int frames)
{
    while (frames > 0) {
        int block = std::min(frames, kBlockFrames);
        float* accum = accum_.data();
        std::fill(accum, accum + block * kAudioChannels, 0.0f);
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
    if (count <= 0) {
        playing = false;
        position = 0.0;
        return;
    }
    const std::int16_t* data = sample->samples.data();
    const bool stereo = sample->channels == 2;
    for (int i = 0; i < frames; ++i) {
        std::int64_t index = static_cast<std::int64_t>(position);
        std::int64_t next = index + 1 < count ? index + 1 : (looping ? 0 : index);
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
                position = std::fmod(position, static_cast<double>(count));
            } else {
                playing = false;  // a finished copy is rewound, ready to play again
                position = 0.0;
                return;
            }
        }
    }
}

StreamVoice::StreamVoice(std::unique_ptr<FrameSource> source)
    : source_(std::move(source)),
      channels_(source_->Channels() == 2 ? 2 : 1),
      step_(static_cast<double>(source_->SampleRate()) / kAudioSampleRate),
      buffer_(static_cast<std::size_t>(kStreamBufferFrames + 1) * 2)
{
}

StreamVoice::~StreamVoice() = default;

void StreamVoice::dropBuffer()
{
    bufferFrames_ = 0;
    position_ = 0.0;
}

void StreamVoice::Rewind()
{
    if (source_->IsModule())
        source_->SeekOrder(0);
    else
        source_->SeekFrame(0);
    dropBuffer();
    ended_ = false;
}

void StreamVoice::SeekFrame(std::int64_t frame)
{
    source_->SeekFrame(frame);
    dropBuffer();
    ended_ = false;
}

void StreamVoice::SeekOrder(int order)
{
    if (!source_->SeekOrder(order))
        return;  // an order the module does not have changes nothing
    dropBuffer();
    ended_ = false;
}

void StreamVoice::Play()
{
    if (ended_)
        Rewind();
    source_->SetRepeat(looping);
    state = State::playing;
}

bool StreamVoice::refill()
{
    int index = static_cast<int>(position_);
    int kept = 0;
    if (index < bufferFrames_) {  // keep the current frame to interpolate across blocks
        std::memmove(buffer_.data(), buffer_.data() + index * channels_,
                     static_cast<std::size_t>(channels_) * sizeof(std::int16_t));
        kept = 1;
        position_ -= index;
    } else {
        position_ -= bufferFrames_;
    }
    int got = 0;
    bool rewound = false;
    while (kept + got < kStreamBufferFrames + 1) {
        int read = source_->Read(buffer_.data() + (kept + got) * channels_, kStreamBufferFrames + 1 - kept - got);
        if (read > 0) {
            got += read;
            rewound = false;
            continue;
        }
        // A module repeats by itself; a stream is rewound, once per empty read.
        if (!looping || source_->IsModule() || rewound || !source_->SeekFrame(0))
            break;
        rewound = true;
    }
    bufferFrames_ = kept + got;
    return got > 0;
}

void StreamVoice::MixInto(float* accum, int frames)
{
    if (state != State::playing)
        return;
    for (int i = 0; i < frames; ++i) {
        int index = static_cast<int>(position_);
        if (index + 1 >= bufferFrames_) {
            refill();
            index = static_cast<int>(position_);
            if (index >= bufferFrames_) {
                state = State::stopped;
                ended_ = true;
                dropBuffer();
                return;
            }
        }
        int next = index + 1 < bufferFrames_ ? index + 1 : index;
        float fraction = static_cast<float>(position_ - index);
        float left, right;
        if (channels_ == 2) {
            float l0 = buffer_[index * 2], l1 = buffer_[next * 2];
            float r0 = buffer_[index * 2 + 1], r1 = buffer_[next * 2 + 1];
            left = l0 + (l1 - l0) * fraction;
            right = r0 + (r1 - r0) * fraction;
        } else {
            float s0 = buffer_[index], s1 = buffer_[next];
            left = right = s0 + (s1 - s0) * fraction;
        }
        accum[i * 2] += left * gain;
        accum[i * 2 + 1] += right * gain;
        position_ += step_;
    }
}

}  // namespace tilvora
