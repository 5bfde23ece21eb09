// Picture boards and the picture reveal.
#include "puzzle/ArtGrid.h"

#include "script/Constants.h"

namespace tilvora {

// Draws a puzzle's picture cells, either all at full opacity or fading in one by one on a tick
// clock. The reveal's constructor fixes the schedule once; after that Update advances the clock
// and Draw turns clock and delay into an opacity for each cell. The tile board is handed the same
// delays, so both boards work from one schedule.
ArtGrid::ArtGrid(const PuzzleInfo& puzzle, int screenHeight) : Grid(puzzle.picture, screenHeight) {}

void ArtGrid::Draw(Graphics& graphics)
{
    const ArtSettings& art = GameArtSettings();
    for (int x = 0; x < size_; ++x)
        for (int y = 0; y < size_; ++y)
            DrawArtCell(graphics, art, tileSize_, cells_[x * size_ + y], x, y);
}

PlayArtGrid::PlayArtGrid(const PuzzleInfo& puzzle, PlayTileGrid& board, std::mt19937& random, int screenHeight)
    : ArtGrid(puzzle, screenHeight), revealLength_(GetConstantInt("art_reveal_speed"))
{
    const int revealDelay = GetConstantInt("art_reveal_delay");
    schedule_ = MakeRevealSchedule(size_, revealDelay, revealLength_, random);
    board.FadeTiles(schedule_.delays, revealDelay);
}

void PlayArtGrid::Update()
{
    ArtGrid::Update();
    ++clock_;
    MarkDirty();
}

void PlayArtGrid::Draw(Graphics& graphics)
{
    // The board image is not drawn: the picture lies over the tile board.
    const ArtSettings& art = GameArtSettings();
    for (int x = 0; x < size_; ++x) {
        for (int y = 0; y < size_; ++y) {
            const int index = x * size_ + y;
            const int alpha = RevealAlpha(clock_, schedule_.delays[index], revealLength_);
            // A negative alpha means the cell's delay has not passed yet, so nothing covers the
            // tile there.
            if (alpha >= 0)
                DrawArtCell(graphics, art, tileSize_, cells_[index], x, y, alpha);
        }
    }
}

}  // namespace tilvora
