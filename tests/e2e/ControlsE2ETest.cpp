// The standard controls in the game's window under real X input: a dialog
// from a small animation library of the test's own data folder (its button
// made by the script's add-button) holding a check box, a slider and an edit
// field, driven by xdotool on a private Xvfb server. The dialog records what
// its listeners hear; the test checks the button's action, the check box's
// states, both slider notices with their values, the characters let in or
// refused and the final text, and the screen as drawn.
#include "GameWindowTest.h"

#include "controls/Checkbox.h"
#include "controls/ControlListeners.h"
#include "controls/EditWidget.h"
#include "controls/Slider.h"
#include "render/Assets.h"
#include "render/ImageFile.h"
#include "script/AnimationLibrary.h"
#include "script/DialogMenu.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tilvora::test {
namespace {

// Colours of the test's pictures (opaque ARGB).
constexpr std::uint32_t kPanel = 0xff304050u;
constexpr std::uint32_t kButton = 0xff2080c0u;
constexpr std::uint32_t kUnchecked = 0xffc0c0c0u;
constexpr std::uint32_t kUncheckedOver = 0xffe0e0e0u;
constexpr std::uint32_t kChecked = 0xff20a020u;
constexpr std::uint32_t kCheckedOver = 0xff40c040u;
constexpr std::uint32_t kTrack = 0xff606060u;
constexpr std::uint32_t kThumb = 0xffe0a020u;

// Where the controls sit in the dialog (600 x 400, centred on the screen).
constexpr int kSliderX = 40;
constexpr int kSliderY = 160;
constexpr int kSliderWidth = 300;
constexpr int kThumbWidth = 20;

// The dialog of the test's library, with the controls its screen would add,
// writing down every notice of theirs and every action of its script.
class ControlsDialog : public DialogMenu, public CheckboxListener, public SliderListener, public EditListener {
public:
    explicit ControlsDialog(std::vector<std::string>& log) : DialogMenu(nullptr), log_(log)
    {
        checkbox = new Checkbox(tilvora::GetImage("box_off"), tilvora::GetImage("box_off_over"), tilvora::GetImage("box_on"),
                                tilvora::GetImage("box_on_over"), this);
        checkbox->Move(40, 100);
        AddWidget(checkbox);
        slider = new Slider(tilvora::GetImage("track"), tilvora::GetImage("thumb"), this);
        slider->Resize(kSliderX, kSliderY, kSliderWidth, 30);
        AddWidget(slider);
        edit = new EditWidget(this);
        edit->ResizeField(40, 240, 300, 30);
        edit->maxLength = 12;
        AddWidget(edit);
        PlayAnimation("controls_dialog");
    }

    void DoAction(const std::string& action, const std::string& parameter, int object) override
    {
        log_.push_back("action " + action + " " + parameter);
        DialogMenu::DoAction(action, parameter, object);
    }
    void CheckboxChecked(int, bool checked) override { log_.push_back(checked ? "checked 1" : "checked 0"); }
    void SliderValueChanged(int, double value) override { log_.push_back("changed " + rounded(value)); }
    void SliderValueFinal(int, double value) override { log_.push_back("final " + rounded(value)); }
    bool AllowCharacter(int, char character) override
    {
        if (character != '#')
            return true;
        log_.push_back("refused #");
        return false;
    }
    bool TextChanged(int, const std::string& text) override
    {
        log_.push_back("text " + text);
        return true;
    }
    void EditEntered(int, const std::string& text) override { log_.push_back("entered " + text); }

    Checkbox* checkbox = nullptr;
    Slider* slider = nullptr;
    EditWidget* edit = nullptr;

private:
    static std::string rounded(double value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", value);
        return text;
    }
    std::vector<std::string>& log_;
};

class ControlsE2E : public GameWindowTest {
protected:
    void TearDown() override
    {
        GameWindowTest::TearDown();
        ClearAnimations();
    }

    // The game's folder: the test's pictures, their catalogue and the library.
    void WriteGameFolder()
    {
        const std::string game = temp_ + "/game";
        std::filesystem::create_directories(game + "/properties");
        std::filesystem::create_directories(game + "/images");
        const struct {
            const char* name;
            int width, height;
            std::uint32_t colour;
        } pictures[] = {
            {"Dialog", 600, 400, kPanel},         {"ok_button", 120, 40, kButton},
            {"box_off", 24, 24, kUnchecked},      {"box_off_over", 24, 24, kUncheckedOver},
            {"box_on", 24, 24, kChecked},         {"box_on_over", 24, 24, kCheckedOver},
            {"track", kSliderWidth, 10, kTrack},  {"thumb", kThumbWidth, 30, kThumb},
        };
        std::string catalogue = "<assets><game>";
        for (const auto& picture : pictures) {
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(picture.width * picture.height), picture.colour);
            ASSERT_TRUE(WritePngFile(game + "/images/" + picture.name + ".png", pixels.data(), picture.width,
                                     picture.height));
            catalogue += std::string("<image path=\"images\" name=\"") + picture.name + "\"/>";
        }
        std::ofstream(game + "/properties/assets.xml") << catalogue << "</game></assets>\n";
        std::ofstream(game + "/properties/animations.xml") << R"(<animations>
  <animation name="controls_dialog">
    <add-button id="ok" type="ok_button" text="OK" lookup="false" x="40" y="30" action="pressed" parameter="ok"/>
    <persist/>
  </animation>
</animations>
)";
    }

    // The game in a window with only the test's data: its catalogue and
    // library read as the loading thread would, then the dialog shown.
    void StartWithDialog()
    {
        WriteGameFolder();
        WriteSettings(R"(windowed="1" music="0" sfx="0" voice="0" preferred-x="-1" preferred-y="-1")");
        StartApp(InstallGame(false), [](MyGameApp& app) {
            app.startLoadingThread = false;
            app.showOpeningScreens = false;
        });
        ASSERT_NE(app_, nullptr);
        {
            Assets game(false);
            AnimationStats library;
            library.LoadAnimations();
        }
        ASSERT_TRUE(HasAnimation("controls_dialog"));
        ASSERT_NE(tilvora::GetImage("thumb"), nullptr);
        dialog_ = new ControlsDialog(log_);
        ASSERT_TRUE(app_->AddMenu(dialog_));
        ASSERT_TRUE(Pump([this] { return dialog_->FindObjectByName("ok") != nullptr; }, 3000));
        Wait(300);
    }

    // The pointer to a point of a widget, in the widget's own coordinates.
    void MoveOnto(const Widget& widget, float localX, float localY)
    {
        const WidgetRect at = widget.LocalToScreen(localX, localY);
        MoveTo(at.x, at.y);
    }

    // The screen as drawn, kept in the test's output folder, read back.
    std::unique_ptr<ImageData> Picture(const std::string& name)
    {
        Shot(name);
        return LoadImage(shots_ + "/" + name + ".png", false);
    }

    ControlsDialog* dialog_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(ControlsE2E, aDialogsButtonCheckBoxSliderAndEditFieldAnswerTheMouseAndTheKeyboard)
{
    StartWithDialog();
    Widget* button = dialog_->FindObjectByName("ok");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->GetWidth(), 120);

    ClickWidget(*button);
    EXPECT_EQ(log_, (std::vector<std::string>{"action pressed ok"}));

    log_.clear();
    ClickWidget(*dialog_->checkbox);
    EXPECT_TRUE(dialog_->checkbox->IsChecked());
    ClickWidget(*dialog_->checkbox);
    EXPECT_FALSE(dialog_->checkbox->IsChecked());
    EXPECT_EQ(log_, (std::vector<std::string>{"checked 1", "checked 0"}));

    // The thumb (at 0) dragged 140 pixels right: half of the 280 it can travel.
    log_.clear();
    Slider& slider = *dialog_->slider;
    MoveOnto(slider, kThumbWidth / 2.0f, 15);
    Xdo({"mousedown", "1"});
    MoveOnto(slider, kThumbWidth / 2.0f + 70, 15);
    MoveOnto(slider, kThumbWidth / 2.0f + 140, 15);
    Xdo({"mouseup", "1"});
    EXPECT_NEAR(slider.GetValue(), 0.5, 0.01);
    ASSERT_GE(log_.size(), 3u);
    EXPECT_EQ(log_.front().rfind("changed ", 0), 0u) << log_.front();
    EXPECT_EQ(log_[log_.size() - 2], "changed 0.50");
    EXPECT_EQ(log_.back(), "final 0.50");
    for (std::size_t i = 0; i + 1 < log_.size(); ++i)
        EXPECT_EQ(log_[i].rfind("changed ", 0), 0u) << "only the release settles the value: " << log_[i];

    // A click on the track at three quarters jumps there: changed, then final.
    log_.clear();
    MoveOnto(slider, kSliderWidth * 0.75f, 15);
    Xdo({"click", "1"});
    EXPECT_EQ(log_, (std::vector<std::string>{"changed 0.75", "final 0.75"}));
    EXPECT_FALSE(slider.IsDragging());

    // Typing into the field: '#' is refused, Backspace takes the last letter
    // back, Enter hands the text over.
    log_.clear();
    ClickWidget(*dialog_->edit);
    ASSERT_EQ(app_->GetWidgetManager()->GetFocusWidget(), dialog_->edit);
    Xdo({"type", "--delay", "60", "ab#c"});
    Xdo({"key", "BackSpace"});
    Xdo({"type", "--delay", "60", "d"});
    Xdo({"key", "Return"});
    EXPECT_EQ(dialog_->edit->GetText(), "abd");
    EXPECT_EQ(log_, (std::vector<std::string>{"text a", "text ab", "refused #", "text abc", "text ab", "text abd",
                                              "entered abd"}));

    // The screen shows it all: the panel, the button, the box unchecked
    // (the pointer is on the field), the thumb at three quarters.
    std::unique_ptr<ImageData> screen = Picture("controls");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->width, 1024);
    const auto pixel = [&](const Widget& widget, float localX, float localY) {
        const WidgetRect at = widget.LocalToScreen(localX, localY);
        return screen->pixels.at(static_cast<std::size_t>(at.y) * 1024 + static_cast<std::size_t>(at.x)) |
               0xff000000u;
    };
    EXPECT_EQ(pixel(*dialog_, 500, 20), kPanel);
    EXPECT_EQ(pixel(*button, 3, 3), kButton);
    EXPECT_EQ(pixel(*dialog_->checkbox, 12, 12), kUnchecked);
    const float thumbLeft = 0.75f * (kSliderWidth - kThumbWidth);
    EXPECT_EQ(pixel(slider, thumbLeft + kThumbWidth / 2.0f, 2), kThumb);
    EXPECT_EQ(pixel(slider, 20, 15), kTrack);
}

}  // namespace
}  // namespace tilvora::test
