// Picture boards: the mosaic of a puzzle's picture, and the board that
// reveals it cell by cell over a completed tile board.
#pragma once

#include "puzzle/ArtReveal.h"
#include "puzzle/PlayTileGrid.h"

namespace tilvora {

// A board of the puzzle's picture cells, laid out like its tile board.
class ArtGrid : public Grid {
public:
    ArtGrid(const PuzzleInfo& puzzle, int screenHeight);

    // Every picture cell at full opacity.
    void Draw(Graphics& graphics) override;
};

// The picture fading in over a completed board, whose tiles fade out.
class PlayArtGrid : public ArtGrid {
public:
    PlayArtGrid(const PuzzleInfo& puzzle, PlayTileGrid& board, std::mt19937& random, int screenHeight);

    int Clock() const { return clock_; }
    int EndTime() const { return schedule_.endTime; }
    bool HasFinished() const { return clock_ > schedule_.endTime; }
    const RevealSchedule& Schedule() const { return schedule_; }

    void Update() override;
    void Draw(Graphics& graphics) override;

private:
    int clock_ = 0;
    int revealLength_ = 0;
    RevealSchedule schedule_;
};

}  // namespace tilvora
