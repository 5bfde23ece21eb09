// Reading and writing "profiles.xml" and the profile operations.
#include "puzzle/ProfileManager.h"

#include "files/Pack.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"
#include "puzzle/PuzzleCatalogue.h"

#include <algorithm>
#include <utility>

namespace tilvora {

namespace {

// Keeps eight player entries in memory, fills them from XML during construction and writes them
// all back as one text on each save. The file carries no indices: the reader counts profile, mode,
// set and puzzle elements as they start, so the writer's order is what ties a record to its place.
// Each constructor first resets the entries to new players, then reads, then selects the profile
// named by the list. Selecting, naming and creating a profile change memory only, so their callers
// must save; FinishPuzzle and MarkStoryIntroduced save by themselves.
constexpr int kMaxCurrentCountry = 12;

// The leading blank lets calls follow a tag name or each other directly: "unlock" with 3 gives `
// unlock="3"`. The value is an int, so nothing here needs escaping.
void appendAttribute(std::string& out, const char* name, int value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += std::to_string(value);
    out += '"';
}

void writeSet(std::string& out, const SetProgress& set)
{
    out += "<set";
    appendAttribute(out, "unlock", set.unlock);
    appendAttribute(out, "introduced", set.introduced ? 1 : 0);
    out += '>';
    for (const PuzzleProgress& puzzle : set.puzzles) {
        out += "<puzzle";
        appendAttribute(out, "completed", puzzle.completed ? 1 : 0);
        appendAttribute(out, "best-time", puzzle.bestTimeSeconds);
        appendAttribute(out, "without-hints", puzzle.withoutHints ? 1 : 0);
        appendAttribute(out, "without-mistakes", puzzle.withoutMistakes ? 1 : 0);
        out += "/>";
    }
    out += "</set>";
}

void writeState(std::string& out, const PlayerState& state)
{
    out += "<state";
    appendAttribute(out, "current-country", state.currentCountry);
    appendAttribute(out, "current-mode", state.currentMode);
    appendAttribute(out, "made-mistake", state.madeMistake ? 1 : 0);
    appendAttribute(out, "seen-hint", state.seenHint ? 1 : 0);
    appendAttribute(out, "disable-tips", state.disableTips ? 1 : 0);
    appendAttribute(out, "toggle-mode", state.toggleMode ? 1 : 0);
    appendAttribute(out, "show-numbers", state.showNumbers ? 1 : 0);
    appendAttribute(out, "started", state.started ? 1 : 0);
    appendAttribute(out, "hours", state.hours);
    appendAttribute(out, "minutes", state.minutes);
    appendAttribute(out, "centiseconds", state.centiseconds);
    out += '>';
    // A mode without sets still gets its tag. Leaving it out would make the reader count the next
    // mode as this one.
    for (const auto& mode : state.progress) {
        out += "<mode>";
        for (const SetProgress& set : mode)
            writeSet(out, set);
        out += "</mode>";
    }
    out += "</state>";
}

}  // namespace

// A name such as A<B becomes A&lt;B. Replacing '&' too keeps a typed "&lt;" apart from an escaped
// '<', as it is written "&amp;lt;". The value stands in double quotes, so '>' and the apostrophe
// can stay as they are.
std::string EscapeProfileName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Judges one more character against the name typed so far: with ten characters already there
// everything is refused, and a space is refused while the name is empty. The range check comes
// before the cast to char, which would otherwise fold a larger code onto some unrelated letter.
bool ProfileNameAccepts(const std::string& name, int character)
{
    if (name.size() >= kProfileNameMaxLength || character <= 0 || character > 0xFF)
        return false;
    const char c = static_cast<char>(character);
    return IsTextLetter(c) || (c == ' ' && !name.empty());
}

// "Ann//" becomes "Ann" and "/" becomes the empty name, which marks a free slot; a slash inside
// the name stays. Reading and SetProfileName both use this, so stored names can be compared
// directly.
std::string ProfileNameForFile(std::string name)
{
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

// Both "data" and "data/" give "data/profiles.xml". An empty folder gives the bare file name, a
// path relative to the working directory rather than one at the root.
std::string ProfilePathIn(const std::string& dataFolder)
{
    if (dataFolder.empty())
        return ProfileManager::kFileName;
    if (dataFolder.back() == '/')
        return dataFolder + ProfileManager::kFileName;
    return dataFolder + "/" + ProfileManager::kFileName;
}

// The catalogue is kept by reference and must outlive the manager. It also has to be filled before
// this runs, because the new states are sized from it.
ProfileManager::ProfileManager(const PuzzleCatalogue& catalogue, std::string dataFolder,
                               ProfileHost* host)
    : catalogue_(catalogue), dataFolder_(std::move(dataFolder)), host_(host)
{
    profilePath_ = ProfilePathIn(dataFolder_);
    resetEntries();
    std::string bytes;
    // No file at all is a normal first start and does not count as damage.
    if (IsRegularFile(profilePath_)) {
        if (PackReadAll(profilePath_, bytes))
            readList(std::move(bytes));
        else
            damagedOnLoad_ = true;  // unreadable: never overwritten before it is kept aside
    }
    // Without a list the index is still -1, SelectProfile ignores it and there is no current
    // profile until one is selected or created.
    SelectProfile(selectedIndex_);
}

ProfileManager::ProfileManager(const PuzzleCatalogue& catalogue, std::string dataFolder,
                               ProfileHost* host, std::string bytes)
    : catalogue_(catalogue), dataFolder_(std::move(dataFolder)), host_(host)
{
    profilePath_ = ProfilePathIn(dataFolder_);
    resetEntries();
    readList(std::move(bytes));
    SelectProfile(selectedIndex_);
}

ProfileManager::~ProfileManager() = default;

void ProfileManager::resetEntries()
{
    for (ProfileEntry& entry : entries_) {
        entry.name.clear();
        entry.state = PlayerState::FromCatalogue(catalogue_);
    }
}

// A list that stops before its closing tag was cut short or damaged: what
// was read stays, and the file is kept aside before the next save.
void ProfileManager::readList(std::string bytes)
{
    // An empty text counts as no list, not as a damaged one, so the entries stay new players and
    // the next save makes no copy.
    if (bytes.empty())
        return;
    sawListEnd_ = false;
    ParseBuffer(std::move(bytes), profilePath_);
    damagedOnLoad_ = !sawListEnd_;
}

// --- Reader ---

PlayerState* ProfileManager::readingState()
{
    // The index is -1 before the first profile element and 8 or more for profiles beyond the
    // eighth. Their states, sets and puzzles are then skipped through this nullptr.
    if (profileIndex_ < 0 || profileIndex_ >= kProfileCount)
        return nullptr;
    return &entries_[profileIndex_].state;
}

void ProfileManager::OnElementStart(const std::string& name)
{
    if (name == "profiles") {
        selectedIndex_ = GetAttributeInt("selected");
    } else if (name == "profile") {
        ++profileIndex_;
        if (profileIndex_ < kProfileCount)
            entries_[profileIndex_].name = ProfileNameForFile(GetAttribute("name"));
    } else if (name == "state") {
        readState();
    } else if (name == "mode") {
        // Counting restarts one level down at each step: a state resets the mode index, a mode the
        // set index and a set the puzzle index.
        ++modeIndex_;
        setIndex_ = -1;
    } else if (name == "set") {
        readSet();
    } else if (name == "puzzle") {
        readPuzzle();
    }
}

void ProfileManager::OnElementEnd(const std::string& name)
{
    if (name == "profiles")
        sawListEnd_ = true;
}

// current-country and current-mode index the catalogue; values outside
// what the game can hold are brought inside.
void ProfileManager::readState()
{
    PlayerState* state = readingState();
    // Reset before the check below, so that the counting starts afresh even for a state that is
    // skipped.
    modeIndex_ = -1;
    if (!state)
        return;
    state->started = GetAttributeBool("started");
    state->madeMistake = GetAttributeInt("made-mistake") != 0;
    state->seenHint = GetAttributeInt("seen-hint") != 0;
    state->disableTips = GetAttributeInt("disable-tips") != 0;
    state->toggleMode = GetAttributeInt("toggle-mode") != 0;
    state->showNumbers = GetAttributeInt("show-numbers") != 0;
    // A stored 20 becomes 12 and a stored -3 becomes 0.
    state->currentCountry = std::clamp(GetAttributeInt("current-country"), 0, kMaxCurrentCountry);
    state->currentMode = std::clamp(GetAttributeInt("current-mode"), 0, PlayerState::kModeCount - 1);
    state->hours = GetAttributeInt("hours");
    state->minutes = GetAttributeInt("minutes");
    state->centiseconds = GetAttributeInt("centiseconds");
}

// A set beyond the records of a new state (the last set of a mode, once
// played) is appended with what the file says about it.
void ProfileManager::readSet()
{
    // Counted before any return, so the indices keep following the file even where a set is
    // skipped.
    ++setIndex_;
    puzzleIndex_ = -1;
    PlayerState* state = readingState();
    if (!state || modeIndex_ < 0 || modeIndex_ >= PlayerState::kModeCount)
        return;
    std::vector<SetProgress>& sets = state->progress[modeIndex_];
    // Resizing only ever adds here. An added set starts without puzzle records, and readPuzzle
    // grows its list as puzzle elements arrive.
    if (static_cast<std::size_t>(setIndex_) >= sets.size())
        sets.resize(static_cast<std::size_t>(setIndex_) + 1);
    SetProgress& set = sets[setIndex_];
    set.unlock = GetAttributeInt("unlock");
    set.introduced = GetAttributeInt("introduced") != 0;
}

void ProfileManager::readPuzzle()
{
    ++puzzleIndex_;
    PlayerState* state = readingState();
    if (!state)
        return;
    SetProgress* set = state->FindSet(modeIndex_, setIndex_);
    if (!set)
        return;
    // The list grows when the file has more puzzles than the record. When the file has fewer, the
    // remaining records keep their new-player values.
    if (static_cast<std::size_t>(puzzleIndex_) >= set->puzzles.size())
        set->puzzles.resize(static_cast<std::size_t>(puzzleIndex_) + 1);
    PuzzleProgress& puzzle = set->puzzles[puzzleIndex_];
    puzzle.completed = GetAttributeInt("completed") != 0;
    puzzle.bestTimeSeconds = GetAttributeInt("best-time");
    puzzle.withoutHints = GetAttributeInt("without-hints") != 0;
    puzzle.withoutMistakes = GetAttributeInt("without-mistakes") != 0;
}

// --- Writer ---

std::string ProfileManager::WriteProfilesText() const
{
    std::string out = "<profiles selected=\"" + std::to_string(selectedIndex_) + "\">";
    // Free slots are written too, with an empty name. Dropping one would move the profiles after
    // it forward and make the selected index point at a different player.
    for (const ProfileEntry& entry : entries_) {
        out += "<profile name=\"";
        out += EscapeProfileName(entry.name);
        out += "\">";
        writeState(out, entry.state);
        out += "</profile>";
    }
    out += "</profiles>";
    return out;
}

// Tries the plain ".damaged" name, then "-1" up to "-999". False means that no copy could be made,
// and SaveProfiles then leaves the old file alone.
bool ProfileManager::keepDamagedFile()
{
    if (!IsRegularFile(profilePath_))
        return true;
    const std::string base = profilePath_ + ".damaged";
    if (CopyFileExclusive(profilePath_, base))
        return true;
    for (int n = 1; n < 1000; ++n) {
        if (CopyFileExclusive(profilePath_, base + "-" + std::to_string(n)))
            return true;
    }
    return false;
}

bool ProfileManager::SaveProfiles()
{
    // Checked first, so that screen-saver mode does not even create the data folder.
    if (host_ && host_->IsScreenSaver())
        return false;
    if (!dataFolder_.empty())
        MakeDirectories(dataFolder_);
    // Whatever a damaged file held beyond the damage must survive this save.
    if (damagedOnLoad_ && !damagedFileKept_) {
        if (!keepDamagedFile())
            return false;
        // Set only after a successful copy: a failed one is tried again at the next save, while
        // later saves replace a file this object wrote and need no further copies.
        damagedFileKept_ = true;
    }
    return WriteFileReplacing(profilePath_, WriteProfilesText());
}

// --- Profile operations ---

PlayerState* ProfileManager::GetCurrentProfile()
{
    if (selectedIndex_ < 0 || selectedIndex_ >= kProfileCount)
        return nullptr;
    return &entries_[selectedIndex_].state;
}

const ProfileEntry& ProfileManager::GetProfile(int index) const
{
    // Indices are brought into range instead of refused, so there is always an entry to refer to:
    // -1 gives the first and 9 the last.
    return entries_[static_cast<std::size_t>(std::clamp(index, 0, kProfileCount - 1))];
}

PlayerState& ProfileManager::GetProfileState(int index)
{
    return entries_[static_cast<std::size_t>(std::clamp(index, 0, kProfileCount - 1))].state;
}

int ProfileManager::GetUsedProfileCount() const
{
    int count = 0;
    for (const ProfileEntry& entry : entries_)
        count += entry.name.empty() ? 0 : 1;
    return count;
}

// An index outside 0 to 7 leaves the earlier selection in place.
void ProfileManager::SelectProfile(int index)
{
    if (index < 0 || index >= kProfileCount)
        return;
    selectedIndex_ = index;
    ProfileEntry& entry = entries_[index];
    entry.state.MakeCurrent();
    if (host_)
        host_->SetPlayerName(entry.name);
    // The globals are not part of the file, so the name has to be put into the player's own table
    // on each selection.
    entry.state.globals.Set("player_name", ScriptValue(entry.name));
}

void ProfileManager::SetProfileName(int index, const std::string& name)
{
    if (index < 0 || index >= kProfileCount)
        return;
    ProfileEntry& entry = entries_[index];
    const std::string storedName = ProfileNameForFile(name);
    if (entry.name == storedName)
        return;
    entry.name = storedName;
    // The new state is assigned into the same array element, so pointers to this slot's state stay
    // valid but now see a fresh player.
    entry.state = PlayerState::FromCatalogue(catalogue_);
    if (index == selectedIndex_ && host_)
        host_->SetPlayerName(storedName);
}

int ProfileManager::CreateProfile(const std::string& name)
{
    // The last slot is the fallback: with all eight names taken, a different new name replaces the
    // player there and that progress.
    int index = kProfileCount - 1;
    for (int i = 0; i < kProfileCount; ++i) {
        if (entries_[i].name.empty()) {
            index = i;
            break;
        }
    }
    // The name must come first, because a changed name replaces the whole state, globals included.
    // Selecting afterwards puts "player_name" into the new state.
    SetProfileName(index, name);
    SelectProfile(index);
    return index;
}

// --- Rules that save ---

bool ProfileManager::FinishPuzzle(int mode, int set, int puzzle, int elapsedTicks)
{
    PlayerState* state = GetCurrentProfile();
    if (!state)
        return false;
    const bool firstCompletion =
        state->RecordPuzzleFinished(catalogue_, mode, set, puzzle, elapsedTicks);
    // The result of the save is not passed on. The answer tells only about the first completion,
    // even when nothing was written.
    SaveProfiles();
    return firstCompletion;
}

void ProfileManager::MarkStoryIntroduced()
{
    PlayerState* state = GetCurrentProfile();
    if (!state)
        return;
    state->MarkStoryIntroduced();
    SaveProfiles();
}

}  // namespace tilvora
