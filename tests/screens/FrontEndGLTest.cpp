// The front end's code-built screens with the shipped data on a real OpenGL
// context: what the code places (sliders, check boxes with their labels,
// buttons, name slots, the name field) stays inside its dialog or the
// screen without overlapping, and a picture of every front-end screen after
// its script has settled is written to the build folder
// ("screenshots/front/NAME.png", or TILVORA_SCREENSHOT_DIR when set) for
// people to look at.
#include "ShippedScreenTest.h"

#include "controls/Checkbox.h"
#include "controls/EditWidget.h"
#include "controls/Slider.h"
#include "files/Localization.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/Font.h"
#include "render/Fonts.h"
#include "screens/ConfirmMenus.h"
#include "screens/EnterNameMenu.h"
#include "screens/InfoMenus.h"
#include "screens/MainMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/PlayerSelectMenu.h"
#include "screens/ScreenFlow.h"
#include "screens/StoryMenus.h"
#include "screens/TextboxPopup.h"
#include "script/OptionsHost.h"
#include "script/ScriptAudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {
namespace {

using test::Apart;
using test::Box;
using test::BoxOf;
using test::Within;

class ProfilesFlow : public ScreenFlow {
public:
    ProfileManager* Profiles() override { return profiles; }
    void SaveProfiles() override {}
    ProfileManager* profiles = nullptr;
};

class FrontEndDrawTest : public test::ShippedScreenTest {
protected:
    void SetUp() override
    {
        Start(false, "front");
        if (HasFatalFailure())
            return;
        host.playerName = "Ann Lee";
        GameCatalogue() = PuzzleCatalogue();
        profiles = std::make_unique<ProfileManager>(GameCatalogue(), cache.string(), nullptr, "");
        profiles->CreateProfile("Bob");
        profiles->CreateProfile("Ann Lee");
        flow.profiles = profiles.get();
        SetScreenFlow(&flow);
        options.version = "v1.1";
        SetOptionsHost(&options);
    }
    void TearDown() override
    {
        Clear();
        profiles.reset();
        SetScreenFlow(nullptr);
        SetOptionsHost(nullptr);
        ShippedScreenTest::TearDown();
    }

    // Shows the screen, lets its scripts run for seconds and writes its picture.
    template <typename T>
    T* Shoot(const std::string& name, T* menu, int updates = 400, const std::function<void()>& before = {})
    {
        return ShippedScreenTest::Shoot(name, menu, updates, before);
    }

    ProfilesFlow flow;
    OptionsHost options;
    std::unique_ptr<ProfileManager> profiles;
};

TEST_F(FrontEndDrawTest, TheOptionsDialogKeepsItsRowsApartAndInside)
{
    for (const char* origin : {"main-menu", "playing"}) {
        OptionsMenu* dialog = Shoot(std::string("options_") + origin, new OptionsMenu(origin, 0, 1));
        ASSERT_NE(GetImage("Dialog"), nullptr);
        const float width = static_cast<float>(dialog->GetWidth());
        const float height = static_cast<float>(dialog->GetHeight());
        Font* labels = GetFont("menu");
        ASSERT_NE(labels, nullptr);
        std::vector<Box> boxes;
        const std::pair<Checkbox*, const char*> rows[] = {
            {dialog->FullScreenBox(), "full_screen"},   {dialog->StretchBox(), "stretch_screen"},
            {dialog->CursorsBox(), "custom_cursors"},   {dialog->TipsBox(), "disable_tips"},
            {dialog->ToggleModeBox(), "toggle_mode"},   {dialog->NumbersBox(), "toggle_numbers"}};
        for (const auto& [box, key] : rows) {
            boxes.push_back(BoxOf(key, *box));
            const float left = box->GetX() + static_cast<float>(box->GetWidth() + 5);
            const float baseline = box->GetY() + 22;
            boxes.push_back({std::string(key) + " label", left, baseline - labels->GetAscent(),
                             left + labels->StringWidth(GetText(key)), baseline + labels->GetDescent()});
        }
        for (Slider* slider : {dialog->MusicSlider(), dialog->SoundSlider()}) {
            boxes.push_back(BoxOf("slider", *slider));
            Image* icon = GetImage("IconMusicVolume");
            ASSERT_NE(icon, nullptr);
            boxes.push_back({"slider icon", slider->GetX() - 50, slider->GetY() - 6,
                             slider->GetX() - 50 + static_cast<float>(icon->GetWidth()),
                             slider->GetY() - 6 + static_cast<float>(icon->GetHeight())});
        }
        for (ButtonWidget* button : {dialog->CloseButton(), dialog->MenuButton()})
            if (button)
                boxes.push_back(BoxOf(button->GetCaption(), *button));
        for (const Box& box : boxes)
            EXPECT_TRUE(Within(box, width, height)) << origin;
        EXPECT_TRUE(Apart(boxes)) << origin;
        Clear();
    }
}

TEST_F(FrontEndDrawTest, PlayerSelectionSlotsStayAboveItsButtons)
{
    PlayerSelectMenu* menu = Shoot("player_select", new PlayerSelectMenu(), 200, [this] {
        auto* shown = dynamic_cast<PlayerSelectMenu*>(menuHost.ShownMenus().back());
        shown->ButtonPressed(shown->Slot(3)->GetId());
        manager->KeyChar('C');
        manager->KeyChar('y');
    });
    std::vector<Box> boxes;
    for (int i = 0; i < PlayerSelectMenu::kSlotCount; ++i) {
        boxes.push_back(BoxOf("slot " + std::to_string(i), *menu->Slot(i)));
        boxes.push_back(BoxOf("ok " + std::to_string(i), *menu->OkButton(i)));
    }
    for (ButtonWidget* button : {menu->MenuButton(), menu->DeleteButton(), menu->PlayButton()})
        boxes.push_back(BoxOf(button->GetTypeName(), *button));
    for (const Box& box : boxes)
        EXPECT_TRUE(Within(box, kWidth, kHeight));
    EXPECT_TRUE(Apart(boxes));
    EXPECT_EQ(menu->Slot(3)->GetCaption(), "Cy");
}

TEST_F(FrontEndDrawTest, TheNameEntryKeepsItsFieldAndButtonOnItsCard)
{
    EnterNameMenu* dialog = Shoot("enter_name", new EnterNameMenu(nullptr), 50, [this] {
        manager->UpdateFrame();  // the field takes the focus
        for (char c : std::string("Ann Lee"))
            manager->KeyChar(c);
    });
    ASSERT_NE(GetImage("EnterName"), nullptr);
    EXPECT_EQ(dialog->GetEdit()->GetText(), "Ann Lee");
    const float width = static_cast<float>(dialog->GetWidth());
    const float height = static_cast<float>(dialog->GetHeight());
    // The places are fixed (the button centred at (250, 82) may touch the
    // field's right end); both stay on the card.
    for (const Box& box : {BoxOf("field", *dialog->GetEdit()), BoxOf("button", *dialog->GetButton())})
        EXPECT_TRUE(Within(box, width, height));
}

TEST_F(FrontEndDrawTest, EveryScriptRunScreenIsPictured)
{
    struct Shot {
        const char* name;
        std::function<Menu*()> make;
    };
    const Shot shots[] = {
        {"main_menu", [] { return new MainMenu(false); }},
        {"tips", [] { return new TipsMenu(); }},
        {"credits", [] { return new CreditsMenu(); }},
        {"story_intro", [] { return new StoryIntroMenu(); }},
        {"story_final", [] { return new StoryFinalMenu(); }},
        {"confirm_quit", [] { return new ConfirmQuitMenu(); }},
        {"confirm_tutorial", [] { return new ConfirmTutorialMenu(); }},
        {"confirm_delete", [] { return new ConfirmDeleteMenu("Ann Lee", nullptr); }},
        {"textbox_popup", [] { return new TextboxPopup(312, 234, GetImage("popup_card"), nullptr); }},
    };
    for (const Shot& shot : shots) {
        Menu* menu = Shoot(shot.name, shot.make());
        // Each is still standing once its script has settled.
        const auto& shown = menuHost.ShownMenus();
        EXPECT_NE(std::find(shown.begin(), shown.end(), menu), shown.end()) << shot.name;
        Clear();
    }
}

}  // namespace
}  // namespace tilvora
