// Feeds arbitrary clues and cells to the line solver, and arbitrary small
// pictures to the picture import; line narrowing must stay sound.
#include "puzzle/LineSolver.h"
#include "puzzle/PictureImport.h"
#include "render/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tilvora;

namespace {

// Runs one of two checks, picked by the lowest bit of the first input byte, on the bytes after it.
// The line check aborts if solving alters a known cell, or alters anything while reporting a
// contradiction. The import check aborts if a successful import has the wrong number of rows.
// Input too short for its check is passed over.
void FuzzLine(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::size_t runs = data[0] % 14;
    const std::size_t length = data[1] % 30;
    if (size < 2 + runs + length)
        return;
    LineClue clue;
    // A byte of 1 gives a run of 0, and 31 gives a run of 30, one longer than the longest line of
    // 29 cells.
    for (std::size_t i = 0; i < runs; ++i)
        clue.push_back(static_cast<int>(data[2 + i] % 32) - 1);  // zero and negative runs too
    std::vector<CellState> cells;
    // The remainders 0, 1 and 2 become the cell states -1, 0 and 1.
    for (std::size_t i = 0; i < length; ++i)
        cells.push_back(static_cast<CellState>(static_cast<int>(data[2 + runs + i] % 3) - 1));
    const std::vector<CellState> before = cells;
    if (!SolveLine(clue, cells)) {
        if (cells != before)
            std::abort();  // a contradiction leaves the line as it was
        return;
    }
    for (std::size_t i = 0; i < length; ++i)
        if (before[i] != CellState::unknown && cells[i] != before[i])
            std::abort();  // known cells never change
}

void FuzzImport(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return;
    ImageData image;
    image.width = 1 + data[0] % 16;
    image.height = 1 + data[1] % 16;
    const int boardSize = 1 + data[2] % 6;
    for (int i = 0; i < image.width * image.height; ++i) {
        std::uint32_t pixel = 0;
        // Pixel bytes wrap round the input, so a short one still fills a 16 by 16 picture: with 5
        // bytes, the first pixel takes bytes 3, 4, 0 and 1.
        for (int b = 0; b < 4; ++b)
            pixel = (pixel << 8) | data[(3 + static_cast<std::size_t>(i) * 4 + b) % size];
        image.pixels.push_back(pixel);
    }
    PictureImportOptions options;
    options.size = boardSize;
    options.shades = 3;
    options.palette = {{255, 255, 255}, {200, 40, 40}, {20, 20, 20}};
    const PictureImportResult result = ImportPicture(image, options);
    if (result.ok && (static_cast<int>(result.solution.size()) != boardSize ||
                      static_cast<int>(result.picture.size()) != boardSize))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        FuzzLine(data + 1, size - 1);
    else
        FuzzImport(data + 1, size - 1);
    return 0;
}
