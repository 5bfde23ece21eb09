// The list of eight player profiles kept in "profiles.xml" in the data
// folder: reading, writing and the profile operations of the front end.
#pragma once

#include "files/Parser.h"
#include "puzzle/PlayerState.h"

#include <array>
#include <string>

namespace tilvora {

class PuzzleCatalogue;

// What the profile list needs from the application.
class ProfileHost {
public:
    virtual ~ProfileHost() = default;
    virtual void SetPlayerName(const std::string& name) = 0;  // the application's player name
    virtual bool IsScreenSaver() const = 0;                   // no saving in screen-saver mode
};

struct ProfileEntry {
    std::string name;  // empty: a free slot
    PlayerState state;
};

class ProfileManager : public Parser {
public:
    static constexpr int kProfileCount = 8;
    static constexpr const char* kFileName = "profiles.xml";

    // Reads dataFolder + "/profiles.xml" and selects the profile it names.
    // New states are sized from catalogue; host may be null.
    ProfileManager(const PuzzleCatalogue& catalogue, std::string dataFolder,
                   ProfileHost* host = nullptr);
    // Reads the given bytes instead of the file (tools, tests, fuzzing);
    // saving still goes to dataFolder.
    ProfileManager(const PuzzleCatalogue& catalogue, std::string dataFolder, ProfileHost* host,
                   std::string bytes);
    ~ProfileManager();
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    void OnElementStart(const std::string& name) override;
    void OnElementEnd(const std::string& name) override;

    // The selected entry's state, or nullptr.
    PlayerState* GetCurrentProfile();
    int GetSelectedIndex() const { return selectedIndex_; }
    const ProfileEntry& GetProfile(int index) const;  // index 0..7
    PlayerState& GetProfileState(int index);
    int GetProfileCount() const { return kProfileCount; }
    int GetUsedProfileCount() const;  // entries with a name

    // Ignored for a negative index; selects the entry, makes its state
    // current and hands its name to the application and to the script
    // global "player_name".
    void SelectProfile(int index);
    // A different name starts a fresh player in that slot (the empty name
    // frees it); the same name changes nothing. Trailing '/' are dropped.
    void SetProfileName(int index, const std::string& name);
    // Takes the first free slot, or slot 7 when none is free, and selects it.
    int CreateProfile(const std::string& name);

    // Writes the list to a temporary file renamed over "profiles.xml". When
    // the file read at start was damaged, the damaged file is first kept
    // beside it as "profiles.xml.damaged" (or "...damaged-N"). False when
    // nothing could be written (also in screen-saver mode).
    bool SaveProfiles();

    // The file text of the list, exactly as SaveProfiles writes it.
    std::string WriteProfilesText() const;

    // True when the file existed but could not be read to its end. Saving
    // then first copies the old file aside and fails when that copy fails.
    bool WasDamagedOnLoad() const { return damagedOnLoad_; }
    const std::string& ProfilePath() const { return profilePath_; }

    // --- Rules that change progress and save at once ---

    // A puzzle finished successfully: records it for the current player and
    // saves. Answers whether it was the first completion (false without a
    // current player).
    bool FinishPuzzle(int mode, int set, int puzzle, int elapsedTicks);
    // The introduction story was shown to the current player; saves.
    void MarkStoryIntroduced();

private:
    void resetEntries();
    void readList(std::string bytes);
    void readState();
    void readSet();
    void readPuzzle();
    PlayerState* readingState();
    bool keepDamagedFile();

    const PuzzleCatalogue& catalogue_;
    std::string dataFolder_;
    std::string profilePath_;
    ProfileHost* host_ = nullptr;
    std::array<ProfileEntry, kProfileCount> entries_;
    int selectedIndex_ = -1;
    bool damagedOnLoad_ = false;
    bool damagedFileKept_ = false;
    bool sawListEnd_ = false;

    // Reader position: profile, mode, set and puzzle indices.
    int profileIndex_ = -1;
    int modeIndex_ = -1;
    int setIndex_ = -1;
    int puzzleIndex_ = -1;
};

// dataFolder + "/profiles.xml".
std::string ProfilePathIn(const std::string& dataFolder);

// The name as the file can hold it: a value ending in '/' right before the
// tag's '>' would close the element early, so trailing slashes are dropped.
std::string ProfileNameForFile(std::string name);

// The escapes of the writer: '&', '<' and '"'.
std::string EscapeProfileName(const std::string& name);

// Longest name a player can type.
constexpr std::size_t kProfileNameMaxLength = 10;

// The typing rule of every name field: while the name is shorter than
// kProfileNameMaxLength, a letter of the 8-bit text (any of A-Z, a-z and
// the Latin-1 letters, all of which every image font of the game draws), or
// a space after the first character. `character` is the 8-bit code a typed
// key produced (text input is mapped to it at the platform's edge).
bool ProfileNameAccepts(const std::string& name, int character);

}  // namespace tilvora
