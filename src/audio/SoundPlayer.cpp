// The game-level sound player.
#include "audio/SoundPlayer.h"

#include "audio/SoundManager.h"

namespace tilvora {

namespace {
constexpr float kLevelEpsilon = 1e-6f;  // fades count in float steps such as 0.01
}

SoundPlayer::SoundPlayer(SoundManager& sounds, std::function<double()> effectsVolume)
    : sounds_(sounds), effectsVolume_(std::move(effectsVolume))
{
}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::Play(int id, int minGapFrames, double volumeFactor)
{
    auto last = lastPlayed_.find(id);
    if (last != lastPlayed_.end() && frame_ - last->second <= minGapFrames)
        return false;
    const bool reserved = id >= 0 && id < static_cast<int>(reserved_.size()) && reserved_[id];
    SoundInstance* instance = reserved ? reserved_[id] : sounds_.NewInstance(id);
    if (!instance)
        return false;
    // A new instance starts at volume 1; a reserved one keeps its volume
    // between plays, so it is set rather than scaled again.
    instance->SetVolume(reserved ? volumeFactor : instance->GetVolume() * volumeFactor);
    instance->Play(false, !reserved);
    lastPlayed_[id] = frame_;
    return true;
}

void SoundPlayer::applyLoopVolume(Loop& loop, double volume)
{
    loop.instance->SetVolume(loop.muted ? 0.0 : volume);
}

void SoundPlayer::StartLoop(int id, double fadeSpeed)
{
    auto existing = loops_.find(id);
    if (existing != loops_.end()) {
        Loop& loop = existing->second;
        ++loop.refCount;
        if (loop.fadeStep < 0.0f) {  // it was fading away: bring it back
            loop.fadeStep = fadeSpeed > 0.0 ? static_cast<float>(fadeSpeed) : 0.0f;
            if (fadeSpeed <= 0.0) {
                loop.level = 1.0f;
                applyLoopVolume(loop, loop.level);
            }
        }
        return;
    }
    SoundInstance* instance = sounds_.NewInstance(id);
    if (!instance)
        return;
    Loop loop;
    loop.instance = instance;
    if (fadeSpeed > 0.0) {
        loop.level = 0.0f;
        loop.fadeStep = static_cast<float>(fadeSpeed);
        instance->SetVolume(0.0);
    }
    instance->Play(true, false);
    loops_[id] = loop;
}

void SoundPlayer::StopLoop(int id, double fadeSpeed)
{
    auto found = loops_.find(id);
    if (found == loops_.end())
        return;
    Loop& loop = found->second;
    // A stop beyond the starts stays at 0: a count below 0 would let a later
    // start revive the loop with no reference, and no stop could end it.
    if (loop.refCount > 0)
        --loop.refCount;
    if (loop.refCount > 0)
        return;
    if (fadeSpeed > 0.0) {
        loop.fadeStep = -static_cast<float>(fadeSpeed);
        return;
    }
    loop.instance->Release();
    loops_.erase(found);
}

void SoundPlayer::SetLoopsMuted(bool muted, const std::vector<int>& ids)
{
    for (int id : ids) {
        auto found = loops_.find(id);
        if (found == loops_.end())
            continue;
        found->second.muted = muted;
        applyLoopVolume(found->second, found->second.level);
    }
}

void SoundPlayer::StopAllLoops()
{
    for (auto& entry : loops_)
        entry.second.instance->Release();
    loops_.clear();
}

void SoundPlayer::Update()
{
    ++frame_;
    for (auto it = loops_.begin(); it != loops_.end(); ++it) {
        Loop& loop = it->second;
        if (loop.fadeStep == 0.0f)
            continue;
        loop.level += loop.fadeStep;
        if (loop.level >= 1.0f - kLevelEpsilon) {
            loop.level = 1.0f;
            loop.fadeStep = 0.0f;
            applyLoopVolume(loop, effectsVolume_());  // else it would stay one step short
        } else if (loop.level <= kLevelEpsilon) {
            loop.instance->Release();
            loops_.erase(it);
            return;  // the other loops go on at the next update
        } else {
            applyLoopVolume(loop, effectsVolume_() * loop.level);
        }
    }
}

bool SoundPlayer::Reserve(int id)
{
    if (id < 0 || id >= static_cast<int>(reserved_.size()))
        return false;
    if (!reserved_[id])
        reserved_[id] = sounds_.NewInstance(id);
    return reserved_[id] != nullptr;
}

int SoundPlayer::LoopReferences(int id) const
{
    auto found = loops_.find(id);
    return found == loops_.end() ? 0 : found->second.refCount;
}

}  // namespace tilvora
