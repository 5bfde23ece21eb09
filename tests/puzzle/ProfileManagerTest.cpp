// The profile list: the exact file text, reading it back, damaged files,
// saving and the profile operations.
#include "puzzle/ProfileManager.h"

#include "files/FatalMessage.h"
#include "puzzle/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tilvora {
namespace {

namespace fs = std::filesystem;
using testing::MakeCatalogue;
using testing::StandardCatalogue;

// Owns a temporary folder for one test and deletes it with its contents at the end. The tests
// declare it first, so it is destroyed after the managers that use it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::random_device seed;
        // The random number makes it unlikely that two test runs going on at once share a folder.
        path_ = fs::temp_directory_path() / ("tilvora-profiles-" + std::to_string(seed()));
        fs::create_directories(path_);
    }
    ~ScratchFolder()
    {
        // Passing an error code selects the overload of remove_all that reports a failed deletion
        // through it instead of throwing. An exception leaving a destructor would end the whole
        // test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

// Reads in binary mode so that no line ending is converted and comparisons are exact to the byte.
// A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the application's side of the profile operations.
class RecordingHost : public ProfileHost {
public:
    void SetPlayerName(const std::string& name) override { playerName = name; }
    bool IsScreenSaver() const override { return screenSaver; }

    // Starts with a text no test uses as a name, so "never called" can be told apart from a call
    // with an empty name, which happens when the selected slot is freed.
    std::string playerName = "(unset)";
    bool screenSaver = false;
};

// Keeps parser messages out of the test output and counts them.
class QuietMessages {
public:
    // Installs a counting handler and keeps the one it replaces, which the destructor puts back.
    // The handler holds this object's address, so the object must not be copied or moved while it
    // is installed.
    QuietMessages()
        : previous_(SetFatalMessageHandler([this](const std::string&) { ++count; }))
    {
    }
    ~QuietMessages() { SetFatalMessageHandler(previous_); }
    // Declared ahead of previous_, so it is already 0 when the handler that increments it is
    // installed.
    int count = 0;

private:
    FatalMessageHandler previous_;
};

// Returns the name as scripts see it through the player's globals. "(none)" marks a missing
// variable, as opposed to an empty name.
std::string playerNameGlobal(const PlayerState& state)
{
    const ScriptValue* value = state.globals.Find("player_name");
    return value ? value->toString() : "(none)";
}

// The entries of a written list, one text per "<profile" element.
std::vector<std::string> profileTexts(const std::string& list)
{
    std::vector<std::string> texts;
    // The space after the tag name keeps the outer "<profiles" element from matching. A player's
    // name cannot cause a false match either, because '<' is written as an entity.
    std::size_t pos = list.find("<profile ");
    while (pos != std::string::npos) {
        std::size_t end = list.find("</profile>", pos);
        // An entry without its closing tag is left out, so the result holds complete entries only.
        if (end == std::string::npos)
            break;
        end += std::string("</profile>").size();
        texts.push_back(list.substr(pos, end - pos));
        pos = list.find("<profile ", end);
    }
    return texts;
}

// A list with three players at different points of the game.
void fillPlayers(ProfileManager& profiles, const PuzzleCatalogue& catalogue)
{
    // New profiles take the first free slot, so in an empty list the three players land in slots
    // 0, 1 and 2, the indices used below.
    profiles.CreateProfile("Ann & Bo");
    PlayerState& ann = profiles.GetProfileState(0);
    ann.CompleteIntroductoryPuzzle(catalogue, 0);
    ann.RecordPuzzleFinished(catalogue, 0, 0, 0, 7599);
    ann.RecordGameQuality(catalogue, 0, 0, 0, false, true);
    ann.started = true;
    ann.hours = 2;
    ann.minutes = 59;
    ann.centiseconds = 1234;
    ann.toggleMode = true;

    profiles.CreateProfile("<Cy \"C\">");
    PlayerState& cy = profiles.GetProfileState(1);
    // This must come before the lines that follow: the player has no record for set 3 until a
    // puzzle in it is finished, and progress[0][3] is indexed directly.
    cy.RecordPuzzleFinished(catalogue, 0, 3, 3, 4200);  // the unlisted last set
    cy.LeaveLevelComplete(catalogue, 0, 3, 3, true);
    cy.OpenPuzzleSelect(catalogue, 0, 3);
    cy.progress[0][3].unlock = 2;
    cy.RecordPuzzleFinished(catalogue, 1, 1, 0, 100);  // an unlisted bonus set
    cy.progress[1][1].unlock = 1;
    cy.madeMistake = cy.seenHint = cy.disableTips = true;
    cy.showNumbers = false;
    // Mode and country are set last because LeaveLevelComplete and OpenPuzzleSelect, called above,
    // change them too.
    cy.currentMode = 1;
    cy.currentCountry = 3;

    profiles.CreateProfile("Di");
    // Creating a profile also selects it, so slot 2 is selected here. Moving back to 1 gives the
    // file a selection that is neither the first nor the latest profile.
    profiles.SelectProfile(1);
}

TEST(ProfileFile, exactTextOfANewList)
{
    // A new player gets no record for the last set of a mode. So mode 0, with sets of two and one
    // puzzles, writes just the first, and mode 1, with a single set, writes an empty element.
    PuzzleCatalogue catalogue = MakeCatalogue({std::vector<int>{2, 1}, std::vector<int>{1}}, {1, 0});
    // The fourth argument supplies the list as text in place of a saved file; an empty text gives
    // a new list with no selection.
    ProfileManager profiles(catalogue, "/nonexistent", nullptr, "");

    const std::string entry =
        "<profile name=\"\"><state current-country=\"0\" current-mode=\"0\" made-mistake=\"0\" "
        "seen-hint=\"0\" disable-tips=\"0\" toggle-mode=\"0\" show-numbers=\"1\" started=\"0\" "
        "hours=\"0\" minutes=\"0\" centiseconds=\"0\"><mode><set unlock=\"1\" introduced=\"0\">"
        "<puzzle completed=\"0\" best-time=\"0\" without-hints=\"0\" without-mistakes=\"0\"/>"
        "<puzzle completed=\"0\" best-time=\"0\" without-hints=\"0\" without-mistakes=\"0\"/>"
        "</set></mode><mode></mode></state></profile>";
    std::string expected = "<profiles selected=\"-1\">";
    // All eight slots are written, free ones included. A free slot is an entry with an empty name
    // and a new player's state.
    for (int i = 0; i < 8; ++i)
        expected += entry;
    expected += "</profiles>";
    EXPECT_EQ(profiles.WriteProfilesText(), expected);
}

TEST(ProfileFile, namesAreEscapedForTheReader)
{
    // Just '&', '<' and '"' are replaced, while '>' is written as it is. A name that already looks
    // like an entity is escaped again, so reading it back gives the typed text and not a lone '&'.
    const struct { const char* name; const char* written; } cases[] = {
        {"Ann & Bo", "Ann &amp; Bo"},
        {"<b>", "&lt;b>"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"&amp;", "&amp;amp;"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeProfileName(c.name), c.written);
}

TEST(ProfileFile, latinLettersInANameSurviveTheFile)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    ProfileManager original(catalogue, "/nonexistent", nullptr, "");
    // A hex escape takes in every hex digit that follows it. Here a space, an 'r' and the closing
    // quote end the three escapes, so each stands for exactly one byte.
    const std::string name = "Zo\xEB \xC6r\xF8";  // "Zoë Ærø" as 8-bit text
    original.CreateProfile(name);
    const std::string text = original.WriteProfilesText();
    EXPECT_NE(text.find("name=\"" + name + "\""), std::string::npos);  // one byte per letter
    ProfileManager reread(catalogue, "/nonexistent", nullptr, text);
    EXPECT_EQ(reread.GetProfile(0).name, name);
}

TEST(ProfileName, typingRule)
{
    // Each row gives the name typed so far and the next character. The character is an int so that
    // values above 255, such as 0x141, can be passed in and refused. The last two rows mark the
    // limit: nine letters accept one more, ten do not.
    const struct { const char* name; int character; bool accepted; } cases[] = {
        {"", 'A', true},
        {"", 0xEB, true},          // ë
        {"Zo", 0xEB, true},
        {"", 0xC6, true},          // Æ
        {"Ann", ' ', true},
        {"", ' ', false},          // no leading space
        {"Ann", '7', false},       // digits are refused
        {"Ann", '-', false},
        {"Ann", 0xD7, false},      // the multiplication sign is no letter
        {"Ann", 0xA0, false},      // nor the no-break space
        {"Ann", 0x141, false},     // no 8-bit form
        {"Ann", 0, false},
        {"Abcdefghi", 'j', true},  // the tenth character
        {"Abcdefghij", 'k', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileNameAccepts(c.name, c.character), c.accepted) << c.name << " + " << c.character;
}

TEST(ProfileFile, writtenListReadsBackByteForByte)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    ProfileManager original(catalogue, "/nonexistent", nullptr, "");
    fillPlayers(original, catalogue);
    const std::string text = original.WriteProfilesText();

    RecordingHost host;
    ProfileManager reread(catalogue, "/nonexistent", &host, text);
    // Comparing the two texts covers every written field at once, but would miss a value lost in
    // the same way by writing and reading. The checks that follow therefore look at single fields
    // in memory.
    EXPECT_EQ(reread.WriteProfilesText(), text);
    EXPECT_FALSE(reread.WasDamagedOnLoad());

    EXPECT_EQ(reread.GetProfile(0).name, "Ann & Bo");
    EXPECT_EQ(reread.GetProfile(1).name, "<Cy \"C\">");
    EXPECT_EQ(reread.GetProfile(2).name, "Di");
    EXPECT_EQ(reread.GetUsedProfileCount(), 3);
    EXPECT_EQ(reread.GetSelectedIndex(), 1);
    // Compares addresses: the current profile is the state inside the list, not a copy, so changes
    // made through it end up in the saved file.
    EXPECT_EQ(reread.GetCurrentProfile(), &reread.GetProfileState(1));
    EXPECT_EQ(host.playerName, "<Cy \"C\">");
    EXPECT_EQ(playerNameGlobal(reread.GetProfileState(1)), "<Cy \"C\">");

    PlayerState& ann = reread.GetProfileState(0);
    // Stops the test if the record is missing, since the lines below dereference the pointer.
    ASSERT_NE(ann.FindPuzzle(0, 0, 0), nullptr);
    EXPECT_EQ(ann.FindPuzzle(0, 0, 0)->bestTimeSeconds, 75);
    EXPECT_FALSE(ann.FindPuzzle(0, 0, 0)->withoutMistakes);
    EXPECT_TRUE(ann.FindPuzzle(0, 0, 0)->withoutHints);
    EXPECT_TRUE(ann.toggleMode);
    EXPECT_TRUE(ann.started);
    EXPECT_EQ(ann.centiseconds, 1234);
    // The unlisted sets keep what the file says about them.
    PlayerState& cy = reread.GetProfileState(1);
    ASSERT_NE(cy.FindSet(0, 3), nullptr);
    EXPECT_EQ(cy.FindSet(0, 3)->unlock, 2);
    EXPECT_TRUE(cy.FindSet(0, 3)->introduced);
    EXPECT_TRUE(cy.FindPuzzle(0, 3, 3)->completed);
    ASSERT_NE(cy.FindSet(1, 1), nullptr);
    EXPECT_EQ(cy.FindSet(1, 1)->unlock, 1);
}

TEST(ProfileFile, readerTable)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    RecordingHost host;
    // Values the writer would not produce but the reader accepts: a flag is on for "true" and for
    // numbers other than 0, negative ones included, and "0x10" is read as hexadecimal 16.
    ProfileManager profiles(
        catalogue, "/nonexistent", &host,
        "<?xml version=\"1.0\"?>\n"
        "<profiles selected=\"3\">\n"
        "<profile name=\"A\"><state current-country=\"20\" current-mode=\"1\" started=\"true\" "
        "made-mistake=\"7\" show-numbers=\"0\" minutes=\"0x10\">"
        "<mode><set unlock=\"2\" introduced=\"9\"><puzzle completed=\"5\" best-time=\"61\" "
        "without-hints=\"-1\"/></set></mode></state></profile>\n"
        "<profile name=\"B\"><state current-country=\"12\"/></profile>"
        "<profile name=\"C\"><state current-country=\"13\"/></profile>"
        "<profile name=\"D\"><state/></profile>"
        "</profiles>");

    const PlayerState& a = profiles.GetProfileState(0);
    EXPECT_EQ(a.currentCountry, 12);  // above 12 reads as 12
    EXPECT_EQ(a.currentMode, 1);
    EXPECT_TRUE(a.started);
    EXPECT_TRUE(a.madeMistake);
    EXPECT_FALSE(a.showNumbers);
    EXPECT_EQ(a.minutes, 16);
    EXPECT_EQ(a.progress[0][0].unlock, 2);
    EXPECT_TRUE(a.progress[0][0].introduced);
    EXPECT_TRUE(a.progress[0][0].puzzles[0].completed);  // completed="5"
    EXPECT_EQ(a.progress[0][0].puzzles[0].bestTimeSeconds, 61);
    EXPECT_TRUE(a.progress[0][0].puzzles[0].withoutHints);
    EXPECT_FALSE(a.progress[0][0].puzzles[1].completed);  // untouched records stay new
    EXPECT_EQ(a.progress[0][1].unlock, 0);
    // Profile B holds the limit of 12 itself and C the first value above it, so the two pin down
    // where the cut begins.
    EXPECT_EQ(profiles.GetProfileState(1).currentCountry, 12);
    EXPECT_EQ(profiles.GetProfileState(2).currentCountry, 12);

    // A "state" without attributes reads every number as 0 and every flag off.
    const PlayerState& d = profiles.GetProfileState(3);
    // This differs from a new player, for whom showNumbers is on: the missing attribute is read as
    // 0 and does not keep the default.
    EXPECT_FALSE(d.showNumbers);
    EXPECT_EQ(d.currentCountry, 0);
    EXPECT_EQ(profiles.GetSelectedIndex(), 3);
    EXPECT_EQ(host.playerName, "D");
    EXPECT_EQ(playerNameGlobal(d), "D");
    // Loading a list with a valid selection also makes that player current, without a call to
    // SelectProfile.
    EXPECT_EQ(CurrentPlayer(), &profiles.GetProfileState(3));

    EXPECT_EQ(profiles.GetProfile(4).name, "");
    EXPECT_EQ(profiles.GetProfileState(4).progress[0][0].unlock, 1);  // a free slot stays new
}

TEST(ProfileFile, noSelection)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    // -1 is what the writer stores for no selection, 8 is one past the last slot, and -5 stands
    // for other negative numbers. In each case the host is never given a name.
    for (const char* selected : {"-1", "8", "-5"}) {
        RecordingHost host;
        ProfileManager profiles(catalogue, "/nonexistent", &host,
                                std::string("<profiles selected=\"") + selected +
                                    "\"><profile name=\"A\"><state/></profile></profiles>");
        EXPECT_EQ(profiles.GetCurrentProfile(), nullptr) << selected;
        EXPECT_EQ(host.playerName, "(unset)") << selected;
    }
}

TEST(ProfileFile, unknownSetsAndExtraPuzzlesFindARecord)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    ProfileManager profiles(
        catalogue, "/nonexistent", nullptr,
        "<profiles selected=\"0\"><profile name=\"A\"><state>"
        "<mode><set/><set/><set/><set unlock=\"3\" introduced=\"1\"><puzzle completed=\"1\"/>"
        "<puzzle best-time=\"9\"/></set><set/></mode>"
        "<mode><set><puzzle/><puzzle/><puzzle completed=\"1\"/></set></mode>"
        "<mode><set unlock=\"4\"/></mode>"
        "</state></profile></profiles>");

    PlayerState& a = profiles.GetProfileState(0);
    // The file lists five sets where a new player has three records, so two are added. The sizes
    // are asserted because the indices below would otherwise run past the end.
    ASSERT_EQ(a.progress[0].size(), 5u);
    EXPECT_EQ(a.progress[0][3].unlock, 3);
    EXPECT_TRUE(a.progress[0][3].introduced);
    // A set missing from the new player's records gets as many puzzles as the file lists, here
    // two, although the catalogue gives this set four.
    ASSERT_EQ(a.progress[0][3].puzzles.size(), 2u);
    EXPECT_TRUE(a.progress[0][3].puzzles[0].completed);
    EXPECT_EQ(a.progress[0][3].puzzles[1].bestTimeSeconds, 9);
    EXPECT_TRUE(a.progress[0][4].puzzles.empty());
    ASSERT_EQ(a.progress[1][0].puzzles.size(), 3u);  // grown to the puzzles read
    EXPECT_TRUE(a.progress[1][0].puzzles[2].completed);
    EXPECT_EQ(a.progress[0][0].unlock, 0);  // "<set/>" reads unlock 0

    // A third mode and a ninth profile have no place and change nothing.
    std::string text = profiles.WriteProfilesText();
    // The value 4 appears in the input only under the third mode, so its absence shows that the
    // mode was dropped.
    EXPECT_EQ(text.find("unlock=\"4\""), std::string::npos);
}

// A name ending in '/' right before the tag's '>' would close the element
// and make the rest of the file unreadable: such slashes never reach the file.
TEST(ProfileFile, trailingSlashesNeverReachTheFile)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    // The extra attribute keeps the slash away from the closing '>', so this text can still be
    // parsed and the reader gets to strip the slash itself.
    ProfileManager profiles(catalogue, "/nonexistent", nullptr,
                            "<profiles selected=\"0\"><profile name=\"Ann/\" extra=\"1\"><state/>"
                            "</profile></profiles>");
    EXPECT_EQ(profiles.GetProfile(0).name, "Ann");
    profiles.SetProfileName(1, "Bo//");
    // Nothing is left of this name once the slash is removed, so the slot counts as free.
    profiles.SetProfileName(2, "/");
    EXPECT_EQ(profiles.GetProfile(1).name, "Bo");
    EXPECT_EQ(profiles.GetProfile(2).name, "");
    profiles.GetProfileState(1).progress[0][0].unlock = 2;
    // The new name is compared after its slashes are removed: "Bo/" becomes "Bo", which equals the
    // stored name, so this is not a rename and the unlock value of 2 survives.
    profiles.SetProfileName(1, "Bo/");  // the same stored name keeps the progress
    EXPECT_EQ(profiles.GetProfileState(1).progress[0][0].unlock, 2);

    const std::string text = profiles.WriteProfilesText();
    ProfileManager reread(catalogue, "/nonexistent", nullptr, text);
    EXPECT_FALSE(reread.WasDamagedOnLoad());
    EXPECT_EQ(reread.WriteProfilesText(), text);
}

TEST(ProfileFile, ninthProfileInTheFileIsIgnored)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    std::string file = "<profiles selected=\"0\">";
    for (int i = 0; i < 9; ++i)
        file += "<profile name=\"P" + std::to_string(i) + "\"><state current-country=\"" +
                std::to_string(i) + "\"/></profile>";
    file += "</profiles>";
    ProfileManager profiles(catalogue, "/nonexistent", nullptr, file);

    // Slot 7 must still hold P7. A ninth entry in the file is dropped, unlike a ninth
    // CreateProfile call, which replaces the last slot.
    EXPECT_EQ(profiles.GetProfile(7).name, "P7");
    EXPECT_EQ(profiles.GetProfileState(7).currentCountry, 7);
    EXPECT_FALSE(profiles.WasDamagedOnLoad());
}

// Cutting the file anywhere keeps every entry that was complete before the
// cut, exactly, and never crashes.
TEST(ProfileFile, cutShortKeepsEveryEntryReadBeforeTheDamage)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    ProfileManager original(catalogue, "/nonexistent", nullptr, "");
    fillPlayers(original, catalogue);
    const std::string text = original.WriteProfilesText();
    const std::vector<std::string> entries = profileTexts(text);
    ASSERT_EQ(entries.size(), 8u);

    QuietMessages quiet;
    // Starts at 1 because an empty text means a new list, not a damaged one, and stops short of
    // the full length. Even a file that lacks just its final '>' must be reported as damaged.
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        ProfileManager damaged(catalogue, "/nonexistent", nullptr, text.substr(0, cut));
        EXPECT_TRUE(damaged.WasDamagedOnLoad()) << cut;
        const std::vector<std::string> kept = profileTexts(damaged.WriteProfilesText());
        std::size_t entryEnd = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Moves to the offset just past the closing tag of entry i, searching on from the end
            // of the entry before.
            entryEnd = text.find("</profile>", entryEnd) + std::string("</profile>").size();
            // An entry that ends exactly at the cut is complete and must be kept. The first one
            // reaching past it ends the check, since those after it lie further on still.
            if (entryEnd > cut)
                break;
            EXPECT_EQ(kept[i], entries[i]) << "entry " << i << " cut at " << cut;
        }
    }
}

TEST(ProfileSave, writesTheFileAndReadsItBack)
{
    ScratchFolder scratch;
    const std::string dataFolder = scratch.path() + "/data";  // made on the first save
    PuzzleCatalogue catalogue = StandardCatalogue();
    // Declared outside the block so that the text outlives the manager that wrote it. The file is
    // then read back after that manager is gone.
    std::string written;
    {
        ProfileManager profiles(catalogue, dataFolder);
        EXPECT_EQ(profiles.GetCurrentProfile(), nullptr);
        fillPlayers(profiles, catalogue);
        ASSERT_TRUE(profiles.SaveProfiles());
        written = profiles.WriteProfilesText();
    }
    EXPECT_EQ(readFile(fs::path(dataFolder) / "profiles.xml"), written);
    // Exactly one entry in the folder means that saving left no temporary or backup file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dataFolder), fs::directory_iterator()), 1);

    ProfileManager reread(catalogue, dataFolder);
    EXPECT_EQ(reread.WriteProfilesText(), written);
    EXPECT_EQ(reread.GetSelectedIndex(), 1);
}

TEST(ProfileSave, damagedFileIsKeptBesideTheNewOne)
{
    ScratchFolder scratch;
    PuzzleCatalogue catalogue = StandardCatalogue();
    // Serves only to produce a realistic text. It is never saved, so the folder stays empty until
    // the damaged file is written.
    ProfileManager full(catalogue, scratch.path(), nullptr, "");
    fillPlayers(full, catalogue);
    const std::string text = full.WriteProfilesText();
    const std::string damagedText = text.substr(0, text.size() / 2) + "\x01garbage";
    const fs::path file = fs::path(scratch.path()) / "profiles.xml";
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before a manager reads it.
    std::ofstream(file, std::ios::binary) << damagedText;

    QuietMessages quiet;
    ProfileManager profiles(catalogue, scratch.path());
    EXPECT_TRUE(profiles.WasDamagedOnLoad());
    // A lower bound is enough, as the number of messages the parser gives for one damaged file is
    // not part of what is tested.
    EXPECT_GE(quiet.count, 1);
    EXPECT_EQ(profiles.GetProfile(0).name, "Ann & Bo");
    ASSERT_TRUE(profiles.SaveProfiles());
    // The second save shows that the damaged copy is made once: it must neither be replaced by the
    // new list nor be joined by another copy.
    ASSERT_TRUE(profiles.SaveProfiles());

    EXPECT_EQ(readFile(file.string() + ".damaged"), damagedText);
    EXPECT_FALSE(fs::exists(file.string() + ".damaged-1"));  // kept once, not per save
    EXPECT_EQ(readFile(file), profiles.WriteProfilesText());

    // A second damaged start keeps its own copy beside the first.
    std::ofstream(file, std::ios::binary) << "<profiles selected=\"0\"><profile name=\"X\">";
    ProfileManager again(catalogue, scratch.path());
    ASSERT_TRUE(again.SaveProfiles());
    // The first copy must be unchanged, with the new damage stored under the next free name.
    EXPECT_EQ(readFile(file.string() + ".damaged"), damagedText);
    EXPECT_EQ(readFile(file.string() + ".damaged-1"), "<profiles selected=\"0\"><profile name=\"X\">");
}

TEST(ProfileSave, screenSaverNeverWrites)
{
    ScratchFolder scratch;
    PuzzleCatalogue catalogue = StandardCatalogue();
    RecordingHost host;
    host.screenSaver = true;
    ProfileManager profiles(catalogue, scratch.path(), &host);
    // Gives the manager something to save, so the refusal below is due to the screen saver and not
    // to an empty list.
    profiles.CreateProfile("Ann");

    EXPECT_FALSE(profiles.SaveProfiles());
    EXPECT_FALSE(fs::exists(fs::path(scratch.path()) / "profiles.xml"));
}

TEST(ProfileSave, unwritableFolderReportsFailure)
{
    ScratchFolder scratch;
    const std::string notAFolder = scratch.path() + "/plain_file";
    // A plain file stands where the data folder should be, so the folder can neither be created
    // nor written into. The save must report this and leave the file's content alone.
    std::ofstream(notAFolder) << "x";
    PuzzleCatalogue catalogue = StandardCatalogue();
    ProfileManager profiles(catalogue, notAFolder);
    profiles.CreateProfile("Ann");

    EXPECT_FALSE(profiles.SaveProfiles());
    EXPECT_EQ(readFile(notAFolder), "x");
}

TEST(ProfileSave, finishingAPuzzleSavesAtOnce)
{
    ScratchFolder scratch;
    PuzzleCatalogue catalogue = StandardCatalogue();
    ProfileManager profiles(catalogue, scratch.path());
    EXPECT_FALSE(profiles.FinishPuzzle(0, 0, 0, 100));  // no player: nothing happens
    profiles.CreateProfile("Ann");

    EXPECT_TRUE(profiles.FinishPuzzle(0, 0, 0, 7599));
    // A second manager reads the folder without any call to SaveProfiles, so the time can only
    // come from the save that FinishPuzzle made. MarkStoryIntroduced is checked the same way
    // below.
    ProfileManager reread(catalogue, scratch.path());
    EXPECT_EQ(reread.GetProfileState(0).progress[0][0].puzzles[0].bestTimeSeconds, 75);

    profiles.MarkStoryIntroduced();
    ProfileManager again(catalogue, scratch.path());
    EXPECT_TRUE(again.GetProfileState(0).progress[0][0].introduced);
}

TEST(ProfileOperations, createSelectAndRename)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    RecordingHost host;
    ProfileManager profiles(catalogue, "/nonexistent", &host, "");

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(profiles.CreateProfile("P" + std::to_string(i)), i);
    EXPECT_EQ(profiles.GetSelectedIndex(), 7);
    EXPECT_EQ(host.playerName, "P7");

    profiles.GetProfileState(7).progress[0][0].unlock = 3;
    // With all eight slots in use, a new profile takes slot 7. It must start from a new player's
    // progress, so the unlock value of 3 set above goes back to 1.
    EXPECT_EQ(profiles.CreateProfile("Ninth"), 7);  // replaces the last slot and its progress
    EXPECT_EQ(profiles.GetProfile(7).name, "Ninth");
    EXPECT_EQ(profiles.GetProfileState(7).progress[0][0].unlock, 1);
    EXPECT_EQ(playerNameGlobal(profiles.GetProfileState(7)), "Ninth");

    profiles.GetProfileState(2).progress[0][0].unlock = 3;
    profiles.SetProfileName(2, "P2");  // the same name keeps the progress
    EXPECT_EQ(profiles.GetProfileState(2).progress[0][0].unlock, 3);
    // Progress belongs to the name, so a real rename replaces the state in that slot.
    profiles.SetProfileName(2, "Other");  // another name starts afresh
    EXPECT_EQ(profiles.GetProfileState(2).progress[0][0].unlock, 1);
    // The host hears about a rename only when it affects the selected slot, which is still 7 here.
    EXPECT_EQ(host.playerName, "Ninth");  // not the selected slot

    profiles.SelectProfile(2);
    profiles.SetProfileName(2, "");  // frees the slot; the selection stays on it
    EXPECT_EQ(host.playerName, "");
    EXPECT_EQ(profiles.GetSelectedIndex(), 2);
    EXPECT_EQ(profiles.GetUsedProfileCount(), 7);
    // The first free slot is reused, so the new profile goes to 2 and the list is full again.
    EXPECT_EQ(profiles.CreateProfile("New"), 2);

    profiles.SelectProfile(-1);  // ignored
    EXPECT_EQ(profiles.GetSelectedIndex(), 2);
    profiles.SetProfileName(8, "x");  // outside the list: ignored
    profiles.SetProfileName(-1, "x");
    EXPECT_EQ(profiles.GetUsedProfileCount(), 8);
}

TEST(ProfileOperations, selectingSwitchesTheCurrentPlayer)
{
    PuzzleCatalogue catalogue = StandardCatalogue();
    ProfileManager profiles(catalogue, "/nonexistent", nullptr, "");
    profiles.CreateProfile("Ann");
    profiles.CreateProfile("Bo");
    // Script variables are kept per profile. Setting one on slot 1 lets the checks below show that
    // it disappears when slot 0 is selected and is still there on return.
    profiles.GetProfileState(1).globals.Set("score", ScriptValue(5));

    profiles.SelectProfile(0);
    EXPECT_EQ(CurrentPlayer(), &profiles.GetProfileState(0));
    EXPECT_FALSE(CurrentPlayer()->globals.Contains("score"));
    profiles.SelectProfile(1);
    EXPECT_EQ(CurrentPlayer(), &profiles.GetProfileState(1));
    EXPECT_EQ(CurrentPlayer()->globals.Find("score")->toInt(), 5);
}

}  // namespace
}  // namespace tilvora
