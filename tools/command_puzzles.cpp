// tilvora-tool puzzles: proves the shipped puzzles solvable by line logic,
// turns pictures into puzzles, and serves the puzzle generator.
#include "ToolCommands.h"

#include "files/FatalMessage.h"
#include "files/Localization.h"
#include "files/Pack.h"
#include "files/PakInterface.h"
#include "files/XMLParser.h"
#include "puzzle/LineSolver.h"
#include "puzzle/PictureImport.h"
#include "puzzle/PuzzleCatalogue.h"
#include "puzzle/PuzzleCheck.h"
#include "render/ImageFile.h"
#include "script/Constants.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace tilvora;

namespace {

// Grid text as in puzzles.xml: rows of '0'/'1' separated by blanks, into
// columns (solution[x][y]). false when a row holds another character.
bool ParseGridText(const std::string& text, std::vector<std::vector<int>>& solution)
{
    // Columns are created as rows reach them and padded at the end, so rows of different length
    // are accepted and a short one counts as ending in 0: "10 1" gives column 0 as 1,1 and column
    // 1 as 0,0. Blank text succeeds with an empty solution, which the caller has to test for. On
    // false the solution is left partly filled.
    solution.clear();
    std::istringstream rows(text);
    std::string row;
    int y = 0;
    while (rows >> row) {
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (row[x] != '0' && row[x] != '1')
                return false;
            // x rises by one from 0, so at most one column is missing here and a single append is
            // enough.
            if (solution.size() <= x)
                solution.emplace_back();
            // A column first met in row y gets zeros for the rows above it: in "1 11" column 1
            // starts at y = 1 and becomes 0,1.
            solution[x].resize(y + 1, 0);
            solution[x][y] = row[x] - '0';
        }
        ++y;
    }
    for (auto& column : solution)
        column.resize(y, 0);
    return true;
}

// One grid per input line; one answer per line, flushed at once, so that a
// generator can keep this process open and ask many times:
//   "solved SWEEPS LINE_SOLVES", "stuck UNKNOWN SWEEPS x,y ..." or "bad".
int RunSolve()
{
    // Runs to the end of the input and then returns 0. Stuck and malformed grids show in the
    // answers, not in the exit status.
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::vector<int>> solution;
        // An empty input line parses without error, so the empty grid is turned away separately.
        // It still gets an answer, which keeps questions and answers in step for the process at
        // the other end.
        if (!ParseGridText(line, solution) || solution.empty()) {
            std::printf("bad\n");
            std::fflush(stdout);
            continue;
        }
        std::vector<LineClue> columns, rows;
        // The solver is given the clues and not the solution, so "solved" means that line logic
        // alone filled the grid from them.
        CluesOfSolution(solution, columns, rows);
        const LineSolveResult result = SolveByLines(columns, rows);
        if (result.complete) {
            std::printf("solved %d %d\n", result.sweeps, result.lineSolves);
        } else {
            int unknown = 0;
            std::string cells;
            const int height = static_cast<int>(rows.size());
            // The solver's cells run column by column: with height 5, index 7 is x = 7 / 5 = 1 and
            // y = 7 % 5 = 2. A grid that got this far has at least one row, so the divisor is not
            // zero.
            for (std::size_t i = 0; i < result.cells.size(); ++i) {
                if (result.cells[i] != CellState::unknown)
                    continue;
                ++unknown;
                cells += " " + std::to_string(i / height) + "," + std::to_string(i % height);
            }
            std::printf("stuck %d %d%s\n", unknown, result.sweeps, cells.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}

// Where the definition files come from: a data folder or a pack.
class DataSource {
public:
    // Has to succeed before the other methods are used, since it decides between folder and pack.
    // A path that is not a directory, including one that does not exist, is tried as a pack, and
    // AddPack gives the answer.
    bool open(const std::string& path)
    {
        // The overload with an error code reports failure as false instead of throwing, so an
        // unreadable path simply goes on to the pack attempt.
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            folder_ = path;
            return true;
        }
        pak_ = std::make_unique<PakInterface>();
        return pak_->AddPack(path);
    }

    // false when the file is missing.
    bool read(const std::string& name, std::string& bytes) const
    {
        // On success bytes is replaced as a whole, and when the file is missing it keeps its old
        // content. LoadData relies on the first to reuse one buffer for all its files.
        if (!pak_) {
            std::ifstream in(std::filesystem::path(folder_) / name, std::ios::binary);
            if (!in)
                return false;
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return true;
        }
        // Pack entries are looked up by normalized name, so the name asked for has to go through
        // the same function first.
        const auto found = pak_->Catalogue().find(PakInterface::NormalizeName(name));
        if (found == pak_->Catalogue().end())
            return false;
        const PakRecord& record = found->second;
        bytes.resize(record.size);
        // The pack's data is stored with each byte XORed with kPackKey. The record gives the start
        // and size of the file within its collection, and the loop undoes the XOR while copying.
        for (std::uint64_t i = 0; i < record.size; ++i)
            bytes[i] = static_cast<char>(record.collection->data[record.start + i] ^ kPackKey);
        return true;
    }

    // A file name as the pack layer finds it: below the folder, or in the pack.
    std::string path(const std::string& name) const { return pak_ ? name : folder_ + "/" + name; }

    // An image by folder and name (extension tried as the game does).
    std::unique_ptr<ImageData> loadImage(const std::string& path, const std::string& name) const
    {
        // An empty folder must not leave a leading slash: "" and "a" give "a", while "images" and
        // "a" give "images/a". The data folder is put in front only when there is no pack.
        const std::string file = (path.empty() ? "" : path + "/") + name;
        return LoadImage(pak_ ? file : folder_ + "/" + file, false);
    }

private:
    std::string folder_;
    // Null means folder mode, and every method that builds a name or reads a file branches on it.
    // In pack mode folder_ stays empty.
    std::unique_ptr<PakInterface> pak_;
};

// The names constants.xml defines. The values come from the game's own
// constants reader (ReadConstants), which evaluates them as expressions.
class ConstantNames : public Parser {
public:
    // Parsing happens in the constructor body, where names is already constructed and calls to
    // OnElementStart reach this class. The object is therefore complete once built, and callers
    // just take its names.
    ConstantNames(std::string bytes, const std::string& name) { ParseBuffer(std::move(bytes), name); }

    void OnElementStart(const std::string& name) override
    {
        // The attribute names are the constants: a define element with attributes a="1" and b="2"
        // adds both a and b.
        if (name == "define")
            for (const auto& entry : CurrentEvent().attributes)
                names.insert(entry.first);
    }

    std::set<std::string> names;
};

// The names assets.xml declares, with the path and cel grid of each image.
class AssetDeclarations : public Parser {
public:
    struct ImageDeclaration {
        std::string path;  // folder of the file, relative to the data root
        int cols = 1;
        int rows = 1;
    };

    // As with ConstantNames, the whole buffer is parsed here, and names and images can be read as
    // soon as the object exists.
    AssetDeclarations(std::string bytes, const std::string& name) { ParseBuffer(std::move(bytes), name); }

    void OnElementStart(const std::string& name) override
    {
        // All these kinds share one set of names, so the later name checks tell whether something
        // is declared, not whether it is an image or a sound.
        static const std::set<std::string> declarations = {"image", "piece", "sound", "voice", "ambience", "music", "alias"};
        if (declarations.count(name) && HasAttribute("name"))
            names.insert(GetAttribute("name"));
        // A repeated image name overwrites the earlier entry. Columns and rows are raised to at
        // least 1 because ImageCelSize divides by them.
        if (name == "image")
            images[GetAttribute("name")] = {GetAttribute("path"), std::max(1, GetAttributeInt("cols", 1)),
                                            std::max(1, GetAttributeInt("rows", 1))};
    }

    // Returns null for an undeclared image. The pointer leads into the images map, so it is good
    // only while this object lives.
    const ImageDeclaration* image(const std::string& name) const
    {
        const auto found = images.find(name);
        return found == images.end() ? nullptr : &found->second;
    }

    std::set<std::string> names;
    std::map<std::string, ImageDeclaration> images;
};

// The music names of every set of sets.xml, in file order per mode.
class SetMusicNames : public Parser {
public:
    SetMusicNames(std::string bytes, const std::string& name) { ParseBuffer(std::move(bytes), name); }

    void OnElementStart(const std::string& name) override
    {
        // A music element belongs to the set opened last, so the order in the file decides. Music
        // ahead of the first set is ignored.
        if (name == "music" && !sets.empty())
            sets.back().second.push_back(GetAttribute("name"));
        else if (name == "set")
            sets.emplace_back(GetAttribute("name"), std::vector<std::string>());
    }

    std::vector<std::pair<std::string, std::vector<std::string>>> sets;  // (set name, music names)
};

// Everything one check run learns from the data. The limits hold pointers to assetNames and
// constantNames of the same object, so pass it by reference: the pointers in a copy would still
// lead to the original.
struct LoadedData {
    PuzzleCatalogue catalogue;
    PuzzleCheckLimits limits;
    std::set<std::string> assetNames;
    std::set<std::string> constantNames;
    std::vector<std::pair<std::string, std::vector<std::string>>> setMusic;
    std::map<std::string, AssetDeclarations::ImageDeclaration> images;
    // Stays false without localization.xml, and the checks of display names and puzzle texts are
    // then left out.
    bool hasTexts = false;
    std::vector<std::string> problems;  // of the data as a whole
};

// Fills one catalogue from several files in turn, with puzzles.xml first. Without that file
// nothing else is read and the result is false. Other gaps become entries in problems or printed
// notes, so that one run can report as many of them as possible.
bool LoadData(const DataSource& source, LoadedData& data)
{
    std::vector<std::string> fatal;
    // While the data loads, fatal messages are collected instead of going to the previous handler.
    // The lambda refers to the local vector, so the previous handler has to be back before this
    // function returns.
    const FatalMessageHandler previous =
        SetFatalMessageHandler([&fatal](const std::string& message) { fatal.push_back(message); });
    std::string bytes;
    bool found = source.read("properties/puzzles.xml", bytes);
    if (found) {
        // The reader objects are wanted for their constructors, which enter what they read into
        // the shared catalogue. The variables themselves are not used afterwards.
        PuzzleStats puzzles(data.catalogue, bytes, "properties/puzzles.xml");
        if (source.read("properties/game.xml", bytes))
            GameStats game(data.catalogue, bytes, "properties/game.xml");
        else
            data.problems.push_back("properties/game.xml is missing");
        if (source.read("properties/sets.xml", bytes)) {
            SetStats sets(data.catalogue, bytes, "properties/sets.xml");
            // The same bytes are parsed a second time for the music names, which CheckSetNames
            // compares with the declared assets.
            data.setMusic = SetMusicNames(bytes, "properties/sets.xml").sets;
        } else
            data.problems.push_back("properties/sets.xml is missing");
        if (source.read("properties/constants.xml", bytes)) {
            data.constantNames = ConstantNames(bytes, "properties/constants.xml").names;
            // The constants are kept outside this function's objects, so old ones are cleared
            // before the file is evaluated. GetConstantInt can be asked only after the Constants
            // object has been built.
            ClearConstants();
            Constants evaluated(source.path("properties/constants.xml"));
            data.limits.maxNumberCount = GetConstantInt("max_number_count");
            data.limits.shades = GetConstantInt("shades");
            // A pointer to the names is set only when the file was read. CheckSetNames treats a
            // null assetNames, set the same way below, as "no list to check against".
            data.limits.constantNames = &data.constantNames;
        }
        // This stands outside the branch so that it also judges the limits' starting values when
        // constants.xml could not be read.
        if (data.limits.maxNumberCount < 1 || data.limits.shades < 1)
            data.problems.push_back("constants.xml needs max_number_count and shades of at least 1");
        if (source.read("properties/assets.xml", bytes)) {
            AssetDeclarations assets(bytes, "properties/assets.xml");
            // The number of picture cels is the product of the grid: 8 columns and 4 rows give 32.
            // Both factors are at least 1, so a declared sheet does not give 0, and 0 can mark a
            // missing one below.
            if (const auto* art = assets.image("ArtTiles"))
                data.limits.artTileCels = art->cols * art->rows;
            data.assetNames = assets.names;
            data.images = assets.images;
            data.limits.assetNames = &data.assetNames;
        } else {
            std::printf("note: no assets.xml; board images and sounds are not checked\n");
        }
        if (data.limits.artTileCels == 0)
            std::printf("note: no ArtTiles image in assets.xml; picture cells checked against \"ZZ\" only\n");
        // Cleared even when no localization.xml follows, so texts of an earlier load cannot answer
        // for this data.
        ClearTexts();
        ClearSetTexts();
        if (source.read("properties/localization.xml", bytes)) {
            MyLocalization texts(bytes, "properties/localization.xml");
            data.hasTexts = true;
        }
    }
    // Restored first; only then do the collected messages join the problems, where they make the
    // check fail.
    SetFatalMessageHandler(previous);
    for (const std::string& message : fatal)
        data.problems.push_back(message);
    return found;
}

// What the map, the selection screens and the play screen look up for each
// listed set: its picture, its map button, its music and its names.
void CheckSetNames(const LoadedData& data, std::vector<std::string>& problems)
{
    // Without assets.xml the declared names are unknown, and reporting each name as undeclared
    // would be noise. The caller passes data.problems as the output list; that works because this
    // function reads other members of data and does not walk that list.
    const bool hasAssets = data.limits.assetNames != nullptr;
    for (int mode = 0; mode < PuzzleCatalogue::kModeCount; ++mode) {
        for (int set = 0; set < data.catalogue.GetSetCount(mode); ++set) {
            const SetInfo* info = data.catalogue.GetSetInfo(mode, set);
            std::vector<std::string> assets = {info->name + "_select"};
            // The map button is required only in mode 0 and only for a set with a map position; x
            // = 0 and y = 0 together count as having none.
            if (mode == 0 && (info->x != 0 || info->y != 0))
                assets.push_back("map_" + info->name + "_btn");
            for (const std::string& name : assets)
                if (hasAssets && !data.assetNames.count(name))
                    problems.push_back("set " + info->name + ": assets.xml does not declare " + name);
            if (data.hasTexts && GetText(info->name).empty())
                problems.push_back("set " + info->name + ": localization.xml has no display name");
            // The short name is required for sets of mode 1 only.
            if (data.hasTexts && mode == 1 && GetText(info->name + "_short").empty())
                problems.push_back("set " + info->name + ": localization.xml has no " + info->name + "_short");
        }
    }
    // This walks the sets as sets.xml lists them, not the catalogue's, so the music of each set
    // element in that file is checked.
    for (const auto& [setName, music] : data.setMusic) {
        if (music.empty())
            problems.push_back("set " + setName + " has no music");
        for (const std::string& name : music)
            if (hasAssets && !data.assetNames.count(name))
                problems.push_back("set " + setName + ": assets.xml does not declare the music " + name);
    }
}

// The logical screen the boards are laid out for.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The size of one cel in pixels, that is, of the sheet divided by its columns and rows.
struct CelSize {
    int width = 0;
    int height = 0;
};

// The cel size of a declared image; false when it is not declared (the
// name checks report that) or cannot be loaded (reported here).
bool ImageCelSize(const DataSource& source, const LoadedData& data, const std::string& name, CelSize& out,
                  std::vector<std::string>& problems)
{
    // out is written only on success, so the result has to be tested before the size is used.
    const auto found = data.images.find(name);
    if (found == data.images.end())
        return false;
    const std::unique_ptr<ImageData> image = source.loadImage(found->second.path, name);
    if (!image) {
        problems.push_back("cannot load the image " + name);
        return false;
    }
    // Whole-number division: a sheet 330 wide with 4 columns gives cels 82 wide. The divisors are
    // at least 1 from AssetDeclarations.
    out.width = image->width / found->second.cols;
    out.height = image->height / found->second.rows;
    return true;
}

// Each board size against its images: square cells, the board and its clue
// panels on the screen left of the notepad, the board picture covering
// panels and cells, and clue glyphs that fit their number cells.
void CheckBoardGeometry(const DataSource& source, const LoadedData& data, std::vector<std::string>& problems)
{
    // Many puzzles share a board size. The set keeps each size once, so its images are loaded and
    // its problems reported once.
    std::set<int> sizes;
    for (int mode = 0; mode < PuzzleCatalogue::kModeCount; ++mode)
        for (int set = 0; set < data.catalogue.GetPuzzleSetCount(mode); ++set)
            for (int p = 0; p < data.catalogue.GetPuzzleCount(mode, set); ++p)
                sizes.insert(static_cast<int>(data.catalogue.GetPuzzleInfo(mode, set, p)->solution.size()));
    CelSize notepad, numbers;
    // These two images do not depend on the board size and are loaded once. If one is unavailable,
    // only the comparisons that need it are skipped.
    const bool hasNotepad = ImageCelSize(source, data, "notepad", notepad, problems);
    const bool hasNumbers = ImageCelSize(source, data, "GridNumbers", numbers, problems);
    for (int size : sizes) {
        const auto settings = data.catalogue.gridSettings.find(size);
        const std::string n = std::to_string(size);
        CelSize tile, board;
        // The tile image gives the cell size that all further sums rest on, so a size without grid
        // settings or without that image is passed over here.
        if (settings == data.catalogue.gridSettings.end() || size < 1 ||
            !ImageCelSize(source, data, "G" + n + "TileHighlight", tile, problems))
            continue;
        // The offsets are the room for the clues: offsetX to the left of the cells, offsetY above
        // them.
        const int offsetX = settings->second.offsetX, offsetY = settings->second.offsetY;
        const int cells = size * tile.width;
        const std::string grid = "grid " + n + ": ";
        if (tile.width != tile.height)
            problems.push_back(grid + "G" + n + "TileHighlight is not square");
        if (cells + offsetY > kScreenHeight)
            problems.push_back(grid + "cells and column clues are taller than the screen");
        // The free height is halved, and the same distance is used from the left edge. With 10
        // cells of 40 and offsets 150 and 120, the margin is (768 - 400 - 120) / 2 = 124 and the
        // board ends at 124 + 150 + 400 = 674. A notepad 300 wide starts at 724, so this fits.
        const int margin = (kScreenHeight - cells - offsetY) / 2;
        if (hasNotepad && margin + offsetX + cells > kScreenWidth - notepad.width)
            problems.push_back(grid + "the board reaches under the notepad");
        if (ImageCelSize(source, data, "Grid" + n, board, problems) &&
            (board.width < offsetX + cells || board.height < offsetY + cells))
            problems.push_back(grid + "Grid" + n + " does not cover the clue panels and the cells");
        // The most numbers a line can need, from filled and empty cells in turn: 5 cells allow 3
        // (1 0 1 0 1). The data's own maximum may lower it, even to 0, so it is tested before the
        // divisions. With offsetX 150 and 5 numbers, each has 150 / 5 = 30 pixels.
        const int perLine = std::min(data.limits.maxNumberCount, (size + 1) / 2);
        if (hasNumbers && perLine >= 1 &&
            (numbers.width > std::min(tile.width, offsetX / perLine) ||
             numbers.height > std::min(tile.width, offsetY / perLine)))
            problems.push_back(grid + "GridNumbers cels are larger than a number cell");
    }
}

// Display name and per-set puzzle text of every puzzle of a listed set.
void CheckTexts(const PuzzleCatalogue& catalogue, PuzzleCheckResult& result)
{
    // Call this only with the texts loaded, and before PrintResult, so that what it adds is
    // printed with the puzzle.
    if (!HasText(result.name))
        result.problems.push_back("localization.xml has no display name for it");
    const SetInfo* set = catalogue.GetSetInfo(result.mode, result.set);
    if (set && GetPuzzleText(set->name, result.puzzle).empty())
        result.problems.push_back("localization.xml has no puzzle text for it in set " + set->name);
}

// Prints one line per puzzle. Problems follow on the same line, divided by semicolons, as in
// "FAILED: first; second".
void PrintResult(const PuzzleCheckResult& result)
{
    std::printf("mode %d set %2d puzzle %2d  %-26s %2dx%-2d  rating %d  sweeps %2d  difficulty %4d  %s",
                result.mode, result.set, result.puzzle, result.name.c_str(), result.size,
                result.size, result.difficulty, result.sweeps, DifficultyFigure(result),
                result.passed() ? "ok" : "FAILED:");
    for (std::size_t i = 0; i < result.problems.size(); ++i)
        std::printf("%s %s", i == 0 ? "" : ";", result.problems[i].c_str());
    std::printf("\n");
}

// Returns 0 only if each puzzle passed and the data as a whole has no problem, 1 for a failed
// check or unreadable data and 2 for wrong usage, so that scripts can tell them apart.
int RunCheck(const std::vector<std::string>& args)
{
    if (args.size() > 2) {
        std::fprintf(stderr, "usage: tilvora-tool puzzles check [DIR|PAK]\n");
        return 2;
    }
    // args[0] is the word "check", so a given path is args[1]. Without one, the data folder is
    // used if it exists here, otherwise main.pak.
    std::string path = args.size() == 2 ? args[1] : "data";
    std::error_code error;
    if (args.size() < 2 && !std::filesystem::is_directory(path, error))
        path = "main.pak";
    DataSource source;
    if (!source.open(path)) {
        std::fprintf(stderr, "puzzles: %s is neither a data folder nor a readable pack\n", path.c_str());
        return 1;
    }
    LoadedData data;
    if (!LoadData(source, data)) {
        std::fprintf(stderr, "puzzles: %s has no properties/puzzles.xml\n", path.c_str());
        return 1;
    }
    for (const std::string& problem : CheckCatalogueShape(data.catalogue))
        data.problems.push_back(problem);
    CheckSetNames(data, data.problems);
    CheckBoardGeometry(source, data, data.problems);
    int passed = 0, failed = 0;
    // The results are kept and changed in place: CheckTexts adds to them before they are printed
    // and counted, and CheckDifficultyCurve afterwards needs the full list.
    std::vector<PuzzleCheckResult> results = CheckPuzzles(data.catalogue, data.limits);
    for (PuzzleCheckResult& result : results) {
        if (data.hasTexts)
            CheckTexts(data.catalogue, result);
        PrintResult(result);
        ++(result.passed() ? passed : failed);
    }
    for (const std::string& problem : CheckDifficultyCurve(data.catalogue, results))
        data.problems.push_back(problem);
    for (const std::string& problem : data.problems)
        std::printf("catalogue: %s\n", problem.c_str());
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && data.problems.empty() ? 0 : 1;
}

// Difficulty rating 1 (easy) to 5 by board size, so that boards of different
// sizes never share a rating; within a size the line solver's figure orders
// the puzzles (puzzles check).
int DifficultyOf(int size)
{
    // The bounds are inclusive: 5 gives 1, 6 and 10 give 2, 15 gives 3, 20 gives 4 and 25 gives 5.
    return size <= 5 ? 1 : size <= 10 ? 2 : size <= 15 ? 3 : size <= 20 ? 4 : 5;
}

// Size 0 and an empty name mean "not given", and ParseImportArguments refuses both.
struct ImportArguments {
    std::string image;
    std::string name;
    std::string dataFolder = "data";
    int size = 0;
    int shades = 0;  // 0: the data's "shades" constant
};

bool ParseImportArguments(const std::vector<std::string>& args, ImportArguments& out)
{
    if (args.size() < 2)
        return false;
    out.image = args[1];
    // Options come in pairs after "import" and the image. A repeated option keeps its last value;
    // an unknown one, or a number that does not parse, ends in false.
    for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
        const std::string& option = args[i];
        const std::string& value = args[i + 1];
        int number = 0;
        if (option == "--name")
            out.name = value;
        else if (option == "--data")
            out.dataFolder = value;
        else if ((option == "--size" || option == "--shades") && StringToInt(value, number))
            (option == "--size" ? out.size : out.shades) = number;
        else
            return false;
    }
    // The loop stops before an option without a value, and the even count catches it: import,
    // image, --size, 10, --name, fox makes 6, while a lone --shades at the end makes 7.
    return (args.size() % 2) == 0 && !out.name.empty() && out.size > 0;
}

// Palette, shades, clue room and grid settings of a data folder or pack.
bool LoadImportSettings(const std::string& folder, PictureImportOptions& options, PuzzleCatalogue& grids,
                        std::string& error)
{
    // The source is needed only while loading; what outlasts this call is in options and grids.
    // puzzles.xml is not read, so the imported puzzle does not mix with the shipped ones.
    DataSource source;
    std::string bytes;
    if (!source.open(folder) || !source.read("properties/assets.xml", bytes)) {
        error = folder + " has no properties/assets.xml (a data folder or pack)";
        return false;
    }
    const AssetDeclarations assets(bytes, "properties/assets.xml");
    const AssetDeclarations::ImageDeclaration* art = assets.image("ArtTiles");
    if (!art) {
        error = "assets.xml declares no ArtTiles image";
        return false;
    }
    const std::unique_ptr<ImageData> sheet = source.loadImage(art->path, "ArtTiles");
    if (!sheet) {
        error = "cannot load the ArtTiles image of " + folder;
        return false;
    }
    options.palette = ArtTilePalette(*sheet, art->cols, art->rows);
    if (source.read("properties/constants.xml", bytes)) {
        ClearConstants();
        Constants evaluated(source.path("properties/constants.xml"));
        // A positive number from the command line wins over the constant. The clue limit has no
        // option and is taken from the data whenever constants.xml is there.
        if (options.shades <= 0)
            options.shades = GetConstantInt("shades");
        options.maxNumberCount = GetConstantInt("max_number_count");
    }
    if (options.shades <= 0) {
        error = "no --shades and no \"shades\" constant in constants.xml";
        return false;
    }
    if (source.read("properties/game.xml", bytes))
        GameStats game(grids, bytes, "properties/game.xml");
    return true;
}

int RunImport(const std::vector<std::string>& args)
{
    ImportArguments arguments;
    if (!ParseImportArguments(args, arguments)) {
        std::fprintf(stderr, "usage: tilvora-tool puzzles import IMAGE --size N --name NAME [--shades S] [--data DIR]\n");
        return 2;
    }
    PictureImportOptions options;
    options.size = arguments.size;
    options.shades = arguments.shades;
    PuzzleCatalogue catalogue;
    std::string error;
    if (!LoadImportSettings(arguments.dataFolder, options, catalogue, error)) {
        std::fprintf(stderr, "puzzles import: %s\n", error.c_str());
        return 1;
    }
    // The picture's path is used as given, not looked up below the data folder.
    const std::unique_ptr<ImageData> image = LoadImage(arguments.image, false);
    if (!image) {
        std::fprintf(stderr, "puzzles import: cannot load the picture %s\n", arguments.image.c_str());
        return 1;
    }
    const PictureImportResult result = ImportPicture(*image, options);
    if (!result.ok) {
        std::fprintf(stderr, "puzzles import: %s does not make a puzzle with one solution that line logic "
                     "reaches: %s\n", arguments.image.c_str(), result.reason.c_str());
        return 1;
    }
    const std::string xml = PuzzleElementXml(arguments.name, DifficultyOf(arguments.size), result);

    // The element goes through the real reader and the same checks as the shipped puzzles.
    PuzzleStats(catalogue, "<game><mode><set>" + xml + "</set></mode></game>", "import");
    PuzzleCheckLimits limits;
    limits.maxNumberCount = options.maxNumberCount;
    limits.shades = options.shades;
    limits.artTileCels = static_cast<int>(options.palette.size());
    const PuzzleCheckResult check = CheckPuzzle(catalogue, 0, 0, 0, limits);
    for (const std::string& problem : check.problems)
        std::fprintf(stderr, "puzzles import: %s: %s\n", arguments.name.c_str(), problem.c_str());
    if (!check.passed())
        return 1;
    // The summary goes to stderr and the element alone to stdout, so the output can be redirected
    // straight into a file. Nothing reaches stdout unless the check passed.
    std::fprintf(stderr, "%s: %dx%d, threshold %.2f, %d cell(s) retouched, line logic in %d sweeps\n",
                 arguments.name.c_str(), arguments.size, arguments.size, result.threshold, result.retouches,
                 result.sweeps);
    std::fputs(xml.c_str(), stdout);
    return 0;
}

// args[0] selects the task and is passed on with the rest, so the handlers find their own
// arguments from args[1] onwards. No word or an unknown one gives the usage and 2.
int RunPuzzles(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "import")
        return RunImport(args);
    if (!args.empty() && args[0] == "check")
        return RunCheck(args);
    if (!args.empty() && args[0] == "solve")
        return RunSolve();
    std::fprintf(stderr, "usage: tilvora-tool puzzles check [DIR|PAK] | import IMAGE --size N --name NAME [--shades S] | solve\n");
    return 2;
}

// A namespace-scope object: its constructor enters the command during static initialization, so no
// other code has to name RunPuzzles.
tool::CommandRegistration registration({
    "puzzles",
    "puzzles check [DIR|PAK] | import IMAGE --size N --name NAME [--shades S] | solve (grid lines on stdin)",
    RunPuzzles,
});

}  // namespace
