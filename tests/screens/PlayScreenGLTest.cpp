// The play screen of the shipped data drawn through the real device layer at
// each board size: revealed tiles show their picture, the held stroke's cells
// are counted, the notepad stands in the bottom-right corner, and the screen
// drawn batched is the screen drawn one image at a time. The frames are
// written as PNG files (to TILVORA_SCREENSHOT_DIR when set) to be looked at.
#include "app/GameData.h"
#include "files/Localization.h"
#include "platform/GpuDevice.h"
#include "puzzle/PlayTileGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/GLInterface.h"
#include "render/Image.h"
#include "render/ImageFile.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/ScreenFlow.h"
#include "script/MenuHost.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace tilvora;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class QuietFlow : public ScreenFlow {
public:
    void SaveProfiles() override {}
    void OpenLevelComplete(const PuzzleResult&, PlayArtGrid*, bool) override {}
    void OpenLevelFail(const PuzzleResult&) override {}
};

// The first puzzle of that size outside the introductory set.
bool FindPuzzle(int size, int& mode, int& set, int& puzzle)
{
    for (mode = 0; mode < PuzzleCatalogue::kModeCount; ++mode)
        for (set = mode == 0 ? 1 : 0; set < GameCatalogue().GetPuzzleSetCount(mode); ++set)
            for (puzzle = 0; puzzle < GameCatalogue().GetPuzzleCount(mode, set); ++puzzle)
                if (static_cast<int>(GameCatalogue().GetPuzzleInfo(mode, set, puzzle)->solution.size()) == size)
                    return true;
    return false;
}

// The game's texts for the captions of buttons.
class TextsHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override { return GetText(key); }
};

TEST(PlayScreenGL, boardsOfEverySizeShowTilesTheStrokeAndTheHud)
{
    GLInterface display(kWidth, kHeight);
    DisplayInfo info{kWidth, kHeight, kWidth, kHeight, 60};
    std::unique_ptr<GpuDevice> gpu = CreateOffscreenGpuDevice(kWidth, kHeight);
    ASSERT_TRUE(gpu) << "no OpenGL 3.3 context";
    ASSERT_EQ(display.Init(std::move(gpu), info, true, false), GLInterface::RESULT_OK);
    const std::filesystem::path shots =
        std::getenv("TILVORA_SCREENSHOT_DIR") ? std::getenv("TILVORA_SCREENSHOT_DIR") : testing::TempDir();
    std::filesystem::current_path(std::filesystem::path(TILVORA_SOURCE_DIR) / "data");
    ShippedData data((std::filesystem::path(testing::TempDir()) / "play_gl_cache").string());
    data.LoadAll();
    TextsHost host;
    SetScriptHost(&host);

    for (int size : {10, 15, 20, 25}) {
        int mode = 0, set = 0, puzzle = 0;
        ASSERT_TRUE(FindPuzzle(size, mode, set, puzzle)) << size;
        test::TestApplication app;
        WidgetManager manager(&app);
        manager.Resize(kWidth, kHeight);
        manager.SetScreenImage(display.GetDrawBuffer());
        MenuHost menuHost;
        menuHost.menuParent = &manager;
        SetMenuHost(&menuHost);
        QuietFlow flow;
        SetScreenFlow(&flow);
        PlayerState player = PlayerState::FromCatalogue(GameCatalogue());
        player.madeMistake = player.seenHint = true;
        player.MakeCurrent();

        auto* screen = new PlayPuzzleMenu(mode, set, puzzle);
        menuHost.ShowMenu(screen);
        auto tick = [&] {
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
            app.Flush();
        };
        for (int i = 0; i < 3000 && screen->GetState() != PlayPuzzleMenu::Playing; ++i)
            tick();
        ASSERT_EQ(screen->GetState(), PlayPuzzleMenu::Playing) << size;
        PlayTileGrid* board = screen->Board();
        const PlayRules& rules = board->Rules();
        const int tile = board->TileSize();
        auto centre = [tile](int index) { return (index + 0.5f) * tile; };

        // The screen as it stands, drawn with its batching on or off.
        auto drawn = [&](bool batching) {
            if (batching)
                screen->flagsAdd |= WidgetFlag::Batch;
            else
                screen->flagsAdd &= ~WidgetFlag::Batch;
            manager.MarkAllDirty();
            manager.DrawScreen();
            std::vector<std::uint32_t> shot;
            EXPECT_TRUE(display.ReadSurface(*display.GetDrawBuffer()->GetRenderSurface(), shot, kWidth, kHeight));
            shot.resize(static_cast<std::size_t>(kWidth) * kHeight);
            return shot;
        };
        // Batched, the board, its numbers, the cells turning, growing and
        // fading in, the trails and the HUD reach the screen exactly as
        // they do drawn one by one.
        auto expectBatchedLikeUnbatched = [&](const char* moment) {
            const std::vector<std::uint32_t> plain = drawn(false);
            const std::vector<std::uint32_t> batched = drawn(true);
            int differing = 0;
            std::size_t first = 0;
            for (std::size_t i = 0; i < plain.size(); ++i)
                if (plain[i] != batched[i] && differing++ == 0)
                    first = i;
            EXPECT_EQ(differing, 0) << size << ", " << moment << ": first at (" << first % kWidth << ", "
                                    << first / kWidth << ")";
        };

        // Every tile of the first row with a tile is revealed; a stroke is
        // held along the last row.
        int row = 0;
        while (row < size && rules.Clues().rows[row].empty())
            ++row;
        int tileX = -1;
        for (int x = 0; x < size; ++x) {
            if (rules.SolutionAt({x, row}) == 0)
                continue;
            tileX = tileX < 0 ? x : tileX;
            board->MouseDown(centre(x), centre(row), 1);
            board->MouseUp(centre(x), centre(row), 1);
        }
        for (int i = 0; i < 6; ++i)
            tick();
        ASSERT_TRUE(board->AnyCellAnimationPending()) << size;
        expectBatchedLikeUnbatched("while the revealed row animates");
        for (int i = 0; i < 114; ++i)
            tick();
        board->MouseEnter();
        board->MouseMove(centre(0), centre(size - 1));
        board->MouseDown(centre(0), centre(size - 1), 1);
        board->MouseDrag(centre(size / 2), centre(size - 1));
        tick();
        expectBatchedLikeUnbatched("during the held stroke");

        manager.MarkAllDirty();
        manager.DrawScreen();
        std::vector<std::uint32_t> pixels;
        ImageSurface* screenImage = display.GetDrawBuffer();
        ASSERT_TRUE(display.ReadSurface(*screenImage->GetRenderSurface(), pixels, kWidth, kHeight));
        const std::string name = "play_screen_" + std::to_string(size) + ".png";
        EXPECT_TRUE(WritePngFile((shots / name).string(), pixels.data(), kWidth, kHeight));

        // The summed colour of a cell.
        auto at = [&](float centreX, float centreY) {
            const WidgetRect origin = board->LocalToScreen(centreX - tile / 2.0f, centreY - tile / 2.0f);
            long sum = 0;
            for (int dy = 0; dy < tile; ++dy)
                for (int dx = 0; dx < tile; ++dx) {
                    const std::uint32_t argb = pixels[(static_cast<int>(origin.y) + dy) * kWidth +
                                                      static_cast<int>(origin.x) + dx];
                    sum += ((argb >> 16) & 0xFF) * 3 + ((argb >> 8) & 0xFF) * 5 + (argb & 0xFF) * 7;
                }
            return sum;
        };
        // A revealed tile looks unlike an unopened cell; a cell of the held
        // stroke unlike a cell of another row in the same state.
        ASSERT_GE(tileX, 0);
        int unopenedX = 0;
        int unopenedY = row + 1;
        while (unopenedY < size - 1 && rules.IsOpened({unopenedX, unopenedY}))
            unopenedX = (unopenedX + 1) % size, unopenedY += unopenedX == 0;
        ASSERT_LT(unopenedY, size - 1) << size;
        EXPECT_NE(at(centre(tileX), centre(row)), at(centre(unopenedX), centre(unopenedY))) << size;
        for (int x = 0; x <= size / 2; ++x) {
            if (rules.IsOpened({x, size - 1}) != rules.IsOpened({x, unopenedY}) ||
                rules.OutcomeAt({x, size - 1}) != rules.OutcomeAt({x, unopenedY}))
                continue;
            EXPECT_NE(at(centre(x), centre(size - 1)), at(centre(x), centre(unopenedY))) << size << " x " << x;
            break;
        }
        // The notepad fills the bottom-right corner.
        Image* notepad = GetImage("notepad");
        ASSERT_NE(notepad, nullptr);
        EXPECT_NE(pixels[(kHeight - notepad->GetHeight() / 2) * kWidth + kWidth - notepad->GetWidth() / 2] >> 24, 0u);

        board->MouseUp(centre(size / 2), centre(size - 1), 1);
        manager.RemoveAllWidgets();
        app.Flush();
        SetScreenFlow(nullptr);
        SetMenuHost(nullptr);
        ForgetCurrentPlayer(&player);
    }
    SetScriptHost(nullptr);
}

}  // namespace
