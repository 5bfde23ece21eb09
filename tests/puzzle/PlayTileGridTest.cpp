// The playable board in a widget manager: number intro, cell animations and
// their variables, trails to the host's meters and their arrivals, the
// first-mistake notice, the end of play and the shake of an exploded board.
#include "puzzle/ArtGrid.h"
#include "puzzle/BoardScripts.h"
#include "puzzle/PlayTileGrid.h"

#include "script/AnimatorTestSupport.h"
#include "script/Constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvora;
using namespace tilvora::test;

namespace {

// Records what the board asks of its host. The targets shift by one pixel per icon or slot, so a
// trail's target tells which one it was aimed at.
class HostStub : public PlayBoardHost {
public:
    FPoint HintTrailTarget(int icon) override { return {900.0f + icon, 100.0f}; }
    FPoint MistakeTrailTarget(int slot) override { return {800.0f + slot, 300.0f}; }
    WidgetContainer* TrailLayer() override { return layer; }
    void BoardFinished() override { ++finished; }
    void SwitchTool() override { ++toolSwitches; }
    // Inserting into a set succeeds only for a new value, so the first query of a flag answers
    // true and later ones false.
    bool FirstTime(const std::string& flag) override { return seen.insert(flag).second; }
    void ShowNotice(const std::string& name) override { notices.push_back(name); }
    void PlaySound(const std::string& name) override { sounds.push_back(name); }

    WidgetContainer* layer = nullptr;
    int finished = 0;
    int toolSwitches = 0;
    std::set<std::string> seen;
    std::vector<std::string> notices;
    std::vector<std::string> sounds;
};

// Takes text rows of a square board and stores them column first, as solution[x][y].
PuzzleInfo Puzzle(const std::vector<std::string>& rows)
{
    PuzzleInfo puzzle;
    puzzle.solution.assign(rows.size(), std::vector<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows.size(); ++x)
            puzzle.solution[x][y] = rows[y][x] == '1';
    return puzzle;
}

// A missing animator or variable gives -1, so it cannot be mistaken for a real value such as a
// delay of 0.
int IntVar(Animator* animator, const char* name)
{
    const ScriptValue* value = animator ? animator->variables.Find(name) : nullptr;
    return value ? value->toInt() : -1;
}

// A board inside the script fixture's layer. That same layer serves as the host's trail layer, so
// the board and its trails are siblings there.
struct BoardFixture : ScriptFixture {
    explicit BoardFixture(const std::vector<std::string>& rows, int allowance = 2)
    {
        Library(kBoardScripts);
        host.layer = layer;
        GridSettings settings;
        settings.mistakes = allowance;
        // Without catalogue images a cell is one pixel: mouse positions are cells.
        board = new PlayTileGrid(Puzzle(rows), settings, host, random, 768);
        layer->AddWidget(board);
    }

    void Stroke(int code, CellPos from, CellPos to)
    {
        // Adding half a pixel aims at the middle of a one-pixel cell. The code is the button: 1
        // reveals with the default tool.
        board->MouseDown(from.x + 0.5f, from.y + 0.5f, code);
        board->MouseDrag(to.x + 0.5f, to.y + 0.5f);
        board->MouseUp(to.x + 0.5f, to.y + 0.5f, code);
    }

    std::mt19937 random{5};
    HostStub host;
    PlayTileGrid* board = nullptr;
};

}  // namespace

TEST(PlayTileGrid, NumbersAnimateInThenTheBoardOpens)
{
    BoardFixture f({"110", "000", "011"});
    EXPECT_TRUE(f.board->IsDisabled());
    f.board->ShowNumbers();
    // During the intro the numbers are separate child widgets and the board's own numbers stay
    // invisible. Once the intro is over the children are gone and the opacity is 1.
    EXPECT_EQ(f.board->NumbersOpacity(), 0.0f);
    EXPECT_EQ(f.board->CountChildren(), 6);  // clues: columns 1, 1 1, 1; rows 2, -, 2
    f.Ticks(200);                            // delays are below 160
    EXPECT_FALSE(f.board->IsDisabled());
    EXPECT_EQ(f.board->NumbersOpacity(), 1.0f);
    EXPECT_EQ(f.board->CountChildren(), 0);
}

TEST(PlayTileGrid, StrokesStartCellAnimationsAndTrails)
{
    BoardFixture f({"110", "000", "011"});
    f.board->ShowNumbers();
    f.Ticks(200);
    f.board->AttachMeters(true, true);
    // Icon 0 starts full and icon 1 needs two charges, exactly what the two tiles of the next
    // stroke deliver.
    f.board->Rules().Hints().Reset(3, 2, 1);

    f.Stroke(1, {0, 0}, {1, 0});
    AnimationWidget* first = f.board->CellAnimation({0, 0});
    AnimationWidget* second = f.board->CellAnimation({1, 0});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(IntVar(first, "delay"), 0);
    EXPECT_EQ(IntVar(second, "delay"), 11);
    // The scripts are also told the board's size, 3 cells a side.
    EXPECT_EQ(IntVar(second, "dim"), 3);
    ASSERT_TRUE(first->Current());
    EXPECT_EQ(first->Current()->name, "tile_solid");
    EXPECT_TRUE(f.board->AnyCellAnimationPending());

    // Two trails fly in the host's layer toward the charging icon.
    int trails = 0;
    // The layer holds the board as well, so children that are not animation widgets are skipped
    // before counting.
    for (Widget* child : f.layer->GetChildren()) {
        auto* trail = dynamic_cast<AnimationWidget*>(child);
        if (!trail)
            continue;
        ++trails;
        // Icon 1 is the charging one, and the host places it at 900 + 1.
        EXPECT_EQ(IntVar(trail, "target_x"), 901);
        EXPECT_EQ(IntVar(trail, "target_y"), 100);
        EXPECT_EQ(trail->Current()->name, "revealed_tile");
    }
    EXPECT_EQ(trails, 2);
    // The second cell's script ends at 11 + 3 = 14 updates and its trail at 11 + 20 = 31, so 40
    // updates cover both.
    f.Ticks(40);
    EXPECT_FALSE(f.board->AnyCellAnimationPending());
    EXPECT_EQ(f.board->Rules().PendingTrailCount(), 0);
    EXPECT_EQ(f.host.sounds, (std::vector<std::string>{"Glow"}));   // the second icon is full
    EXPECT_EQ(f.host.notices, (std::vector<std::string>{"hint_intro"}));
}

TEST(PlayTileGrid, MistakesTellTheHostAndTheLastOneFinishes)
{
    BoardFixture f({"110", "000", "011"}, 2);
    f.board->ShowNumbers();
    f.Ticks(200);
    f.board->AttachMeters(true, true);
    // Row 1 has no tiles, so both single-cell reveals in this test are mistakes against an
    // allowance of 2.
    f.Stroke(1, {0, 1}, {0, 1});
    EXPECT_EQ(f.host.notices, (std::vector<std::string>{"mistake_intro"}));
    f.Stroke(1, {1, 1}, {1, 1});
    EXPECT_EQ(f.host.notices.size(), 1u);  // once per player
    EXPECT_EQ(f.host.finished, 1);
    EXPECT_TRUE(f.board->IsDisabled());
    EXPECT_FALSE(f.board->HasFailed());
    // The trail needs 20 updates to arrive, and the board reports failure only after that.
    f.Ticks(30);
    EXPECT_TRUE(f.board->HasFailed());
}

TEST(PlayTileGrid, AnExplodedBoardShakesBackToRest)
{
    BoardFixture f({"110", "000", "011"});
    // The constants are shared by the whole test program, so they are cleared at the end to keep
    // them out of other tests.
    SetConstant("explosion_grid_speed_horiz", ScriptValue(14.0f));
    SetConstant("explosion_grid_speed_vert", ScriptValue(10.0f));
    SetConstant("explosion_grid_spring_horiz", ScriptValue(0.12f));
    SetConstant("explosion_grid_spring_vert", ScriptValue(0.12f));
    SetConstant("explosion_grid_dampening", ScriptValue(0.9f));
    f.board->ShowNumbers();
    f.Ticks(200);
    const float restX = f.board->GetX();
    f.board->AnimationSignal(0, "explode");
    EXPECT_TRUE(f.board->IsShaking());
    f.Ticks(1);
    EXPECT_NE(f.board->GetX(), restX);
    f.Ticks(2000);
    EXPECT_FALSE(f.board->IsShaking());
    // The comparison has no tolerance: the shake must put the board back exactly where it was, not
    // merely close to it.
    EXPECT_EQ(f.board->GetX(), restX);
    ClearConstants();
}

TEST(PlayTileGrid, TheRevealFadesTheTilesAndEndsOnTime)
{
    BoardFixture f({"11", "10"});
    SetConstant("art_reveal_delay", ScriptValue(30));
    SetConstant("art_reveal_speed", ScriptValue(40));
    // The script sets a variable and then persists, so reading done as 1 later proves that the
    // fade script has run on the cell.
    f.Library(R"(<animation name="fade_tile"><define done="1"/><persist/></animation>)");
    f.board->ShowNumbers();
    f.Ticks(200);
    f.Stroke(1, {0, 0}, {0, 1});
    f.Stroke(1, {1, 0}, {1, 0});
    // Lets the cell scripts settle into their persist before the art is built, since the reveal
    // continues from there with the fade.
    f.Ticks(40);
    EXPECT_EQ(f.board->RemainingTiles(), 0);
    EXPECT_FALSE(f.board->AnyCellAnimationPending());

    PuzzleInfo puzzle = Puzzle({"11", "10"});
    // The picture is column first like the solution, so the -1 in the second column is the hole at
    // (1,1).
    puzzle.picture = {{0, 5}, {9, -1}};
    auto* art = new PlayArtGrid(puzzle, *f.board, f.random, 768);
    f.layer->AddWidget(art);
    // Two columns: delays 20 * (k + 1) / 2 + 30 = 40, 50, 60, 70, shuffled.
    EXPECT_EQ(art->EndTime(), 70 + 40);
    AnimationWidget* cell = f.board->CellAnimation({1, 0});
    ASSERT_NE(cell, nullptr);
    // The schedule uses the board's x * n + y order, which puts cell (1,0) at index 2.
    const int index = 1 * 2 + 0;
    // Subtracting the start delay of 30 leaves 10, 20, 30 or 40 for the script, which can read it
    // under either spelling of the name.
    EXPECT_EQ(IntVar(cell, "fade_delay"), art->Schedule().delays[index] - 30);
    EXPECT_EQ(IntVar(cell, "fade-delay"), art->Schedule().delays[index] - 30);
    EXPECT_EQ(IntVar(cell, "done"), 1);  // the fade script ran after the persist
    // The end time is 110, and the art counts as finished only once that has passed: not after 110
    // updates, but after 111.
    f.Ticks(110);
    EXPECT_FALSE(art->HasFinished());
    f.Ticks(1);
    EXPECT_TRUE(art->HasFinished());
    ClearConstants();
}
