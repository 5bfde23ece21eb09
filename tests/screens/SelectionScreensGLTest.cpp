// The selection and level end screens drawn on the OpenGL device with the
// game's own data: each screen is shown, run for a while and written as a
// picture (build/screen_shots/*.png) for people to look at; the checks
// catch screens that draw nothing where their pieces belong.
#include "ScreenTestSupport.h"

#include "app/GameData.h"
#include "files/Localization.h"
#include "platform/FileSystem.h"
#include "platform/GpuDevice.h"
#include "render/GLInterface.h"
#include "render/ImageFile.h"
#include "screens/LevelIntroMenu.h"
#include "screens/LevelStatusMenu.h"
#include "screens/MapMenu.h"
#include "screens/PuzzleSelectMenu.h"
#include "screens/SelectSetMenu.h"
#include "screens/SetLoadingMenu.h"
#include "script/ButtonWidget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace tilvora;
using namespace tilvora::test;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class DataHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override { return GetText(key); }
    VariableTable* PlayerGlobals() override { return &globals; }
    VariableTable globals;
};

// The game's data on a real device, one screen at a time.
class DataStage {
public:
    // Pictures of the screen for transitions and the screens that keep one.
    class PictureHost : public MenuHost {
    public:
        explicit PictureHost(DataStage& stage) : stage_(stage) {}
        Image* CaptureScreen() override
        {
            std::vector<std::uint32_t> pixels = stage_.draw();
            if (pixels.empty())
                return nullptr;
            auto* picture = new ImageSurface();
            picture->SetPixels(false, pixels.data(), kWidth, kHeight);
            return picture;
        }

    private:
        DataStage& stage_;
    };

    DataStage()
    {
        std::filesystem::path data = std::filesystem::path(TILVORA_SOURCE_DIR) / "data";
        ready_ = ChangeDirectory(data.string());
        std::unique_ptr<GpuDevice> gpu = CreateOffscreenGpuDevice(kWidth, kHeight);
        DisplayInfo info{kWidth, kHeight, kWidth, kHeight, 60};
        ready_ = ready_ && gpu && display_.Init(std::move(gpu), info, true, false) == GLInterface::RESULT_OK;
        if (!ready_)
            return;
        data_ = std::make_unique<ShippedData>(std::filesystem::temp_directory_path().string() +
                                              "/tilvora-screens-gl");
        data_->LoadTables();
        data_->LoadPuzzles();
        SetScriptHost(&host_);
        SetMenuHost(&menuHost_);
        SetScreenFlow(&flow);
        data_->LoadLibrary();
        manager_.Resize(kWidth, kHeight);
        menuHost_.menuParent = &manager_;
        player = PlayerState::FromCatalogue(GameCatalogue());
        player.MakeCurrent();
    }
    ~DataStage()
    {
        manager_.RemoveAllWidgets();
        application_.Flush();
        SetScreenFlow(nullptr);
        SetMenuHost(nullptr);
        SetScriptHost(nullptr);
        ForgetCurrentPlayer(&player);
        data_.reset();
    }

    bool Ready() const { return ready_; }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager_.UpdateFrame();
            manager_.UpdateFrameF(1.0);
            application_.Flush();
        }
    }

    // Draws the screen, writes it as NAME.png and answers its pixels.
    std::vector<std::uint32_t> Shoot(const std::string& name)
    {
        std::vector<std::uint32_t> pixels = draw();
        if (pixels.empty())
            return pixels;
        const std::filesystem::path folder = std::filesystem::path(TILVORA_BINARY_DIR) / "screen_shots";
        std::filesystem::create_directories(folder);
        WritePngFile((folder / (name + ".png")).string(), pixels.data(), kWidth, kHeight);
        return pixels;
    }

    std::vector<std::uint32_t> draw()
    {
        ImageSurface* screen = display_.GetDrawBuffer();
        manager_.SetScreenImage(screen);
        manager_.MarkAllDirty();
        manager_.DrawScreen();
        std::vector<std::uint32_t> pixels;
        if (!screen || !screen->GetRenderSurface() ||
            !display_.ReadSurface(*screen->GetRenderSurface(), pixels, kWidth, kHeight))
            return {};
        return pixels;
    }

    // The mouse moves to (x, y), then one update runs.
    void PointAt(int x, int y)
    {
        if (PointerState* pointer = manager_.GetMousePointer(x, y))
            manager_.MouseMove(pointer, x, y);
        Ticks(1);
    }

    void CloseAll()
    {
        manager_.RemoveAllWidgets();
        application_.Flush();
    }

    RecordingFlow flow;
    PlayerState player;

private:
    bool ready_ = false;
    GLInterface display_{kWidth, kHeight};
    std::unique_ptr<ShippedData> data_;
    DataHost host_;
    TestApplication application_;
    WidgetManager manager_{&application_};
    PictureHost menuHost_{*this};
};

// How many pixels of the rectangle differ from its top-left pixel.
int Variation(const std::vector<std::uint32_t>& pixels, int left, int top, int width, int height)
{
    if (pixels.empty())
        return 0;
    const std::uint32_t first = pixels[top * kWidth + left];
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            count += (pixels[y * kWidth + x] & 0xFFFFFF) != (first & 0xFFFFFF) ? 1 : 0;
    return count;
}

}  // namespace

TEST(SelectionScreensGL, ScreensDrawTheirPiecesWithTheGamesData)
{
    DataStage stage;
    if (!stage.Ready())
        GTEST_SKIP() << "no OpenGL 3.3 context";

    // The second map set: two puzzles solved, the third open.
    const int set = 1;
    SetProgress* record = stage.player.FindSet(0, set);
    ASSERT_NE(record, nullptr);
    record->unlock = 3;
    for (int puzzle : {0, 1}) {
        record->puzzles[puzzle].completed = true;
        record->puzzles[puzzle].bestTimeSeconds = 75 + puzzle;
    }
    stage.player.FindSet(0, 0)->unlock = 1;
    stage.player.currentCountry = set;

    {
        auto* menu = new PuzzleSelectMenu(0, set, -1, false);
        CurrentMenuHost().ShowMenu(menu);
        stage.Ticks(300);
        const std::vector<std::uint32_t> pixels = stage.Shoot("puzzle_select");
        ASSERT_FALSE(pixels.empty());
        // A solved puzzle's icon shows its picture; an open one is plain.
        const ButtonWidget* solved = menu->Icons()[0].button;
        const ButtonWidget* open = menu->Icons()[2].button;
        const int iconLeft = static_cast<int>(solved->GetX()) + solved->GetWidth() / 2 - 20;
        const int iconTop = static_cast<int>(solved->GetY()) + solved->GetHeight() / 2 - 20;
        EXPECT_GT(Variation(pixels, iconLeft, iconTop, 40, 40), 100);
        // The preview panel shows the picture of the highest solved puzzle.
        const AnimationWidget* panel = menu->PreviewPanel();
        EXPECT_GT(Variation(pixels, static_cast<int>(panel->GetX()) + panel->GetWidth() / 2 - 50,
                            static_cast<int>(panel->GetY()) + panel->GetHeight() / 2 - 50, 100, 100),
                  500);
        // The mouse on the open puzzle not yet solved.
        stage.PointAt(static_cast<int>(open->GetX()) + 20, static_cast<int>(open->GetY()) + 20);
        EXPECT_EQ(menu->PreviewIndex(), 2);
        stage.Ticks(30);
        stage.Shoot("puzzle_select_unsolved");
        // Back to the map from the set: the map animates from this picture.
        std::unique_ptr<Image> picture(CurrentMenuHost().CaptureScreen());
        menu->AnimationSignal(menu->GetId(), "world_map");
        ASSERT_EQ(stage.flow.calls, std::vector<std::string>{"map picture"});
        stage.flow.calls.clear();
        stage.CloseAll();
        CurrentMenuHost().ShowMenu(new MapMenu(picture.get(), "farmyard"));
        stage.Ticks(2);
        stage.Shoot("map_from_set_start");
        stage.Ticks(18);
        stage.Ticks(280);
        stage.Shoot("map_from_set");
        stage.CloseAll();
    }
    {
        stage.player.FindSet(0, 2)->unlock = 1;
        CurrentMenuHost().ShowMenu(new MapMenu(nullptr, ""));
        stage.Ticks(300);
        EXPECT_FALSE(stage.Shoot("map").empty());
        stage.CloseAll();
    }
    {
        // The first bonus set open; the mouse on the second, still locked.
        stage.player.FindSet(1, 0)->unlock = 1;
        auto* list = new SelectSetMenu(1);
        CurrentMenuHost().ShowMenu(list);
        stage.Ticks(300);
        ASSERT_GE(list->SetButtons().size(), 2u);
        const ButtonWidget* locked = list->SetButtons()[1];
        stage.PointAt(5, 5);
        stage.PointAt(static_cast<int>(locked->GetX()) + 10, static_cast<int>(locked->GetY()) + 10);
        EXPECT_EQ(list->SelectedSet(), 1);
        EXPECT_FALSE(stage.Shoot("select_set").empty());
        stage.CloseAll();
    }
    {
        PuzzleResult result;
        result.mode = 0;
        result.set = set;
        result.puzzle = 1;
        result.seconds = 125;
        result.mistakes = 2;
        CurrentMenuHost().ShowMenu(new LevelCompleteMenu(result, nullptr, false));
        stage.Ticks(300);
        EXPECT_FALSE(stage.Shoot("level_complete").empty());
        stage.CloseAll();
        CurrentMenuHost().ShowMenu(new LevelFailMenu(result));
        stage.Ticks(300);
        EXPECT_FALSE(stage.Shoot("level_fail").empty());
        stage.CloseAll();
        CurrentMenuHost().ShowMenu(new LevelIntroMenu(0, 0, 0));
        stage.Ticks(300);
        EXPECT_FALSE(stage.Shoot("level_intro").empty());
        stage.CloseAll();
    }
    {
        CurrentMenuHost().ShowMenu(new MapMenu(nullptr, ""));
        stage.Ticks(100);
        CurrentMenuHost().ShowMenu(new SetLoadingMenu(-1));
        stage.Ticks(20);
        EXPECT_FALSE(stage.Shoot("set_loading_start").empty());
        stage.Ticks(80);
        EXPECT_FALSE(stage.Shoot("set_loading").empty());
        // Its script done and the set in, the loading screen opens the selection and goes.
        for (int i = 0; i < 500 && stage.flow.calls.empty(); ++i) {
            stage.Ticks(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(stage.flow.calls, std::vector<std::string>{"select 0 1 -1 0"});
        stage.CloseAll();
    }
}
