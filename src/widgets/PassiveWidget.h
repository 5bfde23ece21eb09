// A widget that shows one image (cel 0) at its position; the base of the
// animated objects. Animation notices go on to a parent that listens.
#pragma once

#include "widgets/AnimationListener.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

namespace tilvora {

class Image;

class PassiveWidget : public Widget, public ButtonListener, public AnimationListener {
public:
    PassiveWidget(float atX, float atY, Image* image, bool isMouseVisible);

    void Draw(Graphics& graphics) override;

    void AnimationComplete(int owner) override;
    void AnimationPersist(int owner) override;
    void AnimationSignal(int owner, const std::string& message) override;

    Image* GetImage() const { return image_; }
    // Takes the new image's cel size.
    virtual void SetImage(Image* image);

private:
    AnimationListener* parentListener() const;

    Image* image_ = nullptr;
};

}  // namespace tilvora
