// The SDL window system: a real window and the translation of SDL events
// into the engine's window messages (events pushed into SDL's own queue).
#include "platform/WindowSystem.h"

#include "platform/GpuDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tilvora {
namespace {

// Opens a real window, pushes hand-made SDL events and checks the window messages that PollEvent
// returns for them. SetUp starts the system, creates a 320 x 200 window and discards the events
// caused by opening it, so that the counts in the tests cover only what they pushed. SDL_PushEvent
// copies an event into SDL's queue, and Drain then polls until nothing is left. One SDL event can
// become several messages, as the text input case shows.
class SDLWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a DISPLAY variable, SDL is pointed at its offscreen driver. This has to happen
        // before Start, and the final 0 keeps a driver already chosen in the environment.
        if (!std::getenv("DISPLAY"))
            ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        windows_ = NewSDLWindowSystem();
        ASSERT_TRUE(windows_->Start()) << windows_->LastError();
        WindowOptions options;
        options.title = "Window system test";
        options.x = 10;
        options.y = 10;
        options.width = 320;
        options.height = 200;
        ASSERT_TRUE(windows_->CreateMainWindow(options)) << windows_->LastError();
        WindowEvent ignored;
        while (windows_->PollEvent(ignored)) {
        }
    }

    std::vector<WindowEvent> Drain()
    {
        std::vector<WindowEvent> events;
        WindowEvent event;
        while (windows_->PollEvent(event))
            events.push_back(event);
        return events;
    }

    static SDL_Event Key(Uint32 type, SDL_Keycode key, Uint16 mod)
    {
        // The braces zero the whole union, so fields not set here, such as the window id and the
        // repeat flag, are 0 and not leftover memory.
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        return event;
    }

    std::unique_ptr<WindowSystem> windows_;
};

TEST_F(SDLWindowSystemTest, givesAGpuDeviceThatDrawsIntoTheWindow)
{
    int width = 0, height = 0;
    windows_->GetDrawableSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    std::unique_ptr<GpuDevice> gpu = windows_->CreateGpuDevice();
    ASSERT_TRUE(gpu) << windows_->LastError();
    EXPECT_GE(gpu->Limits().maxTextureWidth, 2048);
    // The window's back buffer is target 0: clear it and read it back.
    gpu->BindTarget(0, width, height);
    gpu->Clear(0, 0, width, height);
    // The pixels start out white, so a read that wrote nothing would fail the check for black
    // below.
    std::vector<std::uint32_t> pixels(4, 0xFFFFFFFF);
    ASSERT_TRUE(gpu->ReadPixels(0, 0, 2, 2, pixels.data()));
    // The mask drops the alpha byte, so only the colour channels have to be zero.
    EXPECT_EQ(pixels[0] & 0x00FFFFFF, 0u);
    gpu->Present();
    EXPECT_EQ(gpu->TakeError(), "");
    // The device draws into the window, so it is released before the window is destroyed. After
    // that, asking for a device yields null.
    gpu.reset();
    windows_->DestroyMainWindow();
    EXPECT_FALSE(windows_->CreateGpuDevice());
}

TEST_F(SDLWindowSystemTest, keysBecomeVirtualKeysAndAltMakesThemSystemKeys)
{
    // The params are Windows virtual-key codes: letters use their capital's ASCII value, so SDLK_a
    // becomes 'A', and function keys count up from F1 = 112, which makes F10 121. F10 arrives as a
    // system key even without Alt. Left and right Shift or Ctrl are not told apart: the left Shift
    // gives the general code 16 and the right Ctrl 17.
    const struct {
        SDL_Event event;
        WindowMessage message;
        int param;
    } cases[] = {
        {Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), WindowMessage::SysKeyDown, 13},
        {Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE), WindowMessage::KeyDown, 13},
        {Key(SDL_KEYUP, SDLK_a, KMOD_NONE), WindowMessage::KeyUp, 'A'},
        {Key(SDL_KEYDOWN, SDLK_7, KMOD_NONE), WindowMessage::KeyDown, '7'},
        {Key(SDL_KEYDOWN, SDLK_F10, KMOD_NONE), WindowMessage::SysKeyDown, 121},
        {Key(SDL_KEYDOWN, SDLK_F1, KMOD_NONE), WindowMessage::KeyDown, 112},
        {Key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), WindowMessage::KeyDown, 16},
        {Key(SDL_KEYDOWN, SDLK_RCTRL, KMOD_RCTRL), WindowMessage::KeyDown, 17},
        {Key(SDL_KEYDOWN, SDLK_TAB, KMOD_NONE), WindowMessage::KeyDown, 9},
        {Key(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE), WindowMessage::KeyDown, 32},
    };
    for (const auto& c : cases) {
        // SDL_PushEvent takes a pointer to a non-const event, so the const table entry is copied
        // first.
        SDL_Event event = c.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        // The queue is emptied after each push, which ties the single expected message to this one
        // key.
        std::vector<WindowEvent> events = Drain();
        ASSERT_EQ(events.size(), 1u) << c.param;
        EXPECT_EQ(events[0].message, c.message) << c.param;
        EXPECT_EQ(events[0].param, c.param);
    }
}

TEST_F(SDLWindowSystemTest, mouseTextAndWindowEvents)
{
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    // Two clicks turn the press into a double-click message. The release below is copied with the
    // same count but still arrives as a plain button-up.
    press.button.clicks = 2;
    press.button.x = 12;
    press.button.y = 34;
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.button = SDL_BUTTON_RIGHT;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // "a", U+00E9, the euro sign (no 8-bit form: dropped) and a right single
    // quotation mark (folded to the apostrophe)
    std::snprintf(text.text.text, sizeof text.text.text, "a\xC3\xA9\xE2\x82\xAC\xE2\x80\x99");
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event minimised = close;
    minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_Event focus = close;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // The queue keeps the order of pushing, and the indexes below rely on it.
    for (SDL_Event* event : {&press, &release, &text, &minimised, &focus, &close})
        ASSERT_EQ(SDL_PushEvent(event), 1);

    std::vector<WindowEvent> events = Drain();
    // Press and release give one message each, the four characters of the text give three because
    // the euro sign is dropped, and the three window events give one each: 2 + 3 + 3 = 8.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].message, WindowMessage::LButtonDblClk);
    EXPECT_EQ(events[0].x, 12);
    EXPECT_EQ(events[0].y, 34);
    EXPECT_EQ(events[1].message, WindowMessage::RButtonUp);
    EXPECT_EQ(events[2].message, WindowMessage::Char);
    EXPECT_EQ(events[2].param, 'a');
    EXPECT_EQ(events[3].message, WindowMessage::Char);
    EXPECT_EQ(events[3].param, 0xE9);
    EXPECT_EQ(events[4].message, WindowMessage::Char);
    EXPECT_EQ(events[4].param, '\'');
    EXPECT_EQ(events[5].message, WindowMessage::Size);
    // A param of 1 marks the size message as a minimise, as SIZE_MINIMIZED does in Windows.
    EXPECT_EQ(events[5].param, 1);
    EXPECT_EQ(events[6].message, WindowMessage::ActivateApp);
    EXPECT_EQ(events[6].param, 0);
    EXPECT_EQ(events[7].message, WindowMessage::Close);
}

}  // namespace
}  // namespace tilvora
