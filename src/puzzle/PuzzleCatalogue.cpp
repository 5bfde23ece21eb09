// The puzzle catalogue tables and the readers of "game.xml", "puzzles.xml"
// and "sets.xml".
#include "puzzle/PuzzleCatalogue.h"

#include <utility>

namespace tilvora {

namespace {

// Holds grid settings, puzzle grids and set descriptions in memory and fills them as the parser
// reports XML elements. GameStats, PuzzleStats and SetStats parse inside their constructors and
// write straight into the catalogue they are given, so creating one performs the whole load.
// Puzzles and set descriptions live in separate tables, both addressed by mode and by position in
// file order. Lookups of modes, sets and puzzles answer 0 or nullptr for an index outside the
// table. The puzzle and set readers append, so Clear has to come before loading the same data
// again.
bool isModeIndex(int mode)
{
    return mode >= 0 && mode < PuzzleCatalogue::kModeCount;
}

// The negative test must come first, since a negative index cast to size_t would turn into a huge
// number.
template <typename T>
bool isIndexOf(int index, const std::vector<T>& list)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// Calls cell(columnIndex, tokenText, position) for each row token of text;
// cellWidth characters make one cell (the last cell of a token may be cut
// short, and then sees the blank that ends the token).
template <typename DecodeCell>
void appendRows(GridColumns& columns, const std::string& text, std::size_t cellWidth,
                DecodeCell decodeCell)
{
    // The added blank ends the last row too, so the find below always succeeds. Two blanks in a
    // row give an empty token, which adds nothing.
    const std::string rows = text + ' ';
    std::size_t rowStart = 0;
    while (rowStart < rows.size()) {
        std::size_t rowEnd = rows.find(' ', rowStart);
        std::size_t column = 0;
        for (std::size_t pos = rowStart; pos < rowEnd; pos += cellWidth, ++column) {
            // The column number rises by one per cell, so adding a single column is enough. The
            // result is column first: "012 345" with one character per cell gives the columns 0,3
            // then 1,4 then 2,5. A second text for the same grid continues below the rows already
            // there.
            if (column >= columns.size())
                columns.emplace_back();
            columns[column].push_back(decodeCell(rows, pos));
        }
        rowStart = rowEnd + 1;
    }
}

// Plain char may be signed; going through unsigned char keeps bytes above 0x7F from becoming
// negative.
int charCode(char c)
{
    return static_cast<unsigned char>(c);
}

}  // namespace

void AppendSolutionRows(GridColumns& columns, const std::string& text)
{
    appendRows(columns, text, 1, [](const std::string& rows, std::size_t pos) {
        return charCode(rows[pos]) - '0';
    });
}

void AppendPictureRows(GridColumns& columns, const std::string& text)
{
    appendRows(columns, text, 2, [](const std::string& rows, std::size_t pos) {
        // Only the first character decides that a cell is empty, giving -1. Otherwise the two
        // letters are base-26 digits: "AB" gives 1, "BA" gives 26 and "CD" gives 2 * 26 + 3 = 55.
        if (rows[pos] == '0')
            return -1;
        // rows always ends in a blank, so pos + 1 is inside it.
        return (charCode(rows[pos]) - 'A') * 26 + (charCode(rows[pos + 1]) - 'A');
    });
}

GridSettings& PuzzleCatalogue::GetGridSettings(int size)
{
    return gridSettings[size];
}

int PuzzleCatalogue::GetPuzzleSetCount(int mode) const
{
    return isModeIndex(mode) ? static_cast<int>(puzzleSets[mode].size()) : 0;
}

int PuzzleCatalogue::GetPuzzleCount(int mode, int set) const
{
    if (!isModeIndex(mode) || !isIndexOf(set, puzzleSets[mode]))
        return 0;
    return static_cast<int>(puzzleSets[mode][set].size());
}

const PuzzleInfo* PuzzleCatalogue::GetPuzzleInfo(int mode, int set, int puzzle) const
{
    if (!isModeIndex(mode) || !isIndexOf(set, puzzleSets[mode]))
        return nullptr;
    const std::vector<PuzzleInfo>& puzzles = puzzleSets[mode][set];
    return isIndexOf(puzzle, puzzles) ? &puzzles[puzzle] : nullptr;
}

PuzzleInfo* PuzzleCatalogue::GetPuzzleInfo(int mode, int set, int puzzle)
{
    // as_const selects the const overload; without it this method would call itself without end.
    // Casting const away is allowed because this object is not const here. The pointer holds only
    // until the puzzle list changes.
    return const_cast<PuzzleInfo*>(std::as_const(*this).GetPuzzleInfo(mode, set, puzzle));
}

// Counts the descriptions from "sets.xml", while GetPuzzleSetCount counts the puzzle lists from
// "puzzles.xml". Nothing here forces the two to agree.
int PuzzleCatalogue::GetSetCount(int mode) const
{
    return isModeIndex(mode) ? static_cast<int>(sets[mode].size()) : 0;
}

const SetInfo* PuzzleCatalogue::GetSetInfo(int mode, int set) const
{
    if (!isModeIndex(mode) || !isIndexOf(set, sets[mode]))
        return nullptr;
    return &sets[mode][set];
}

SetInfo* PuzzleCatalogue::GetSetInfo(int mode, int set)
{
    return const_cast<SetInfo*>(std::as_const(*this).GetSetInfo(mode, set));
}

void PuzzleCatalogue::Clear()
{
    gridSettings.clear();
    for (auto& mode : puzzleSets)
        mode.clear();
    for (auto& mode : sets)
        mode.clear();
}

PuzzleCatalogue& GameCatalogue()
{
    // Created on the first call and kept until the program ends, so all callers share one
    // catalogue.
    static PuzzleCatalogue catalogue;
    return catalogue;
}

// --- game.xml ---

GameStats::GameStats(PuzzleCatalogue& catalogue) : catalogue_(catalogue)
{
    // Parsing starts here and not in the base class, because a base constructor could not yet
    // reach this class's OnElementStart.
    ParsePropertiesFile("game.xml");
}

GameStats::GameStats(PuzzleCatalogue& catalogue, std::string bytes, const std::string& name)
    : catalogue_(catalogue)
{
    ParseBuffer(std::move(bytes), name);
}

void GameStats::OnElementStart(const std::string& name)
{
    if (name != "grid")
        return;
    GridSettings settings;
    settings.offsetX = GetAttributeInt("offset-x");
    settings.offsetY = GetAttributeInt("offset-y");
    settings.hints = GetAttributeInt("hints");
    settings.hintReward = GetAttributeInt("hint-reward");
    settings.mistakes = GetAttributeInt("mistakes");
    // Stored under the grid size, so a later entry of the same size replaces the earlier one as a
    // whole.
    catalogue_.gridSettings[GetAttributeInt("size")] = settings;
}

// --- puzzles.xml ---

PuzzleStats::PuzzleStats(PuzzleCatalogue& catalogue) : catalogue_(catalogue)
{
    ParsePropertiesFile("puzzles.xml");
}

PuzzleStats::PuzzleStats(PuzzleCatalogue& catalogue, std::string bytes, const std::string& name)
    : catalogue_(catalogue)
{
    ParseBuffer(std::move(bytes), name);
}

PuzzleInfo* PuzzleStats::currentPuzzle()
{
    return catalogue_.GetPuzzleInfo(setMode_, setIndex_, puzzleIndex_);
}

// Content outside the expected shape (a third mode, a set before any mode,
// a puzzle before any set) is skipped.
void PuzzleStats::OnElementStart(const std::string& name)
{
    // Remembered for OnText, which gets the text without the name of its element.
    lastElement_ = name;
    if (name == "mode") {
        ++modeIndex_;
        return;
    }
    if (name == "set") {
        puzzleIndex_ = -1;
        // Cleared before the mode check, so that the puzzles of a skipped set are not added to the
        // set before it.
        setMode_ = -1;
        setIndex_ = -1;
        if (!isModeIndex(modeIndex_))
            return;
        auto& modeSets = catalogue_.puzzleSets[modeIndex_];
        modeSets.emplace_back();
        setMode_ = modeIndex_;
        // The position is kept as indices, not pointers, because appending to these vectors can
        // move their elements.
        setIndex_ = static_cast<int>(modeSets.size()) - 1;
        return;
    }
    if (name == "puzzle") {
        puzzleIndex_ = -1;
        if (setIndex_ < 0)
            return;
        std::vector<PuzzleInfo>& puzzles = catalogue_.puzzleSets[setMode_][setIndex_];
        puzzles.emplace_back();
        puzzleIndex_ = static_cast<int>(puzzles.size()) - 1;
        PuzzleInfo& puzzle = puzzles.back();
        puzzle.name = GetAttribute("name");
        puzzle.tested = GetAttributeBool("tested");
        puzzle.steps = GetAttributeInt("steps");
        puzzle.difficulty = GetAttributeInt("difficulty");
    }
}

void PuzzleStats::OnText(const std::string& text)
{
    PuzzleInfo* puzzle = currentPuzzle();
    if (!puzzle)
        return;
    // Text whose latest started element is "grid" is the solution; under any other element it is
    // read as picture cells.
    if (lastElement_ == "grid")
        AppendSolutionRows(puzzle->solution, text);
    else
        AppendPictureRows(puzzle->picture, text);
}

// --- sets.xml ---

SetStats::SetStats(PuzzleCatalogue& catalogue) : catalogue_(catalogue)
{
    ParsePropertiesFile("sets.xml");
}

SetStats::SetStats(PuzzleCatalogue& catalogue, std::string bytes, const std::string& name)
    : catalogue_(catalogue)
{
    ParseBuffer(std::move(bytes), name);
}

void SetStats::OnElementStart(const std::string& name)
{
    if (name == "mode") {
        ++modeIndex_;
        return;
    }
    if (name == "set") {
        setMode_ = -1;
        setIndex_ = -1;
        if (!isModeIndex(modeIndex_))
            return;
        std::vector<SetInfo>& modeSets = catalogue_.sets[modeIndex_];
        modeSets.emplace_back();
        setMode_ = modeIndex_;
        setIndex_ = static_cast<int>(modeSets.size()) - 1;
        SetInfo& set = modeSets.back();
        set.name = GetAttribute("name");
        set.wing = GetAttribute("wing");
        set.unlock = GetAttributeInt("unlock");
        set.x = GetAttributeInt("x");
        set.y = GetAttributeInt("y");
        // A set without the attribute counts as not separate.
        set.separate = HasAttribute("separate") && GetAttributeBool("separate");
        return;
    }
    if (name == "music") {
        // After a skipped set both indices are -1, the lookup gives nullptr and the music entry is
        // dropped.
        SetInfo* set = catalogue_.GetSetInfo(setMode_, setIndex_);
        if (set)
            set->music.push_back(GetAttributeMusicId("name"));
    }
}

}  // namespace tilvora
