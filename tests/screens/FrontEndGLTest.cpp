// The front end's code-built screens with the shipped data on a real OpenGL
// context: what the code places (sliders, check boxes with their labels,
// buttons, name slots, the name field) stays inside its dialog or the
// screen without overlapping, and a picture of every front-end screen after
// its script has settled is written to the build folder
// ("screenshots/front/NAME.png") for people to look at.
#include "app/GameData.h"
#include "controls/Checkbox.h"
#include "controls/EditWidget.h"
#include "controls/Slider.h"
#include "files/Localization.h"
#include "platform/GpuDevice.h"
#include "puzzle/ProfileManager.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/Font.h"
#include "render/Fonts.h"
#include "render/GLInterface.h"
#include "render/ImageFile.h"
#include "screens/ConfirmMenus.h"
#include "screens/EnterNameMenu.h"
#include "screens/InfoMenus.h"
#include "screens/MainMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/PlayerSelectMenu.h"
#include "screens/ScreenFlow.h"
#include "screens/StoryMenus.h"
#include "screens/TextboxPopup.h"
#include "script/MenuHost.h"
#include "script/OptionsHost.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tilvora {
namespace {

namespace fs = std::filesystem;

// One size serves the display, the offscreen device, the widget manager and the pixels read back,
// so these have to change together.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A rectangle kept as its four edges, with a name for the failure messages. Boxes can be compared
// with one another only if they share an origin.
struct Box {
    std::string what;
    float left, top, right, bottom;
};

// Takes the widget's own position, which for a dialog's child counts from the dialog's corner.
Box BoxOf(const std::string& what, const Widget& widget)
{
    return {what, widget.GetX(), widget.GetY(), widget.GetX() + static_cast<float>(widget.GetWidth()),
            widget.GetY() + static_cast<float>(widget.GetHeight())};
}

::testing::AssertionResult Inside(const Box& box, float width, float height)
{
    // Touching the edge is still inside: a right edge of 1024 passes on a width of 1024.
    if (box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << box.what << " (" << box.left << ", " << box.top << ") - (" << box.right
                                         << ", " << box.bottom << ") leaves " << width << " x " << height;
}

::testing::AssertionResult ApartFromEachOther(const std::vector<Box>& boxes)
{
    // Starting j after i looks at each pair once and keeps a box from being compared with itself.
    // The first overlap found ends the search, so a failure names one pair even if there are more.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            // Boxes overlap when they do so in both directions. The comparisons are strict, so a
            // box ending at 50 and another starting at 50 count as apart.
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                return ::testing::AssertionFailure() << a.what << " overlaps " << b.what;
        }
    return ::testing::AssertionSuccess();
}

// Answers the scripts from the loaded texts, sounds and music, so that what is drawn has its real
// wording. The player's name is fixed and matches the second profile made in SetUp.
class TextsHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override { return GetText(key); }
    std::string PlayerName() override { return "Ann Lee"; }
    int SoundId(const std::string& name) override { return GetSoundId(name); }
    int MusicId(const std::string& name) override { return GetMusicId(name); }
};

// Hands the screens the fixture's profiles without owning them, and makes saving do nothing. The
// pointer is null until SetUp fills it in, which happens before the flow is registered.
class ProfilesFlow : public ScreenFlow {
public:
    ProfileManager* Profiles() override { return profiles; }
    void SaveProfiles() override {}
    ProfileManager* profiles = nullptr;
};

class FrontEndDrawTest : public ::testing::Test {
protected:
    // Runs once for all the tests here. The working directory moves to the data folder so that
    // relative paths lead to the game's files, and the random number in the cache folder's name
    // keeps runs at the same time from sharing one.
    static void SetUpTestSuite()
    {
        previous = fs::current_path();
        fs::current_path(fs::path(TILVORA_SOURCE_DIR) / "data");
        cache = fs::temp_directory_path() / ("tilvora-front-gl-" + std::to_string(std::random_device()()));
        fs::create_directories(cache);
    }
    static void TearDownTestSuite()
    {
        fs::current_path(previous);
        // With an error code remove_all reports a failure instead of throwing, so a cache that
        // cannot be removed does not fail the suite.
        std::error_code ignored;
        fs::remove_all(cache, ignored);
    }

    // Builds from the bottom up: the display, then the data, then the manager and the hosts that
    // menus reach through global pointers. All of it must be in place before a test makes its
    // first menu.
    void SetUp() override
    {
        display = std::make_unique<GLInterface>(kWidth, kHeight);
        auto gpu = CreateOffscreenGpuDevice(kWidth, kHeight);
        // Checked before the device is moved into Init. A failed assertion ends SetUp early, but
        // TearDown still runs.
        ASSERT_NE(gpu, nullptr);
        DisplayInfo info{kWidth, kHeight, kWidth, kHeight, 60};
        ASSERT_EQ(display->Init(std::move(gpu), info, true, false), GLInterface::RESULT_OK);
        data = std::make_unique<ShippedData>(cache.string());
        data->LoadTables();
        data->LoadLibrary();
        SetScriptHost(&host);
        manager = std::make_unique<WidgetManager>(&app);
        manager->Resize(kWidth, kHeight);
        menuHost.menuParent = manager.get();
        SetMenuHost(&menuHost);
        // The catalogue is global, so each test starts with a new one. This comes before the
        // profile manager, which is built from it.
        GameCatalogue() = PuzzleCatalogue();
        profiles = std::make_unique<ProfileManager>(GameCatalogue(), cache.string(), nullptr, "");
        // Two profiles are enough to show used slots, and they leave slot 3 empty for the
        // selection test to type into.
        profiles->CreateProfile("Bob");
        profiles->CreateProfile("Ann Lee");
        flow.profiles = profiles.get();
        SetScreenFlow(&flow);
        options.version = "v1.1";
        SetOptionsHost(&options);
    }
    void TearDown() override
    {
        // The manager is missing if SetUp stopped at one of its assertions. Otherwise the widgets
        // go first, while the profiles, hosts and data they may use still exist.
        if (manager)
            manager->RemoveAllWidgets();
        app.Flush();
        manager.reset();
        profiles.reset();
        // The flow, the options, the menu host and the script host are members of the fixture
        // registered by address, so the global pointers are cleared before the fixture goes away.
        SetScreenFlow(nullptr);
        SetOptionsHost(nullptr);
        SetMenuHost(nullptr);
        SetScriptHost(nullptr);
        data.reset();
        // The global render device is cleared before the display is destroyed, so that it is not
        // left pointing at a dead object.
        SetRenderDevice(nullptr);
        display.reset();
    }

    // Shows the screen, lets its scripts run for seconds and writes its picture.
    template <typename T>
    T* Shoot(const std::string& name, T* menu, int updates = 400, const std::function<void()>& before = {})
    {
        menuHost.ShowMenu(menu);
        // Runs once the menu is shown but before its first update, which lets a test press or type
        // and then picture the result after the updates.
        if (before)
            before();
        for (int i = 0; i < updates; ++i) {
            manager->UpdateFrame();
            manager->UpdateFrameF(1.0);
            app.Flush();
        }
        ImageSurface* screen = display->GetDrawBuffer();
        manager->SetScreenImage(screen);
        // Marks everything for redrawing so that the picture holds the whole screen and not just
        // the parts changed last.
        manager->MarkAllDirty();
        manager->DrawScreen();
        std::vector<std::uint32_t> pixels;
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_TRUE(display->ReadSurface(*screen->GetRenderSurface(), pixels, kWidth, kHeight));
        const fs::path folder = fs::path(TILVORA_BINARY_DIR) / "screenshots" / "front";
        fs::create_directories(folder);
        EXPECT_TRUE(WritePngFile((folder / (name + ".png")).string(), pixels.data(), kWidth, kHeight)) << name;
        return menu;
    }
    // Empties the screen between two pictures. A menu pointer returned by Shoot should not be used
    // after this.
    void Clear()
    {
        manager->RemoveAllWidgets();
        app.Flush();
    }

    static inline fs::path previous;
    static inline fs::path cache;
    std::unique_ptr<GLInterface> display;
    std::unique_ptr<ShippedData> data;
    TextsHost host;
    test::TestApplication app;
    std::unique_ptr<WidgetManager> manager;
    MenuHost menuHost;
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
        // Each key does double duty: it names the box in a failure message and looks up the
        // label's text.
        const std::pair<Checkbox*, const char*> rows[] = {
            {dialog->FullScreenBox(), "full_screen"},   {dialog->StretchBox(), "stretch_screen"},
            {dialog->CursorsBox(), "custom_cursors"},   {dialog->TipsBox(), "disable_tips"},
            {dialog->ToggleModeBox(), "toggle_mode"},   {dialog->NumbersBox(), "toggle_numbers"}};
        for (const auto& [box, key] : rows) {
            boxes.push_back(BoxOf(key, *box));
            // The label is not a widget, so its rectangle is worked out from the box: it starts 5
            // to the right of the box on a baseline 22 below the box's top. For a box at (100, 80)
            // that is 30 wide, the label starts at 135 with its baseline at 102. These offsets
            // have to agree with how the dialog draws its labels.
            const float left = box->GetX() + static_cast<float>(box->GetWidth() + 5);
            const float baseline = box->GetY() + 22;
            boxes.push_back({std::string(key) + " label", left, baseline - labels->GetAscent(),
                             left + labels->StringWidth(GetText(key)), baseline + labels->GetDescent()});
        }
        for (Slider* slider : {dialog->MusicSlider(), dialog->SoundSlider()}) {
            boxes.push_back(BoxOf("slider", *slider));
            // One icon's size serves for both sliders. It sits 50 to the left and 6 above, so a
            // slider at (200, 100) has its icon at (150, 94), and an icon wider than 50 would run
            // into the slider.
            Image* icon = GetImage("IconMusicVolume");
            ASSERT_NE(icon, nullptr);
            boxes.push_back({"slider icon", slider->GetX() - 50, slider->GetY() - 6,
                             slider->GetX() - 50 + static_cast<float>(icon->GetWidth()),
                             slider->GetY() - 6 + static_cast<float>(icon->GetHeight())});
        }
        // Opened from the main menu the dialog has no menu button, so the pointer may be null.
        for (ButtonWidget* button : {dialog->CloseButton(), dialog->MenuButton()})
            if (button)
                boxes.push_back(BoxOf(button->GetCaption(), *button));
        for (const Box& box : boxes)
            EXPECT_TRUE(Inside(box, width, height)) << origin;
        EXPECT_TRUE(ApartFromEachOther(boxes)) << origin;
        Clear();
    }
}

TEST_F(FrontEndDrawTest, PlayerSelectionSlotsStayAboveItsButtons)
{
    PlayerSelectMenu* menu = Shoot("player_select", new PlayerSelectMenu(), 200, [this] {
        // The menu is fetched from the host because the variable outside is assigned only after
        // Shoot has returned, and this runs inside it.
        auto* shown = dynamic_cast<PlayerSelectMenu*>(menuHost.ShownMenus().back());
        shown->ButtonPressed(shown->Slot(3)->GetId());
        // The letters go through the manager, so they reach slot 3 because the press before them
        // gave it the focus.
        manager->KeyChar('C');
        manager->KeyChar('y');
    });
    std::vector<Box> boxes;
    for (int i = 0; i < PlayerSelectMenu::kSlotCount; ++i) {
        boxes.push_back(BoxOf("slot " + std::to_string(i), *menu->Slot(i)));
        // OK buttons are measured whether they are visible or not, so a hidden one must have room
        // too.
        boxes.push_back(BoxOf("ok " + std::to_string(i), *menu->OkButton(i)));
    }
    for (ButtonWidget* button : {menu->MenuButton(), menu->DeleteButton(), menu->PlayButton()})
        boxes.push_back(BoxOf(button->GetTypeName(), *button));
    for (const Box& box : boxes)
        EXPECT_TRUE(Inside(box, kWidth, kHeight));
    EXPECT_TRUE(ApartFromEachOther(boxes));
    // The unfinished edit has to survive all 200 updates.
    EXPECT_EQ(menu->Slot(3)->GetCaption(), "Cy");
}

TEST_F(FrontEndDrawTest, TheNameEntryKeepsItsFieldAndButtonOnItsCard)
{
    // No callback is needed, since the name is typed but never accepted here.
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
        EXPECT_TRUE(Inside(box, width, height));
}

TEST_F(FrontEndDrawTest, EveryScriptRunScreenIsPictured)
{
    // Holds a function that makes the menu and not the menu itself, so that each one is built when
    // its turn comes, after the one before has been cleared away.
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
        // The search compares addresses and never follows the pointer, so it works even if the
        // menu has closed itself and been deleted.
        EXPECT_NE(std::find(shown.begin(), shown.end(), menu), shown.end()) << shot.name;
        Clear();
    }
}

}  // namespace
}  // namespace tilvora
