// Thumbnail boards.
#include "puzzle/SmallGrid.h"

#include "puzzle/ArtReveal.h"
#include "render/Graphics.h"
#include "render/Image.h"

#include <string>

namespace tilvora {

namespace {

constexpr int kFrame = 3;  // the board image's frame around the cells

}  // namespace

// n = -1: an ActiveWidget keeps the given position.
SmallGrid::SmallGrid(int size) : ActiveWidget(0.0f, 0.0f, "SmallGrid" + std::to_string(size), -1), size_(size)
{
    // An image 106 pixels wide gives (106 - 6) / 10 = 10 pixels per cell for size 10. Without an
    // image or with size 0 the scale stays 0.
    if (Image* image = DynamicWidget::GetImage(); image && size > 0)
        cellScale_ = static_cast<double>(image->GetWidth() - 2 * kFrame) / size;
}

void SmallGrid::drawBoardImage(Graphics& graphics)
{
    // The negative offset puts the corner of cell (0, 0) at the widget's origin.
    if (Image* image = DynamicWidget::GetImage())
        graphics.DrawImage(image, -kFrame, -kFrame, cel);
}

void SmallGrid::drawImage(Graphics& graphics)
{
    drawBoardImage(graphics);
}

SmallArtGrid::SmallArtGrid(const GridColumns& picture, float atX, float atY, bool completed)
    : SmallGrid(static_cast<int>(picture.size()))
{
    Move(atX, atY);
    homeX = atX;
    homeY = atY;
    mouseVisible = false;
    // Otherwise picture_ stays empty, so the art loops draw nothing and only the empty board
    // appears.
    if (completed) {
        picture_ = picture;
        drawEmptyGrid_ = false;
    }
}

bool SmallArtGrid::hasContent() const
{
    // A completed puzzle with an empty picture has no content.
    return (drawEmptyGrid_ && DynamicWidget::GetImage() != nullptr) || !picture_.empty();
}

void SmallArtGrid::drawImage(Graphics& graphics)
{
    if (drawEmptyGrid_)
        drawBoardImage(graphics);
    const ArtSettings& art = GameArtSettings();
    // Each column is walked to its own length, so uneven pictures stay in bounds.
    for (int x = 0; x < static_cast<int>(picture_.size()); ++x)
        for (int y = 0; y < static_cast<int>(picture_[x].size()); ++y)
            DrawArtCell(graphics, art, cellScale_, picture_[x][y], x, y);
}

}  // namespace tilvora
