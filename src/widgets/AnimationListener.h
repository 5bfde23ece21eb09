// Told when an animation owned by a widget completes, persists or signals;
// the owner number is that widget's id.
#pragma once

#include <string>

namespace tilvora {

class AnimationListener {
public:
    virtual ~AnimationListener() = default;
    virtual void AnimationComplete(int owner) { (void)owner; }
    virtual void AnimationPersist(int owner) { (void)owner; }
    virtual void AnimationSignal(int owner, const std::string& message) { (void)owner; (void)message; }
};

}  // namespace tilvora
