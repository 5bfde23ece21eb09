// Turning a picture into a puzzle: the solution from the picture's opaque
// (or, in a picture without transparency, dark) pixels, the mosaic from its
// colours matched to the ArtTiles cels and shades. Only pictures whose
// solution line logic reaches without guessing are accepted; a few cells
// nearest the threshold may be retouched to get there.
#pragma once

#include "puzzle/PuzzleCatalogue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tilvora {

struct ImageData;

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

struct PictureImportOptions {
    int size = 10;              // N of the N x N board
    int shades = 4;             // shades per ArtTiles cel
    std::vector<Rgb> palette;   // full-brightness colour of each ArtTiles cel
    int maxNumberCount = 0;     // most clues a line may have; 0 = any
    int maxRetouches = -1;      // cells that may be flipped; -1 = size / 3, at least 2
};

struct PictureImportResult {
    bool ok = false;
    std::string reason;        // why not, when !ok
    GridColumns solution;      // solution[x][y], 0 or 1
    GridColumns picture;       // picture[x][y], cel * shades + shade, -1 for holes
    int sweeps = 0;
    int retouches = 0;         // cells flipped against the picture
    double threshold = 0.5;    // coverage a cell needed to become a tile
};

PictureImportResult ImportPicture(const ImageData& image, const PictureImportOptions& options);

// The mean colour of every cel of an ArtTiles sheet (cols x rows cels, row by row),
// weighted by alpha.
std::vector<Rgb> ArtTilePalette(const ImageData& artTiles, int cols, int rows);

// The drawable colour closest to rgb: cel * shades + shade; shade s is drawn
// at grey level (2 shades - s) * 255 / (2 shades).
int NearestArtValue(const Rgb& rgb, const std::vector<Rgb>& palette, int shades);

// The "puzzle" element of puzzles.xml for a result.
std::string PuzzleElementXml(const std::string& name, int difficulty, const PictureImportResult& result);

}  // namespace tilvora
