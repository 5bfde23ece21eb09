// The commands that make script objects (buttons, labels, rectangles, text,
// counters, overlays) and the commands aimed at one named object (setting and
// reading its properties, reparenting it, changing its image, its widget
// order, running scripts inside it).
#pragma once

#include "script/Animator.h"

#include <string_view>

namespace tilvora {

class ImageSurface;

// The picture of the text box form of `add` (the command's text inside its
// frame of eight pieces), a new render-target image for the caller to own.
// The box keeps at least roomBelow pixels free under the text.
ImageSurface* MakeTextBoxPicture(Animator& animator, const ScriptCommand& command, int roomBelow);

class ObjectCommands {
public:
    using Flow = Animator::Flow;
    // object: the object named by `id`; nullptr for a creation command and
    // for the form without `id` (which acts on the layer where it has one).
    using Handler = Flow (*)(Animator&, const ScriptCommand&, Widget* object);
    struct Entry {
        Handler run;
        bool createsObject;  // `id` names the object it makes
    };
    static const Entry* Find(std::string_view name);

private:
    struct Impl;
};

}  // namespace tilvora
