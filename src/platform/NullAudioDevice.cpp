// An output without hardware that keeps what it was given.
#include "platform/NullAudioDevice.h"

namespace tilvora {

bool NullAudioDevice::Open(AudioSource& source)
{
    if (!available_)
        return false;
    source_ = &source;
    return true;
}

void NullAudioDevice::Close()
{
    source_ = nullptr;
}

void NullAudioDevice::Render(int frames)
{
    if (!source_ || frames <= 0)
        return;
    std::size_t start = rendered_.size();
    rendered_.resize(start + static_cast<std::size_t>(frames) * kAudioChannels);
    source_->RenderAudio(rendered_.data() + start, frames);
}

}  // namespace tilvora
