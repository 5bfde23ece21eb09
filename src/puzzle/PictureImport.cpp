// Picture import: area sampling into cells, thresholds, retouching and
// colour matching.
#include "puzzle/PictureImport.h"

#include "puzzle/LineSolver.h"
#include "render/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tilvora {

namespace {

// Coverage (0..1) and straight colour of every cell, indexed [x * size + y].
struct CellSamples {
    std::vector<double> coverage;
    std::vector<Rgb> colour;
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
};

bool HasTransparency(const ImageData& image)
{
    // One pixel that is not fully opaque is enough to make alpha, rather than darkness, the
    // measure for the whole picture.
    for (std::uint32_t pixel : image.pixels)
        if ((pixel >> 24) != 0xFF)
            return true;
    return false;
}

// How much a pixel belongs to the picture: its alpha, or for a picture
// without transparency its darkness.
double Ink(std::uint32_t pixel, bool byAlpha)
{
    if (byAlpha)
        return static_cast<double>(pixel >> 24) / 255.0;
    // Weighted brightness of the red, green and blue bytes, turned round below so that black
    // counts 1 and white 0.
    const double luminance = 0.299 * ((pixel >> 16) & 0xFF) + 0.587 * ((pixel >> 8) & 0xFF) + 0.114 * (pixel & 0xFF);
    return 1.0 - luminance / 255.0;
}

Box InkBox(const ImageData& image, bool byAlpha)
{
    // Starts inside out, with left and top at the far edges and right and bottom at 0. If no pixel
    // has enough ink it stays that way and empty() reports it.
    Box box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Faint pixels do not stretch the box: on a picture without transparency, a grey of
            // 240 has ink of about 0.06 and is passed over.
            if (Ink(image.pixels[static_cast<std::size_t>(y) * image.width + x], byAlpha) < 0.1)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

// The ink box centred in a square, cut into size x size cells; each pixel
// adds to the cell its centre falls in.
CellSamples SampleCells(const ImageData& image, const Box& box, int size, bool byAlpha)
{
    const int side = std::max(box.right - box.left, box.bottom - box.top);
    // The shorter direction is padded equally on both sides, so the origin may lie outside the
    // picture. A box 40 wide and 20 high with its top at 10 gets originY 0. Only pixels of the box
    // itself are read, so the padding just counts as no ink.
    const double originX = box.left - (side - (box.right - box.left)) / 2.0;
    const double originY = box.top - (side - (box.bottom - box.top)) / 2.0;
    const std::size_t cells = static_cast<std::size_t>(size) * size;
    std::vector<double> ink(cells, 0.0), red(cells, 0.0), green(cells, 0.0), blue(cells, 0.0);
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            const int cx = std::clamp(static_cast<int>((x + 0.5 - originX) * size / side), 0, size - 1);
            const int cy = std::clamp(static_cast<int>((y + 0.5 - originY) * size / side), 0, size - 1);
            const std::size_t i = static_cast<std::size_t>(cx) * size + cy;
            // Colours are summed by ink, so faint edge pixels hardly tint a cell; dividing by the
            // summed ink later gives the average back.
            const double weight = Ink(pixel, byAlpha);
            ink[i] += weight;
            red[i] += weight * ((pixel >> 16) & 0xFF);
            green[i] += weight * ((pixel >> 8) & 0xFF);
            blue[i] += weight * (pixel & 0xFF);
        }
    }
    // The mean area of a cell, not the number of pixels it received: side 10 cut into 4 gives
    // 6.25, while single cells get 4, 6 or 9 pixels. Coverage is therefore relative to that mean
    // and can pass 1.
    const double pixelsPerCell = static_cast<double>(side) * side / cells;
    CellSamples samples;
    for (std::size_t i = 0; i < cells; ++i) {
        samples.coverage.push_back(ink[i] / pixelsPerCell);
        // Keeps the division defined for a cell without ink, whose sums are zero and whose colour
        // comes out black.
        const double w = std::max(ink[i], 1e-9);
        samples.colour.push_back({static_cast<int>(std::lround(red[i] / w)), static_cast<int>(std::lround(green[i] / w)),
                                  static_cast<int>(std::lround(blue[i] / w))});
    }
    return samples;
}

GridColumns ToColumns(const std::vector<int>& cells, int size)
{
    GridColumns columns(size, std::vector<int>(size, 0));
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            columns[x][y] = cells[static_cast<std::size_t>(x) * size + y];
    return columns;
}

struct Attempt {
    bool solved = false;
    int sweeps = 0;
    std::vector<int> undecided;  // cell indices x * size + y
};

Attempt Solve(const std::vector<int>& cells, int size)
{
    // The clues are taken from the cells themselves, so at least one solution exists. The solver
    // then starts from an empty grid and sees only the clues; a complete result means they lead to
    // this grid and no other.
    std::vector<LineClue> columns, rows;
    CluesOfSolution(ToColumns(cells, size), columns, rows);
    const LineSolveResult result = SolveByLines(columns, rows);
    Attempt attempt;
    attempt.solved = result.complete;
    attempt.sweeps = result.sweeps;
    // These indices need no conversion, since the solver stores its cells column by column as
    // well.
    for (std::size_t i = 0; i < result.cells.size(); ++i)
        if (result.cells[i] == CellState::unknown)
            attempt.undecided.push_back(static_cast<int>(i));
    return attempt;
}

// The length of the longest clue list over all columns and rows, which the import compares with
// the number of clues a panel can hold.
int MostClues(const std::vector<int>& cells, int size)
{
    std::vector<LineClue> columns, rows;
    CluesOfSolution(ToColumns(cells, size), columns, rows);
    std::size_t most = 0;
    for (const auto& clue : columns)
        most = std::max(most, clue.size());
    for (const auto& clue : rows)
        most = std::max(most, clue.size());
    return static_cast<int>(most);
}

// Whether a cell has an edge neighbour of its own kind (or the border, for a
// hole): retouches that grow or dent the outline look better than stray dots.
bool TouchesSameKind(const std::vector<int>& cells, int cell, int size)
{
    const int x = cell / size, y = cell % size;
    const int kind = cells[cell];
    const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : neighbours) {
        // Outside the grid counts as hole, so a hole on the edge is never a stray dot, while a
        // tile there still needs a neighbouring tile.
        if (n[0] < 0 || n[1] < 0 || n[0] >= size || n[1] >= size) {
            if (kind == 0)
                return true;
        } else if (cells[static_cast<std::size_t>(n[0]) * size + n[1]] == kind) {
            return true;
        }
    }
    return false;
}

// Flips undecided cells, those nearest the threshold first, keeping the flip
// that leaves the fewest undecided cells, until line logic solves the grid.
bool Retouch(std::vector<int>& cells, const CellSamples& samples, double threshold, int size,
             int maxRetouches, Attempt& attempt, int& retouches)
{
    // Each trial solves the whole grid again, so this cap bounds the cost of one retouch.
    constexpr std::size_t kTrials = 14;
    attempt = Solve(cells, size);
    retouches = 0;
    while (!attempt.solved) {
        // On failure the attempt and the retouch count keep their last state, which the caller
        // puts into its message.
        if (retouches >= maxRetouches)
            return false;
        std::vector<int> candidates = attempt.undecided;
        // Cells whose coverage is close to the threshold were the narrowest decisions, so flipping
        // them alters the picture least. With threshold 0.5, a cell at 0.48 is tried before one at
        // 0.7.
        std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
            return std::fabs(samples.coverage[a] - threshold) < std::fabs(samples.coverage[b] - threshold);
        });
        candidates.resize(std::min(candidates.size(), kTrials));
        bool found = false;
        std::vector<int> bestCells;
        Attempt best;
        std::pair<int, std::size_t> bestKey;  // (stray dot, undecided cells left)
        for (int cell : candidates) {
            std::vector<int> trial = cells;
            trial[cell] = 1 - trial[cell];
            Attempt tried = Solve(trial, size);
            // Pairs compare by their first member, so a flip that touches its own kind beats a
            // stray dot even if the stray dot would leave fewer cells undecided.
            const std::pair<int, std::size_t> key(TouchesSameKind(trial, cell, size) ? 0 : 1,
                                                  tried.solved ? 0 : tried.undecided.size());
            // The strict comparison lets the earlier candidate win a tie, which is the one nearer
            // the threshold.
            if (!found || key < bestKey) {
                found = true;
                best = tried;
                bestCells = trial;
                bestKey = key;
            }
        }
        if (!found)
            return false;
        // The best flip is kept even if it leaves no fewer cells undecided than before; the
        // retouch limit is what ends the loop then.
        cells = bestCells;
        attempt = best;
        ++retouches;
    }
    return true;
}

// The colour of a cell that the retouching turned into a tile comes from
// its most covered neighbour.
Rgb CellColour(const CellSamples& samples, int x, int y, int size)
{
    const std::size_t own = static_cast<std::size_t>(x) * size + y;
    // The lowest threshold the import tries is 0.35, so a cell that became a tile by its coverage
    // keeps its own colour. Only a retouched cell can fall below this limit.
    if (samples.coverage[own] >= 0.15)
        return samples.colour[own];
    std::size_t best = own;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= size || ny >= size)
                continue;
            const std::size_t i = static_cast<std::size_t>(nx) * size + ny;
            if (samples.coverage[i] > samples.coverage[best])
                best = i;
        }
    return samples.colour[best];
}

// The format must take the double first and then at most two ints; arguments it does not use are
// ignored. Text beyond 199 characters is cut off.
std::string Format(const char* format, double a, int b = 0, int c = 0)
{
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

}  // namespace

int NearestArtValue(const Rgb& rgb, const std::vector<Rgb>& palette, int shades)
{
    int best = 0;
    double bestDistance = -1.0;
    for (std::size_t cel = 0; cel < palette.size(); ++cel) {
        for (int shade = 0; shade < shades; ++shade) {
            // Must stay the same formula as ArtShadeLevel, so that colours are matched against the
            // shades the game really draws.
            const int level = (2 * shades - shade) * 255 / (2 * shades);
            const double r = palette[cel].red * level / 255, g = palette[cel].green * level / 255,
                         b = palette[cel].blue * level / 255;
            const double redMean = (rgb.red + r) / 2.0;
            const double dr = rgb.red - r, dg = rgb.green - g, db = rgb.blue - b;
            // Squared distance with weights that shift between red and blue according to the mean
            // red, which follows the eye better than plain RGB distance. No root is needed, as
            // distances are only compared.
            const double distance = (2.0 + redMean / 256.0) * dr * dr + 4.0 * dg * dg +
                                    (2.0 + (255.0 - redMean) / 256.0) * db * db;
            // A negative best distance marks that nothing has been compared yet. On a tie the
            // lower value stays, meaning the earlier cel or the lighter shade.
            if (bestDistance < 0.0 || distance < bestDistance) {
                bestDistance = distance;
                // Packs cel and shade the way ArtCel and ArtShadeLevel take them apart: with 4
                // shades, cel 2 in shade 1 is 9.
                best = static_cast<int>(cel) * shades + shade;
            }
        }
    }
    return best;
}

std::vector<Rgb> ArtTilePalette(const ImageData& artTiles, int cols, int rows)
{
    std::vector<Rgb> palette;
    // An empty palette is the sign of failure here, and ImportPicture refuses to work with one.
    if (cols < 1 || rows < 1 || artTiles.width < cols || artTiles.height < rows)
        return palette;
    // Whole-number division: pixels left over at the right and bottom edges of the sheet belong to
    // no cel.
    const int celWidth = artTiles.width / cols, celHeight = artTiles.height / rows;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            double weight = 0, red = 0, green = 0, blue = 0;
            for (int y = row * celHeight; y < (row + 1) * celHeight; ++y)
                for (int x = col * celWidth; x < (col + 1) * celWidth; ++x) {
                    const std::uint32_t pixel = artTiles.pixels[static_cast<std::size_t>(y) * artTiles.width + x];
                    const double alpha = (pixel >> 24) / 255.0;
                    // Weighting by alpha keeps the colour hidden in transparent pixels out of the
                    // average.
                    weight += alpha;
                    red += alpha * ((pixel >> 16) & 0xFF);
                    green += alpha * ((pixel >> 8) & 0xFF);
                    blue += alpha * (pixel & 0xFF);
                }
            weight = std::max(weight, 1e-9);
            // Cels are added row by row, so a cel's place in the palette is row * cols + col.
            palette.push_back({static_cast<int>(std::lround(red / weight)), static_cast<int>(std::lround(green / weight)),
                               static_cast<int>(std::lround(blue / weight))});
        }
    }
    return palette;
}

PictureImportResult ImportPicture(const ImageData& image, const PictureImportOptions& options)
{
    PictureImportResult result;
    const int size = options.size;
    if (size < 1 || size > 25) {
        result.reason = "the size must be 1 to 25";
        return result;
    }
    if (options.palette.empty() || options.shades < 1) {
        result.reason = "no ArtTiles palette to match the colours with";
        return result;
    }
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        result.reason = "the picture has no pixels";
        return result;
    }
    const bool byAlpha = HasTransparency(image);
    const Box box = InkBox(image, byAlpha);
    if (box.empty()) {
        result.reason = byAlpha ? "the picture has no opaque pixel" : "the picture has no dark pixel";
        return result;
    }
    const CellSamples samples = SampleCells(image, box, size, byAlpha);
    // A negative option asks for the default of a third of the size but at least 2: size 15 allows
    // 5 retouches, size 5 allows 2.
    const int maxRetouches = options.maxRetouches >= 0 ? options.maxRetouches : std::max(2, size / 3);
    std::string reasons;
    // Tried in order of preference. Each threshold starts from freshly cut cells, so retouches
    // made for one do not carry over to the next.
    for (double threshold : {0.5, 0.42, 0.58, 0.35}) {
        std::vector<int> cells(samples.coverage.size());
        int tiles = 0;
        for (std::size_t i = 0; i < cells.size(); ++i)
            tiles += cells[i] = samples.coverage[i] >= threshold ? 1 : 0;
        // An empty grid would be solved at once by its empty clues, so it has to be turned away
        // before the solver sees it.
        if (tiles == 0) {
            reasons += Format("at threshold %.2f no cell is covered enough; ", threshold);
            continue;
        }
        Attempt attempt;
        int retouches = 0;
        if (!Retouch(cells, samples, threshold, size, maxRetouches, attempt, retouches)) {
            reasons += Format("at threshold %.2f line logic leaves %d cells undecided even after %d retouches; ",
                              threshold, static_cast<int>(attempt.undecided.size()), retouches);
            continue;
        }
        // A limit of zero or less switches this check off. It comes after the retouching because
        // flips change the clues.
        if (options.maxNumberCount > 0 && MostClues(cells, size) > options.maxNumberCount) {
            reasons += Format("at threshold %.2f a line needs %d clues, more than the %d a panel holds; ",
                              threshold, MostClues(cells, size), options.maxNumberCount);
            continue;
        }
        // A later threshold replaces an earlier success only with strictly fewer retouches, so
        // ties go to the preferred one. No retouches at all cannot be beaten, which is why the
        // loop stops there.
        if (result.ok && retouches >= result.retouches)
            continue;
        result.ok = true;
        result.solution = ToColumns(cells, size);
        result.sweeps = attempt.sweeps;
        result.retouches = retouches;
        result.threshold = threshold;
        if (retouches == 0)
            break;
    }
    if (!result.ok) {
        // Drops the final separator, a semicolon and a space, that each reason ends with.
        result.reason = reasons.substr(0, reasons.size() >= 2 ? reasons.size() - 2 : 0);
        return result;
    }
    // Cells without a tile keep -1, which DrawArtCell skips and PuzzleElementXml writes as two
    // zeros.
    result.picture.assign(size, std::vector<int>(size, -1));
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            if (result.solution[x][y])
                result.picture[x][y] = NearestArtValue(CellColour(samples, x, y, size), options.palette, options.shades);
    return result;
}

std::string PuzzleElementXml(const std::string& name, int difficulty, const PictureImportResult& result)
{
    const int size = static_cast<int>(result.solution.size());
    std::string grid, picture;
    // The outer loop runs over y, so the text is written row by row although the data is stored by
    // column. A result without a solution gives empty elements.
    for (int y = 0; y < size; ++y) {
        if (y > 0) {
            grid += ' ';
            picture += ' ';
        }
        for (int x = 0; x < size; ++x) {
            grid += result.solution[x][y] ? '1' : '0';
            const int value = result.picture[x][y];
            if (value < 0) {
                picture += "00";
            } else {
                // Two letters make a base-26 number, high digit first: value 30 is 1 * 26 + 4 and
                // becomes BE. Values up to 675 stay within A to Z.
                picture += static_cast<char>('A' + value / 26);
                picture += static_cast<char>('A' + value % 26);
            }
        }
    }
    return "<puzzle name=\"" + name + "\" difficulty=\"" + std::to_string(difficulty) + "\" steps=\"" +
           std::to_string(result.sweeps) + "\">\n  <grid>" + grid + "</grid>\n  <picture>" + picture +
           "</picture>\n</puzzle>\n";
}

}  // namespace tilvora
