// The configuration file and the guarded wipe of the data folder.
#include "files/ConfigStats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace tilvora {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    // The random suffix keeps the folders of tests that run side by side apart. create_directories
    // accepts a folder that is already there.
    ScratchFolder()
    {
        std::random_device seed;
        path_ = fs::temp_directory_path() / ("tilvora-config-" + std::to_string(seed()));
        fs::create_directories(path_);
    }
    // The error_code overload keeps remove_all from throwing out of the destructor, which would
    // end the whole test program.
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line looks for it. The parent folder must exist, as ofstream does not make one.
void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// A data folder holding a file and a sub-folder with a file.
fs::path makeDataFolder(const fs::path& parent)
{
    fs::path data = parent / "data";
    // Makes "data" and "data/cached" in one call, so it has to come before both files are written.
    fs::create_directories(data / "cached");
    writeFile(data / "profiles.xml", "<profiles/>");
    writeFile(data / "cached" / "sound.wav", "RIFF");
    return data;
}

class ConfigStatsTest : public ::testing::Test {
protected:
    // Hot spots are looked up through a free function and outlive the reader, so one test's
    // cursors would otherwise still be known in the next.
    void TearDown() override { ClearCursorHotSpots(); }
};

TEST_F(ConfigStatsTest, titleAndCursorHotSpots)
{
    ConfigFields fields;
    // Constructing the reader does all the work: it parses the text, fills the fields and
    // registers the hot spots.
    ConfigStats reader(fields,
                       "<config><title name=\"Tilvora 6\"/>"
                       "<cursor name=\"custom_pointer\" x=\"3\" y=\"2\"/>"
                       "<cursor name=\"custom_hand\" y=\"7\"/>"
                       "<other name=\"ignored\"/></config>",
                       "config.xml");

    EXPECT_EQ(fields.windowTitle, "Tilvora 6");
    int x = -1;
    int y = -1;
    ASSERT_TRUE(GetCursorHotSpot("custom_pointer", x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    // This element gives no x. The variable still holds 3 from the lookup before, so the 0
    // expected below must have been written by this call.
    ASSERT_TRUE(GetCursorHotSpot("custom_hand", x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);
    EXPECT_FALSE(GetCursorHotSpot("custom_text", x, y));
    EXPECT_FALSE(GetCursorHotSpot("ignored", x, y));
}

TEST_F(ConfigStatsTest, dataVersionDecidesTheWipe)
{
    const struct {
        const char* configElement;
        int storedVersion;
        // Tells a stored version 0 from no stored version. Both rows with version 3 in the file
        // and 0 in storedVersion differ just in this flag: with it the folder is wiped, without it
        // 3 is adopted and the folder stays.
        bool versionStored;
        bool wiped;
        // The number is read with its base prefix: "0x10" becomes 16, equals the stored 16 and
        // wipes nothing.
        int versionAfter;
    } cases[] = {
        {"<config>", 4, true, false, 4},                  // no version: never wipes
        {"<config version=\"4\">", 4, true, false, 4},    // same version
        {"<config version=\"5\">", 4, true, true, 5},     // changed
        {"<config version=\"3\">", 0, true, true, 3},     // any stored version that differs
        {"<config version=\"0x10\">", 16, true, false, 16},
        {"<config version=\"\">", 2, true, true, 0},      // present but empty reads as 0
        // Nothing stored (first start, lost settings): adopted, nothing wiped.
        {"<config version=\"3\">", 0, false, false, 3},
        {"<config>", 0, false, false, 0},
    };
    for (const auto& c : cases) {
        // Each row needs a folder of its own, since a row that wipes leaves nothing for the next
        // one to check.
        ScratchFolder scratch;
        fs::path data = makeDataFolder(scratch.path());
        ConfigFields fields;
        fields.dataFolder = data.string();
        fields.dataVersion = c.storedVersion;
        fields.hasStoredVersion = c.versionStored;
        // The rows hold just the opening tag, so the closing one is added here to make a whole
        // document.
        ConfigStats reader(fields, std::string(c.configElement) + "</config>", "config.xml");

        EXPECT_EQ(!fs::exists(data), c.wiped) << c.configElement;
        EXPECT_EQ(fields.dataVersion, c.versionAfter) << c.configElement;
    }
}

TEST(DeleteFolderTree, removesTheDataFolderWithAllItHolds)
{
    ScratchFolder scratch;
    fs::path data = makeDataFolder(scratch.path());
    fs::create_directories(data / "a" / "b" / "c");
    writeFile(data / "a" / "b" / "c" / "deep.txt", "x");

    // The first argument is the folder to delete, the second the data folder that bounds what may
    // be deleted. Here they are the same, which is allowed.
    EXPECT_TRUE(DeleteFolderTree(data.string(), data.string()));
    EXPECT_FALSE(fs::exists(data));
    EXPECT_TRUE(fs::exists(scratch.path()));
}

TEST(DeleteFolderTree, trailingSeparatorIsNotDoubled)
{
    ScratchFolder scratch;
    fs::path data = makeDataFolder(scratch.path());

    // The slash is added to the path alone, so the two arguments name one folder in different
    // spellings and must still match.
    EXPECT_TRUE(DeleteFolderTree(data.string() + "/", data.string()));
    EXPECT_FALSE(fs::exists(data));
}

TEST(DeleteFolderTree, refusesEverythingOutsideTheDataFolder)
{
    ScratchFolder scratch;
    fs::path data = makeDataFolder(scratch.path());
    fs::path sibling = scratch.path() / "data-other";
    fs::create_directories(sibling);
    writeFile(sibling / "keep.txt", "x");
    const std::string dataText = data.string();

    // Each pair is a path to delete and the data folder it is checked against. The paths with "."
    // or ".." parts are refused as written, even "/./cached", which would lead to a folder inside.
    const struct { std::string path; std::string dataFolder; } refused[] = {
        {scratch.path().string(), dataText},       // the parent
        {sibling.string(), dataText},              // a name that merely starts alike
        {dataText + "/../data-other", dataText},   // climbing out
        {dataText + "/./cached", dataText},
        {"data", "data"},                          // relative paths
        {"/", "/"},                                // the root, even when called the data folder
        {"/x", "/"},
        {"", dataText},
        {sibling.string(), ""},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(DeleteFolderTree(c.path, c.dataFolder)) << c.path << " in " << c.dataFolder;
    // One look after the loop covers every row, because nothing puts these files back between the
    // calls.
    EXPECT_TRUE(fs::exists(data / "profiles.xml"));
    EXPECT_TRUE(fs::exists(sibling / "keep.txt"));
}

TEST(DeleteFolderTree, insideTheDataFolderIsAllowed)
{
    ScratchFolder scratch;
    fs::path data = makeDataFolder(scratch.path());

    // Now the separator ends the data folder's name instead of the path's. The sub-folder goes and
    // its parent keeps the rest.
    EXPECT_TRUE(DeleteFolderTree((data / "cached").string(), data.string() + "/"));
    EXPECT_FALSE(fs::exists(data / "cached"));
    EXPECT_TRUE(fs::exists(data / "profiles.xml"));
}

TEST(DeleteFolderTree, neverFollowsSymbolicLinks)
{
    ScratchFolder scratch;
    fs::path data = makeDataFolder(scratch.path());
    fs::path outside = scratch.path() / "outside";
    fs::create_directories(outside / "sub");
    writeFile(outside / "precious.txt", "x");
    writeFile(outside / "sub" / "precious.txt", "x");
    // Both kinds of link are placed inside the data folder. Deleting must remove the links
    // themselves and leave what they point to, at the top level and in "sub".
    fs::create_directory_symlink(outside, data / "folder_link");
    fs::create_symlink(outside / "precious.txt", data / "file_link");

    EXPECT_TRUE(DeleteFolderTree(data.string(), data.string()));
    EXPECT_FALSE(fs::exists(data));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    EXPECT_TRUE(fs::exists(outside / "sub" / "precious.txt"));
}

TEST(DeleteFolderTree, refusesADataFolderThatIsALink)
{
    ScratchFolder scratch;
    // The link's target is a complete data folder, so a refusal can't come from missing contents.
    fs::path outside = makeDataFolder(scratch.path());
    fs::path link = scratch.path() / "linked_data";
    fs::create_directory_symlink(outside, link);

    EXPECT_FALSE(DeleteFolderTree(link.string(), link.string()));
    // is_symlink looks at the link itself, whereas exists would follow it and answer for the
    // target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(outside / "profiles.xml"));
    EXPECT_TRUE(fs::exists(outside / "cached" / "sound.wav"));
}

TEST(DeleteFolderTree, missingFolderIsNothingToDo)
{
    ScratchFolder scratch;
    fs::path data = scratch.path() / "never_made";

    // A missing folder gives false, the same answer as a refused path, so the result alone does
    // not tell the two apart.
    EXPECT_FALSE(DeleteFolderTree(data.string(), data.string()));
    EXPECT_TRUE(fs::exists(scratch.path()));
}

}  // namespace
}  // namespace tilvora
