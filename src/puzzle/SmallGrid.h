// Thumbnail boards: the empty board look of a grid size ("SmallGrid<N>")
// and the picture board of the puzzle preview, which shows a completed
// puzzle's picture cell by cell over it.
#pragma once

#include "puzzle/PuzzleCatalogue.h"
#include "script/ButtonWidget.h"

namespace tilvora {

class SmallGrid : public ActiveWidget {
public:
    // The image "SmallGrid<size>": the widget is one cel large and the image
    // is drawn 3 pixels up and left of it, so its frame lies around the cells.
    explicit SmallGrid(int size);

    int Size() const { return size_; }
    // Pixels per cell: (cel width - 6) / N.
    double CellScale() const { return cellScale_; }

protected:
    void drawImage(Graphics& graphics) override;
    void drawBoardImage(Graphics& graphics);

    int size_;
    double cellScale_ = 0.0;
};

// The preview of one puzzle: a completed puzzle shows its picture, any
// other one the empty board. It takes no clicks.
class SmallArtGrid : public SmallGrid {
public:
    SmallArtGrid(const GridColumns& picture, float atX, float atY, bool completed);

    bool ShowsPicture() const { return !picture_.empty(); }
    bool DrawsEmptyGrid() const { return drawEmptyGrid_; }

protected:
    bool hasContent() const override;
    void drawImage(Graphics& graphics) override;

private:
    GridColumns picture_;  // empty when the picture is not shown
    bool drawEmptyGrid_ = true;
};

}  // namespace tilvora
