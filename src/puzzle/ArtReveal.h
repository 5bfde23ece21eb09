// The puzzle's picture: how a mosaic cell is coloured and drawn, and when each
// cell of a completed board fades in.
#pragma once

#include <random>
#include <vector>

namespace tilvora {

class Graphics;
class Image;

// The tile sheet of every picture and its number of shades; set once at
// start-up from the catalogue ("ArtTiles") and the constant "shades".
struct ArtSettings {
    Image* tiles = nullptr;
    int shades = 1;
};
ArtSettings& GameArtSettings();

// A picture cell value v is t * S + s: cel t of the sheet in shade s (0 the
// lightest); -1 is no tile.
int ArtCel(int value, int shades);
// Grey level 0-255 the cel is colourised with.
int ArtShadeLevel(int value, int shades);

// Draws one picture cell centred in cell (x, y) of cells `cellSize` pixels
// wide, at the given opacity (0-255). Nothing for v < 0 or without a sheet.
void DrawArtCell(Graphics& graphics, const ArtSettings& art, double cellSize, int value, int x, int y,
                 int alpha = 255);

// When each cell of an N x N picture starts to appear, column by column,
// and the tick at which the last one is whole.
struct RevealSchedule {
    std::vector<int> delays;  // [x * N + y], update ticks
    int endTime = 0;
};

// revealDelay is "art_reveal_delay", revealLength "art_reveal_speed".
RevealSchedule MakeRevealSchedule(int size, int revealDelay, int revealLength, std::mt19937& random);

// Opacity of a cell at `clock`: -1 while it has not started, then rising to
// 255 over revealLength ticks.
int RevealAlpha(int clock, int delay, int revealLength);

}  // namespace tilvora
