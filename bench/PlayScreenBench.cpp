// The busy play screen with the shipped data: a 25 x 25 board with all its
// clue numbers, the overlay of a held 25-cell stroke, and about 60 trails and
// 60 cell animations in flight, kept up by a new row stroke whenever fewer
// are pending. Each iteration is one update and one draw of the whole screen.
// Goals: at most 2 ms of CPU per frame on the null device; at most 12 draw
// calls per frame on the GL device (run it under xvfb-run -a without a display).
#include "app/GameData.h"
#include "platform/GpuDevice.h"
#include "platform/null/NullGpuDevice.h"
#include "puzzle/PlayTileGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/GLInterface.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/ScreenFlow.h"
#include "script/MenuHost.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace tilvora;

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kBusyCells = 60;

class BenchApplication : public WidgetApplication {
public:
    ~BenchApplication() override { Flush(); }
    void DeleteWidgetLater(Widget* widget) override { pending_.push_back(widget); }
    bool IsGamePaused() const override { return false; }
    int GetCursorKind() const override { return 0; }
    void SetCursorKind(int) override {}
    void Flush()
    {
        while (!pending_.empty()) {
            std::vector<Widget*> due;
            due.swap(pending_);
            for (Widget* widget : due)
                delete widget;
        }
    }

private:
    std::vector<Widget*> pending_;
};

class QuietFlow : public ScreenFlow {
public:
    void SaveProfiles() override {}
    void OpenLevelComplete(const PuzzleResult&, PlayArtGrid*, bool) override {}
    void OpenLevelFail(const PuzzleResult&) override {}
};

// The shipped catalogues, fonts, texts and library, read once.
struct GameData {
    GameData()
    {
        std::filesystem::current_path(std::filesystem::path(TILVORA_SOURCE_DIR) / "data");
        data.LoadAll();
    }

    // The first puzzle of 25 x 25 cells: mode, set, puzzle; false without one.
    bool FindLargest(int& mode, int& set, int& puzzle) const
    {
        for (mode = 0; mode < PuzzleCatalogue::kModeCount; ++mode)
            for (set = 0; set < GameCatalogue().GetPuzzleSetCount(mode); ++set)
                for (puzzle = 0; puzzle < GameCatalogue().GetPuzzleCount(mode, set); ++puzzle)
                    if (GameCatalogue().GetPuzzleInfo(mode, set, puzzle)->solution.size() == 25)
                        return true;
        return false;
    }

    ShippedData data{(std::filesystem::temp_directory_path() / "tilvora-bench").string()};
};

GameData& Data()
{
    static GameData data;
    return data;
}

// One play screen on its widget manager, kept busy.
class BusyScreen {
public:
    BusyScreen(GLInterface& display) : display_(display)
    {
        SetWidgetApplication(&application_);
        manager_.Resize(kScreenWidth, kScreenHeight);
        manager_.SetScreenImage(display_.GetDrawBuffer());
        menuHost_.menuParent = &manager_;
        SetMenuHost(&menuHost_);
        SetScreenFlow(&flow_);
        player_ = PlayerState::FromCatalogue(GameCatalogue());
        player_.madeMistake = player_.seenHint = true;
        player_.MakeCurrent();
    }
    ~BusyScreen()
    {
        manager_.RemoveAllWidgets();
        application_.Flush();
        SetScreenFlow(nullptr);
        SetMenuHost(nullptr);
        ForgetCurrentPlayer(&player_);
        SetWidgetApplication(nullptr);
    }

    bool Open(int mode, int set, int puzzle)
    {
        if (screen_)
            screen_->Remove();
        application_.Flush();
        screen_ = new PlayPuzzleMenu(mode, set, puzzle);
        menuHost_.ShowMenu(screen_);
        for (int i = 0; i < 5000 && screen_->GetState() != PlayPuzzleMenu::Playing; ++i)
            Update();
        nextRow_ = 0;
        return screen_->GetState() == PlayPuzzleMenu::Playing;
    }

    // Starts another row when fewer than 60 cells animate; holds a 25-cell
    // stroke on the last row. False when the board has no row left.
    bool KeepBusy()
    {
        PlayTileGrid* board = screen_->Board();
        if (!board || screen_->GetState() != PlayPuzzleMenu::Playing)
            return false;
        if (board->Rules().PendingTrailCount() >= kBusyCells)
            return true;
        if (nextRow_ >= 24)
            return false;
        const float cell = static_cast<float>(board->TileSize());
        auto at = [cell](int index) { return (index + 0.5f) * cell; };
        // The held stroke is dropped: a second button cancels it.
        board->MouseDown(at(24), at(24), -1);
        board->MouseUp(at(24), at(24), -1);
        board->MouseUp(at(24), at(24), 1);
        // The row's runs of tiles are revealed and its runs of holes marked.
        const PlayRules& rules = board->Rules();
        const int y = nextRow_++;
        for (int first = 0; first < 25;) {
            const int value = rules.SolutionAt({first, y}) != 0;
            int last = first;
            while (last + 1 < 25 && (rules.SolutionAt({last + 1, y}) != 0) == value)
                ++last;
            const int code = value ? 1 : -1;
            board->MouseDown(at(first), at(y), code);
            board->MouseDrag(at(last), at(y));
            board->MouseUp(at(last), at(y), code);
            first = last + 1;
        }
        // A 25-cell stroke held along the last row.
        board->MouseMove(at(0), at(24));
        board->MouseDown(at(0), at(24), 1);
        board->MouseDrag(at(24), at(24));
        return true;
    }

    void Update()
    {
        manager_.UpdateFrame();
        manager_.UpdateFrameF(1.0);
        application_.Flush();
    }
    void Draw()
    {
        manager_.MarkAllDirty();
        manager_.DrawScreen();
        display_.Present();
    }
    PlayPuzzleMenu* Screen() const { return screen_; }

private:
    GLInterface& display_;
    BenchApplication application_;
    WidgetManager manager_{&application_};
    MenuHost menuHost_;
    QuietFlow flow_;
    PlayerState player_;
    PlayPuzzleMenu* screen_ = nullptr;
    int nextRow_ = 0;
};

void RunBusyScreen(benchmark::State& state, std::unique_ptr<GpuDevice> gpu)
{
    int mode = 0, set = 0, puzzle = 0;
    if (!Data().FindLargest(mode, set, puzzle)) {
        state.SkipWithError("the data has no 25 x 25 puzzle");
        return;
    }
    GLInterface display(kScreenWidth, kScreenHeight);
    DisplayInfo info{kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, 60};
    if (!gpu || display.Init(std::move(gpu), info, true, false) != GLInterface::RESULT_OK) {
        state.SkipWithError("no display device");
        return;
    }
    BusyScreen busy(display);
    if (!busy.Open(mode, set, puzzle)) {
        state.SkipWithError("the play screen did not open");
        return;
    }
    long frames = 0;
    long trails = 0;
    long cells = 0;
    display.TakeDrawCallCount();
    for (auto _ : state) {
        state.PauseTiming();
        if (!busy.KeepBusy()) {
            busy.Open(mode, set, puzzle);
            busy.KeepBusy();
        }
        const PlayRules& rules = busy.Screen()->Board()->Rules();
        trails += rules.PendingTrailCount();
        cells += busy.Screen()->Board()->AnyCellAnimationPending() ? 1 : 0;
        state.ResumeTiming();
        busy.Update();
        busy.Draw();
        ++frames;
    }
    state.counters["draw_calls_per_frame"] = static_cast<double>(display.TakeDrawCallCount()) / std::max(frames, 1L);
    state.counters["trails_in_flight"] = static_cast<double>(trails) / std::max(frames, 1L);
    state.counters["frames_with_cells_animating"] = static_cast<double>(cells) / std::max(frames, 1L);
}

void BusyPlayScreenNull(benchmark::State& state)
{
    RunBusyScreen(state, std::make_unique<NullGpuDevice>());
}
BENCHMARK(BusyPlayScreenNull)->Unit(benchmark::kMillisecond);

void BusyPlayScreenGL(benchmark::State& state)
{
    RunBusyScreen(state, CreateOffscreenGpuDevice(kScreenWidth, kScreenHeight));
}
BENCHMARK(BusyPlayScreenGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
