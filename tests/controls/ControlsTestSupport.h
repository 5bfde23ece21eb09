// Controls in a widget manager with a script library, a host whose
// "Highlight" and "Button" sounds are ids 1 and 2, and a fixed-width font.
#pragma once

#include "script/AnimatorTestSupport.h"
#include "render/RenderTestSupport.h"

#include <string>

namespace tilvora::test {

class ControlsHost : public LogHost {
public:
    int SoundId(const std::string& name) override
    {
        if (name == "Highlight")
            return 1;
        if (name == "Button")
            return 2;
        return LogHost::SoundId(name);
    }
};

class ControlsFixture : public ScriptFixture {
public:
    ControlsFixture() { SetScriptHost(&controlsHost); }
    // The base tears the tree down after this fixture's host is gone, and a
    // button that loses the mouse then still plays a state script: hand the
    // scripts back the base's host first.
    ~ControlsFixture() { SetScriptHost(&host); }

    PointerState* Pointer(int atX, int atY)
    {
        PointerState* pointer = manager.GetMousePointer(atX, atY);
        if (pointer)
            manager.MouseMove(pointer, atX, atY);
        return pointer;
    }
    void MoveTo(int atX, int atY)
    {
        if (PointerState* pointer = Pointer(atX, atY))
            manager.MouseMove(pointer, atX, atY);
        else if (PointerState* mouse = manager.FindPointer(0))
            manager.MouseMove(mouse, atX, atY);
    }
    void Press(int atX, int atY, int code = 1)
    {
        if (PointerState* pointer = Pointer(atX, atY))
            manager.MouseDown(pointer, code, atX, atY);
    }
    void Release(int atX, int atY, int code = 1)
    {
        if (PointerState* pointer = manager.GetMousePointer(atX, atY))
            manager.MouseUp(pointer, atX, atY, code);
    }
    void Drag(int atX, int atY)
    {
        if (PointerState* pointer = manager.GetMousePointer(atX, atY))
            manager.MouseDrag(pointer, atX, atY);
    }
    // The log without tick numbers.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log.lines) {
            const std::string event = line.substr(line.find(' ') + 1);
            if (event != "persist")
                out.push_back(event);
        }
        return out;
    }

    ControlsHost controlsHost;
    FixedWidthFont font{10};
};

}  // namespace tilvora::test
