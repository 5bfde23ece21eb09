// The level end and introduction screens and the tutorials with the shipped
// data and library on a real OpenGL context: the buttons their scripts place
// stay on the screen and on the page or card they belong to, apart from
// each other and from the check box; a tutorial's pop-ups stay on the
// screen and off the board; and a picture of each screen after its script
// has settled is written to the build folder ("screenshots/level/NAME.png",
// or TILVORA_SCREENSHOT_DIR when set) for people to look at.
#include "app/GameData.h"
#include "controls/Checkbox.h"
#include "files/Localization.h"
#include "platform/GpuDevice.h"
#include "puzzle/ArtReveal.h"
#include "puzzle/PlayTileGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/GLInterface.h"
#include "render/Image.h"
#include "render/ImageFile.h"
#include "screens/LevelIntroMenu.h"
#include "screens/LevelStatusMenu.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/TextboxPopup.h"
#include "screens/ScreenFlow.h"
#include "script/ButtonWidget.h"
#include "script/Constants.h"
#include "script/MenuHost.h"
#include "script/ScriptHost.h"
#include "widgets/PassiveWidget.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tilvora {
namespace {

namespace fs = std::filesystem;

// Draws the level screens into an offscreen OpenGL surface and checks where their widgets lie. A
// test shows a screen, ticks the widget manager until the script has placed its widgets, turns
// their positions into Box values and judges them with Within and Apart. Picture redraws
// everything, writes a PNG and returns the pixels, which the tutorial test also compares with the
// frame image. The fixture loads the data anew for each test, while the working folder and the
// cache folder belong to the whole suite. Window, device and widget manager share this size, so
// widget positions can be used as pixel positions.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The right and bottom edges lie just past the box: a widget at x 5 that is 10 wide has right 15.
struct Box {
    std::string what;
    float left, top, right, bottom;
};

// Takes the widget's own position, which is relative to its parent, so it suits widgets whose
// parent lies at the screen's origin. The pop-up test measures the board through LocalToScreen
// instead.
Box BoxOf(const std::string& what, const Widget& widget)
{
    return {what, widget.GetX(), widget.GetY(), widget.GetX() + static_cast<float>(widget.GetWidth()),
            widget.GetY() + static_cast<float>(widget.GetHeight())};
}

::testing::AssertionResult Within(const Box& box, const Box& area)
{
    // Touching an edge still counts as inside: a button that ends at 1024 fits an area that ends
    // at 1024.
    if (box.left >= area.left && box.top >= area.top && box.right <= area.right && box.bottom <= area.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << box.what << " (" << box.left << ", " << box.top << ") - (" << box.right
                                         << ", " << box.bottom << ") leaves " << area.what;
}

::testing::AssertionResult Apart(const std::vector<Box>& boxes)
{
    // Compares each pair once and stops at the first overlap. A list of one box passes, as it does
    // for the screens with only an OK button.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            // Two boxes overlap only when they do so on both axes. The comparisons are strict, so
            // a box that ends at 400 and one that starts at 400 are apart.
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                return ::testing::AssertionFailure() << a.what << " overlaps " << b.what;
        }
    return ::testing::AssertionSuccess();
}

// Hands the scripts the loaded texts and ids, so the data must be loaded before a menu runs its
// script.
class TextsHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override { return GetText(key); }
    int SoundId(const std::string& name) override { return GetSoundId(name); }
    int MusicId(const std::string& name) override { return GetMusicId(name); }
};

// The level end saves the profiles; here that writes nothing. Every other request keeps what
// ScreenFlow does by itself.
class QuietFlow : public ScreenFlow {
public:
    void SaveProfiles() override {}
};

class LevelScreensDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The working folder belongs to the process, so the old one is kept and put back for the
        // suites that follow.
        previous = fs::current_path();
        fs::current_path(fs::path(TILVORA_SOURCE_DIR) / "data");
        cache = fs::temp_directory_path() / ("tilvora-level-gl-" + std::to_string(std::random_device()()));
        fs::create_directories(cache);
    }
    static void TearDownTestSuite()
    {
        // Leaves the data folder first; the removal below may fail quietly, as it reports through
        // an error code.
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(cache, ignored);
    }

    void SetUp() override
    {
        display = std::make_unique<GLInterface>(kWidth, kHeight);
        auto gpu = CreateOffscreenGpuDevice(kWidth, kHeight);
        // Without a context the test fails here and its body is skipped, but TearDown still runs.
        ASSERT_NE(gpu, nullptr) << "no OpenGL 3.3 context";
        DisplayInfo info{kWidth, kHeight, kWidth, kHeight, 60};
        ASSERT_EQ(display->Init(std::move(gpu), info, true, false), GLInterface::RESULT_OK);
        // Loaded once the display has its device. TearDown goes the other way: the data is
        // released before the device and the display.
        data = std::make_unique<ShippedData>(cache.string());
        data->LoadAll();
        SetScriptHost(&host);
        manager = std::make_unique<WidgetManager>(&app);
        manager->Resize(kWidth, kHeight);
        menuHost.menuParent = manager.get();
        SetMenuHost(&menuHost);
        SetScreenFlow(&flow);
        // Built from the catalogue, so it has to wait until the data is loaded.
        player = PlayerState::FromCatalogue(GameCatalogue());
        player.MakeCurrent();
    }
    void TearDown() override
    {
        // Null when an assertion ended SetUp early.
        if (manager)
            manager->RemoveAllWidgets();
        // Runs what the removal left queued in the application while the manager, the data and the
        // device still exist.
        app.Flush();
        manager.reset();
        // The player is a member of the fixture, so it must stop being the current one before the
        // fixture goes.
        ForgetCurrentPlayer(&player);
        SetScreenFlow(nullptr);
        SetMenuHost(nullptr);
        SetScriptHost(nullptr);
        data.reset();
        SetRenderDevice(nullptr);
        display.reset();
    }

    static PuzzleResult Result(int mode, int set, int puzzle)
    {
        PuzzleResult result;
        result.mode = mode;
        result.set = set;
        result.puzzle = puzzle;
        result.seconds = 125;
        result.mistakes = 2;
        result.hintsUsed = 0;
        return result;
    }

    // Shows the screen over the play backdrop, lets its script run for
    // `updates` ticks and writes its picture.
    template <typename T>
    T* Shoot(const std::string& name, T* menu, int updates = 300)
    {
        // Added before the menu and therefore drawn beneath it. It stays in the manager until the
        // test calls RemoveAllWidgets, so each shot has to be followed by that.
        auto* backdrop = new PassiveWidget(0, 0, GetImage("bg_play"), false);
        manager->AddWidget(backdrop);
        menuHost.ShowMenu(menu);
        // One tick is UpdateFrame and then UpdateFrameF(1.0), with a flush after them so that
        // queued work is done before the next tick.
        for (int i = 0; i < updates; ++i) {
            manager->UpdateFrame();
            manager->UpdateFrameF(1.0);
            app.Flush();
        }
        Picture(name);
        return menu;
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager->UpdateFrame();
            manager->UpdateFrameF(1.0);
            app.Flush();
        }
    }

    // Writes the screen as it stands now as NAME.png and answers its pixels.
    std::vector<std::uint32_t> Picture(const std::string& name)
    {
        ImageSurface* screen = display->GetDrawBuffer();
        manager->SetScreenImage(screen);
        // Makes DrawScreen paint the whole surface instead of just the parts that changed since
        // the last picture.
        manager->MarkAllDirty();
        manager->DrawScreen();
        std::vector<std::uint32_t> pixels;
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_TRUE(display->ReadSurface(*screen->GetRenderSurface(), pixels, kWidth, kHeight));
        const char* chosen = std::getenv("TILVORA_SCREENSHOT_DIR");
        const fs::path folder = chosen ? fs::path(chosen) : fs::path(TILVORA_BINARY_DIR) / "screenshots" / "level";
        fs::create_directories(folder);
        EXPECT_TRUE(WritePngFile((folder / (name + ".png")).string(), pixels.data(), kWidth, kHeight)) << name;
        // Gives the caller a full screen of pixels even when the read failed, so that indexing by
        // y * kWidth + x stays in range.
        pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
        return pixels;
    }

    // The tutorial pop-up shown now, if any.
    TextboxPopup* ShownPopup() const
    {
        // Answers the first one in showing order, or null when none is up; the tutorial test polls
        // this while it ticks.
        for (Menu* menu : menuHost.ShownMenus())
            if (auto* popup = dynamic_cast<TextboxPopup*>(menu))
                return popup;
        return nullptr;
    }

    // The menu's child with that widget number.
    static Widget* Child(const Menu& menu, int id)
    {
        // Looks at direct children only and answers null when none has the id, so callers assert
        // before they use it.
        for (Widget* child : menu.GetChildren())
            if (child->GetId() == id)
                return child;
        return nullptr;
    }

    // Static because the suite's set-up and tear-down, which run outside any one test, use them.
    static inline fs::path previous;
    static inline fs::path cache;
    std::unique_ptr<GLInterface> display;
    std::unique_ptr<ShippedData> data;
    TextsHost host;
    test::TestApplication app;
    std::unique_ptr<WidgetManager> manager;
    MenuHost menuHost;
    QuietFlow flow;
    PlayerState player;
};

TEST_F(LevelScreensDraw, levelEndButtonsStayOnTheSummaryPageAndApart)
{
    Image* page = GetImage("summary_card");
    ASSERT_NE(page, nullptr);
    // The page lies against the right edge at full height: a page 400 wide would start at 1024 -
    // 400 = 624.
    const Box onPage{"the summary page", static_cast<float>(kWidth - page->GetWidth()), 0, kWidth, kHeight};
    struct Shot {
        const char* name;
        // Makes the menu only when its turn comes. A finished menu in the table would be built,
        // and could change the player's progress, before the earlier shots had run.
        std::function<LevelStatusMenu*()> make;
        // Whether the script also places a quit button; the complete screens have just the OK
        // button.
        bool quit;
    };
    const Shot shots[] = {
        {"level_complete", [] { return new LevelCompleteMenu(Result(0, 1, 0), nullptr, true); }, false},
        {"level_complete_first", [] { return new LevelCompleteMenu(Result(0, 0, 0), nullptr, true); }, false},
        {"level_complete_extra", [] { return new LevelCompleteMenu(Result(1, 0, 0), nullptr, true); }, false},
        {"level_fail", [] { return new LevelFailMenu(Result(0, 1, 0)); }, true},
        {"level_fail_bonus", [] { return new LevelFailMenu(Result(1, 0, 0)); }, true},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        LevelStatusMenu* menu = Shoot(shot.name, shot.make());
        std::vector<Box> boxes;
        Widget* ok = Child(*menu, menu->OkButtonId());
        // Asserted before the box is taken, since Child answers null for an unknown id.
        ASSERT_NE(ok, nullptr);
        boxes.push_back(BoxOf("ok", *ok));
        if (shot.quit) {
            Widget* quit = Child(*menu, menu->QuitButtonId());
            ASSERT_NE(quit, nullptr);
            boxes.push_back(BoxOf("quit", *quit));
        }
        for (const Box& box : boxes)
            EXPECT_TRUE(Within(box, onPage));
        EXPECT_TRUE(Apart(boxes));
        manager->RemoveAllWidgets();
        app.Flush();
    }
}

TEST_F(LevelScreensDraw, tipCardKeepsItsCheckBoxAndPlayButtonOnItApart)
{
    Image* card = GetImage("Dialog");
    ASSERT_NE(card, nullptr);
    // The card's place is worked out here and not read from a widget: centred across, at a fixed
    // height. If the script moves the card, these two values have to follow.
    const float left = (kWidth - card->GetWidth()) / 2.0f;
    const float top = 104;
    const Box onCard{"the tip card", left, top, left + card->GetWidth(), top + card->GetHeight()};
    // Set and puzzle count from 0 while the script names count from 1, so {0, 2} is "intro_1_3"
    // and {1, 3} is "intro_2_4". The same name serves for the picture.
    for (const auto& [set, puzzle] : {std::pair{0, 2}, std::pair{1, 3}}) {
        const std::string name = LevelIntroMenu::ScriptFor(set, puzzle);
        SCOPED_TRACE(name);
        LevelIntroMenu* menu = Shoot(name, new LevelIntroMenu(0, set, puzzle), 60);
        ASSERT_NE(menu->GetCheckbox(), nullptr);
        std::vector<Box> boxes{BoxOf("check box", *menu->GetCheckbox())};
        Widget* play = menu->FindObjectByName("play");
        ASSERT_NE(play, nullptr);
        boxes.push_back({"play", play->GetX(), play->GetY(), play->GetX() + play->GetWidth(),
                         play->GetY() + play->GetHeight()});
        for (const Box& box : boxes)
            EXPECT_TRUE(Within(box, onCard));
        EXPECT_TRUE(Apart(boxes));
        manager->RemoveAllWidgets();
        app.Flush();
    }
}

TEST_F(LevelScreensDraw, tutorialPopupsStayOnTheScreenAndOffTheBoard)
{
    // ShownPopup takes the first text box it finds, so the player is marked as having met mistakes
    // and hints already.
    player.madeMistake = player.seenHint = true;
    const int tutorials = GetConstantInt("tutorials");
    // With a count of zero the loop would check nothing and still pass.
    ASSERT_GT(tutorials, 0);
    const Box onScreen{"the screen", 0, 0, kWidth, kHeight};
    for (int k = 1; k <= tutorials; ++k) {
        SCOPED_TRACE("tutorial_" + std::to_string(k));
        // Tutorials count from 1 and puzzles from 0, so tutorial_1 is puzzle 0 of the introductory
        // set.
        auto* screen = new PlayPuzzleMenu(0, 0, k - 1);
        menuHost.ShowMenu(screen);
        // The lesson's first pop-up, and the next one when it follows
        // without a stroke of the player's.
        for (int step = 1; step <= 2; ++step) {
            TextboxPopup* popup = nullptr;
            // Looks before it ticks, so a pop-up already up costs no tick. After 3000 ticks
            // without one the pointer stays null.
            for (int i = 0; i < 3000 && !(popup = ShownPopup()); ++i)
                Ticks(1);
            // Only the first pop-up is required; a lesson that waits for the player's stroke
            // simply ends the loop here.
            if (step > 1 && !popup)
                break;
            ASSERT_NE(popup, nullptr) << "the lesson opens no pop-up";
            Ticks(60);  // its entrance, and the targets flash
            PlayTileGrid* board = screen->Board();
            ASSERT_NE(board, nullptr);
            // Only the corner is taken from the converted rectangle; the size comes from the board
            // itself.
            const WidgetRect cells = board->LocalToScreen(0, 0);
            const Box boardBox{"the board", cells.x, cells.y, cells.x + static_cast<float>(board->GetWidth()),
                               cells.y + static_cast<float>(board->GetHeight())};
            const Box popupBox = BoxOf("pop-up " + std::to_string(step), *popup);
            EXPECT_TRUE(Within(popupBox, onScreen));
            EXPECT_TRUE(Apart({popupBox, boardBox}));
            // Taken after the waiting ticks and before OK is pressed, so the pixels show the same
            // pop-up that was just measured.
            const std::vector<std::uint32_t> pixels =
                Picture("tutorial_" + std::to_string(k) + "_" + std::to_string(step));
            // The card is the text box of its frame: the opaque pixels of the
            // top-left corner piece reach the screen as they are, and the
            // ground under the OK button is the inside colour of that piece.
            Image* corner = GetImage("frame_lt");
            ASSERT_NE(corner, nullptr);
            const int left = static_cast<int>(popup->GetX());
            const int top = static_cast<int>(popup->GetY());
            // The rows follow one another without gaps: pixel (10, 2) is at 2 * 1024 + 10 = 2058.
            const auto screenAt = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * kWidth + x)]; };
            int opaque = 0;
            for (int y = 0; y < corner->GetHeight(); ++y)
                for (int x = 0; x < corner->GetWidth(); ++x) {
                    const std::uint32_t piece = corner->GetPixel(x, y, 0);
                    // The top byte is the alpha. Pixels that are not fully opaque mix with what
                    // lies behind the card, so their colour on the screen cannot be foretold.
                    if ((piece >> 24) != 0xFF)
                        continue;
                    ++opaque;
                    // The mask drops the alpha and compares colours only. The fatal form stops at
                    // the first wrong pixel instead of reporting thousands.
                    ASSERT_EQ(screenAt(left + x, top + y) & 0xFFFFFF, piece & 0xFFFFFF) << x << ", " << y;
                }
            // A corner piece without opaque pixels would let the loop above pass without a single
            // comparison.
            EXPECT_GT(opaque, 0);
            // The last pixel of the top-left piece is the one nearest the middle of the card, so
            // it has the inside colour.
            const std::uint32_t inside = corner->GetPixel(corner->GetWidth() - 1, corner->GetHeight() - 1, 0);
            EXPECT_EQ(screenAt(left + popup->GetWidth() / 2, top + popup->GetHeight() - 30) & 0xFFFFFF,
                      inside & 0xFFFFFF);
            ButtonWidget* ok = popup->OkButton();
            ASSERT_NE(ok, nullptr);
            ASSERT_FALSE(ok->IsDisabled());
            // The mouse calls take positions relative to the button, so half its size is its
            // centre.
            const float x = ok->GetWidth() / 2.0f;
            const float y = ok->GetHeight() / 2.0f;
            ok->MouseEnter();
            ok->MouseDown(x, y, 1);
            ok->MouseUp(x, y, 1);
            Ticks(30);
            // Compares with the old pop-up and not with null, because the lesson may already have
            // opened its next one.
            EXPECT_NE(ShownPopup(), popup) << "OK leaves the pop-up standing";
        }
        // Takes the play screen down before the next lesson, whose pop-up search would otherwise
        // meet leftovers of this one.
        manager->RemoveAllWidgets();
        app.Flush();
    }
}

}  // namespace
}  // namespace tilvora
