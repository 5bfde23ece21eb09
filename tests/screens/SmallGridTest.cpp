// Thumbnail boards: size and cell scale from the grid size's image, the
// frame drawn around the widget, and a completed puzzle's picture drawn
// instead of the empty board.
#include "ScreenTestSupport.h"

#include "puzzle/ArtReveal.h"
#include "puzzle/SmallGrid.h"
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace tilvora;
using namespace tilvora::test;

namespace {

const char* kAssets = R"(<assets><persistent>
    <image path="select" name="SmallGrid5"/>
    <image path="select" name="SmallGrid10"/>
    <image path="board" name="ArtTiles" cols="4" rows="2"/>
  </persistent></assets>)";

// The image draws of a frame: (image, x, y) of every quad, in order.
struct Quad {
    Image* image;
    float x, y;
};

std::vector<Quad> Draw(Widget& widget)
{
    RecordingTarget target(1024, 768);
    {
        Graphics graphics(&target);
        widget.Draw(graphics);
        graphics.FlushBatch();
    }
    std::vector<Quad> quads;
    for (const TargetCall& call : target.calls) {
        if (call.op == "DrawImageBatch")
            for (const BatchQuad& quad : call.quads)
                quads.push_back({call.image, quad.x, quad.y});
        else if (call.op == "DrawImage" || call.op == "DrawImageTransformed")
            quads.push_back({call.image, call.x, call.y});
    }
    return quads;
}

GridColumns Picture(int size, int value)
{
    GridColumns picture(size, std::vector<int>(size, value));
    picture[1][2] = -1;  // no tile here
    return picture;
}

}  // namespace

TEST(SmallGrid, SizeAndCellScaleComeFromTheGridImage)
{
    ScreenStage stage;
    TestImages images({{"SmallGrid5", {36, 36}}, {"SmallGrid10", {206, 206}}, {"ArtTiles", {16, 16}}}, kAssets);
    struct Case {
        int size;
        int width;
        double scale;
    };
    const Case cases[] = {{5, 36, 6.0}, {10, 206, 20.0}, {15, 0, 0.0}};  // no image for 15
    for (const Case& c : cases) {
        SmallGrid grid(c.size);
        EXPECT_EQ(grid.GetWidth(), c.width) << c.size;
        EXPECT_DOUBLE_EQ(grid.CellScale(), c.scale) << c.size;
    }
}

TEST(SmallGrid, CompletedPuzzlesShowThePictureOthersTheEmptyBoard)
{
    ScreenStage stage;
    TestImages images({{"SmallGrid5", {36, 36}}, {"ArtTiles", {16, 16}}}, kAssets);
    GameArtSettings().tiles = GetImage("ArtTiles");
    GameArtSettings().shades = 4;
    Image* board = GetImage("SmallGrid5");
    ASSERT_NE(board, nullptr);

    SmallArtGrid empty(Picture(5, 9), 10, 20, false);
    EXPECT_EQ(empty.GetX(), 10);
    EXPECT_EQ(empty.GetY(), 20);
    EXPECT_FALSE(empty.mouseVisible);
    EXPECT_FALSE(empty.ShowsPicture());
    std::vector<Quad> quads = Draw(empty);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].image, board);
    // The frame lies around the widget (drawn in its own coordinates).
    EXPECT_EQ(quads[0].x, -3);
    EXPECT_EQ(quads[0].y, -3);

    SmallArtGrid done(Picture(5, 9), 10, 20, true);
    EXPECT_TRUE(done.ShowsPicture());
    EXPECT_FALSE(done.DrawsEmptyGrid());
    quads = Draw(done);
    ASSERT_EQ(quads.size(), 24u);  // every cell but the one without a tile
    for (const Quad& quad : quads)
        EXPECT_EQ(quad.image, GameArtSettings().tiles);
    GameArtSettings() = ArtSettings();
}
