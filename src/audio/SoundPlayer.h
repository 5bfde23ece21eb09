// The game-level sound player: plays that are dropped when repeated too
// quickly, and reference-counted looping sounds with fades. Counted in game
// updates; Update runs once per update, before the widgets.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace tilvora {

class SoundInstance;
class SoundManager;

class SoundPlayer {
public:
    // effectsVolume answers the application's effects volume (0..1), which
    // fading loops are set to times their level.
    SoundPlayer(SoundManager& sounds, std::function<double()> effectsVolume);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Nothing happens when the sound last played no more than minGapFrames
    // updates ago. volumeFactor scales the new instance's volume. Answers
    // whether it played.
    bool Play(int id, int minGapFrames, double volumeFactor);
    // fadeSpeed: level change per update; 0 starts or stops at once.
    void StartLoop(int id, double fadeSpeed);
    void StopLoop(int id, double fadeSpeed);
    // While muted the given loops play at volume 0, else at their level.
    void SetLoopsMuted(bool muted, const std::vector<int>& ids);
    void StopAllLoops();
    void Update();

    // A pre-made instance for the id, played in place of new instances
    // (never auto-released). false when the sound has no instance.
    bool Reserve(int id);

    int LoopReferences(int id) const;  // 0 when the loop is not running
    long Frame() const { return frame_; }

private:
    struct Loop {
        SoundInstance* instance = nullptr;
        float fadeStep = 0.0f;  // per update; > 0 fading in, < 0 fading out
        float level = 1.0f;     // 0..1
        int refCount = 1;
        bool muted = false;
    };

    void applyLoopVolume(Loop& loop, double volume);

    SoundManager& sounds_;
    std::function<double()> effectsVolume_;
    long frame_ = 0;
    std::map<int, long> lastPlayed_;
    std::map<int, Loop> loops_;
    std::array<SoundInstance*, 1024> reserved_ {};
};

}  // namespace tilvora
