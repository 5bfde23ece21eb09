// Picture import on small pictures drawn in the test: cells from opaque or
// dark pixels, colours matched to cels and shades, refusals with reasons.
#include "puzzle/PictureImport.h"

#include "puzzle/PuzzleCatalogue.h"
#include "render/ImageFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvora;

namespace {

// Pixels are packed as alpha, red, green, blue from the top byte down, so kRed is opaque (232, 52,
// 52), the same colour as the second palette entry in Options.
constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kRed = 0xFFE83434;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Each character of the rows becomes a block of scale x scale pixels.
ImageData Picture(const std::vector<std::string>& rows, int scale, std::uint32_t ink, std::uint32_t paper)
{
    // Pixels are appended row by row, unlike the solution grids, which are indexed by column
    // first. Dividing by the scale maps a pixel to its character: at scale 8, pixels 8 to 15
    // belong to character 1.
    ImageData image;
    image.width = static_cast<int>(rows[0].size()) * scale;
    image.height = static_cast<int>(rows.size()) * scale;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(rows[y / scale][x / scale] == '#' ? ink : paper);
    return image;
}

// Turns a solution stored as [x][y] back into text rows so that it compares directly with the
// drawn picture; a grid without columns gives no rows.
std::vector<std::string> Rows(const GridColumns& columns)
{
    std::vector<std::string> rows(columns.empty() ? 0 : columns[0].size());
    for (const auto& column : columns)
        for (std::size_t y = 0; y < column.size(); ++y)
            rows[y] += column[y] ? '#' : '.';
    return rows;
}

// A palette position is the cel number used in the expected picture values: 0 near white, 1 red, 2
// near black. With two shades, a picture value is cel * 2 + shade.
PictureImportOptions Options(int size)
{
    PictureImportOptions options;
    options.size = size;
    options.shades = 2;
    options.palette = {{250, 250, 250}, {232, 52, 52}, {20, 20, 20}};
    return options;
}

const std::vector<std::string> kHeart = {".#.#.", "#####", "#####", ".###.", "..#.."};

}  // namespace

TEST(PictureImport, opaquePixelsBecomeTilesInTheirColour)
{
    // A margin of transparent pixels around the heart is cut away first.
    std::vector<std::string> framed = {".......", "..#.#..", ".#####.", ".#####.", "..###..", "...#...", "......."};
    // The frame is 7 x 7 characters, but the import asks for 5 x 5 cells. The tiles line up with
    // the heart only because the margin goes before the picture is divided into cells.
    const PictureImportResult result = ImportPicture(Picture(framed, 8, kRed, kClear), Options(5));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(Rows(result.solution), kHeart);
    EXPECT_EQ(result.retouches, 0);
    // Holes carry -1 in the picture; the red tiles match cel 1 at its lightest shade, value 2.
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(result.picture[x][y], result.solution[x][y] ? 1 * 2 + 0 : -1) << x << "," << y;
}

TEST(PictureImport, withoutTransparencyDarkPixelsAreTiles)
{
    // Ink and paper are both fully opaque here, so alpha cannot tell tiles from holes and
    // brightness decides instead.
    const PictureImportResult result = ImportPicture(Picture(kHeart, 6, kBlack, kWhite), Options(5));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(Rows(result.solution), kHeart);
    EXPECT_EQ(result.picture[0][1], 2 * 2 + 1);  // the near-black cel, darker shade
}

TEST(PictureImport, refusesWithAReason)
{
    // The diagonal picture can be repaired by a retouch, so the allowance must be 0 for its
    // ambiguity to surface as a refusal.
    PictureImportOptions noRetouch = Options(2);
    noRetouch.maxRetouches = 0;
    PictureImportOptions fewClues = Options(5);
    fewClues.maxNumberCount = 2;
    PictureImportOptions noPalette = Options(5);
    noPalette.palette.clear();
    // The last field is only a fragment searched for in the returned reason, so the wording around
    // it may change without breaking the cases.
    const struct { const char* why; ImageData image; PictureImportOptions options; const char* reason; } cases[] = {
        {"nothing opaque", Picture({"..", ".."}, 4, kRed, kClear), Options(5), "no opaque pixel"},
        {"only white", Picture({"..", ".."}, 4, kBlack, kWhite), Options(5), "no dark pixel"},
        {"two diagonal tiles", Picture({"#.", ".#"}, 4, kRed, kClear), noRetouch, "undecided"},
        {"three runs a line", Picture({"#.#.#", ".....", "#.#.#", ".....", "#.#.#"}, 4, kRed, kClear), fewClues, "clues"},
        {"no palette", Picture(kHeart, 4, kRed, kClear), noPalette, "palette"},
        {"size 26", Picture(kHeart, 4, kRed, kClear), Options(26), "size"},
    };
    for (const auto& c : cases) {
        const PictureImportResult result = ImportPicture(c.image, c.options);
        EXPECT_FALSE(result.ok) << c.why;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.why << ": " << result.reason;
    }
}

TEST(PictureImport, retouchesAnAmbiguousPictureIntoASolvableOne)
{
    // The same diagonal picture that is refused without retouches passes with the default
    // allowance: changing one cell leaves one or three tiles, and line logic solves either.
    const PictureImportResult result = ImportPicture(Picture({"#.", ".#"}, 4, kRed, kClear), Options(2));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.retouches, 1);
}

TEST(PictureImport, coloursMatchCelAndShade)
{
    const std::vector<Rgb> palette = {{250, 250, 250}, {232, 52, 52}};
    // Shade s of 4 is drawn at (8 - s) * 255 / 8.
    EXPECT_EQ(NearestArtValue({232, 52, 52}, palette, 4), 4);
    // Level 191 is shade 2 of 4, (8 - 2) * 255 / 8, so the scaled red belongs to cel 1 and the
    // value is 1 * 4 + 2 = 6.
    EXPECT_EQ(NearestArtValue({232 * 191 / 255, 52 * 191 / 255, 52 * 191 / 255}, palette, 4), 6);
    // Shade 3 of the white cel is 250 * 159 / 255 = 155, the closest match to 160; shade 2 would
    // be 187.
    EXPECT_EQ(NearestArtValue({160, 160, 160}, palette, 4), 3);  // darkest white shade is grey
}

TEST(PictureImport, paletteIsTheMeanOfEachCel)
{
    // Split into two columns and one row, the 4 x 2 sheet holds two cels of 2 x 2 pixels, with the
    // pixels listed row by row.
    ImageData sheet;
    sheet.width = 4;
    sheet.height = 2;
    // Left cel: red with one transparent pixel (ignored); right cel: half black, half white.
    sheet.pixels = {kRed, kRed, kBlack, kWhite,
                    kClear, kRed, kWhite, kBlack};
    const std::vector<Rgb> palette = ArtTilePalette(sheet, 2, 1);
    ASSERT_EQ(palette.size(), 2u);
    // Counting the transparent pixel as black would pull this mean down to 174 instead of 232.
    EXPECT_EQ(palette[0].red, 0xE8);
    EXPECT_EQ(palette[0].green, 0x34);
    // Two black and two white pixels average 127.5, which is expected to round up.
    EXPECT_EQ(palette[1].red, 128);
}

TEST(PictureImport, elementReadsBackThroughTheCatalogueReader)
{
    const PictureImportResult result = ImportPicture(Picture(kHeart, 6, kRed, kClear), Options(5));
    ASSERT_TRUE(result.ok);
    // The element has no enclosing tags of its own, so the test wraps it as the first puzzle of
    // the first set and mode, then looks it up at 0, 0, 0. Comparing both grids shows that tiles,
    // colours and the -1 of holes survive the trip through text.
    const std::string xml = PuzzleElementXml("heart", 1, result);
    PuzzleCatalogue catalogue;
    PuzzleStats(catalogue, "<game><mode><set>" + xml + "</set></mode></game>", "import");
    const PuzzleInfo* info = catalogue.GetPuzzleInfo(0, 0, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, "heart");
    EXPECT_EQ(info->solution, result.solution);
    EXPECT_EQ(info->picture, result.picture);
}
