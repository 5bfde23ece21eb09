// The pack archive: catalogue, name normalisation, stream operations,
// loose-file override, searches and damaged packs.
#include "files/Pack.h"
#include "files/PakInterface.h"
#include "files/PakWriter.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace tilvora;

namespace {

// Copies the characters without a closing zero, so an entry's size is the length of its text.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Binary mode keeps "\r\n" and zero bytes as given on every platform.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test runs in a fresh folder of its own, the working directory.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tilvora-pak-XXXXXX";
        folder_ = mkdtemp(pattern);
        previous_ = CurrentDirectory();
        ASSERT_TRUE(ChangeDirectory(folder_));
    }
    void TearDown() override
    {
        // The working directory is left before it is deleted; the tests use relative paths, so the
        // next one must not start in a folder that is gone.
        ChangeDirectory(previous_);
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    void writeStandardPack(const std::string& path = "main.pak")
    {
        std::vector<PakWriterEntry> entries = {
            {"properties\\assets.xml", bytesOf("<assets/>"), 132000000000000000ULL},
            {"properties\\lines.txt", bytesOf("one\r\ntwo\r\n\r\nlast"), 0},
            {"images\\big\\ball.png", bytesOf("PNGDATA"), 5},
            {"images\\logo.png", bytesOf("LOGO"), 6},
        };
        std::string error;
        // A failed ASSERT here ends just this helper. The calling test goes on and then fails at
        // its own AddPack.
        ASSERT_TRUE(WritePack(path, entries, error)) << error;
    }

    std::string readPacked(PakInterface& pak, const std::string& name)
    {
        PakFile* file = pak.OpenFile(name, "rb");
        if (!file)
            return "<none>";
        std::string out(1024, '\0');
        // With an element size of 1 the returned count is the number of bytes, so the buffer can
        // be cut to it.
        out.resize(pak.ReadBytes(out.data(), 1, out.size(), file));
        pak.CloseFile(file);
        return out;
    }

    std::string folder_;
    std::string previous_;
};

}  // namespace

TEST(PackNames, normalisation)
{
    // The key is in upper case with single backslashes between its parts. A ".." removes the part
    // before it, or nothing when none is left: "images/../../../x.png" drops "images", ignores two
    // more steps up and ends as "X.PNG".
    const struct { const char* name; const char* key; } cases[] = {
        {"properties/assets.xml", "PROPERTIES\\ASSETS.XML"},
        {"Properties/Assets.xml", "PROPERTIES\\ASSETS.XML"},
        {"properties\\\\assets.xml", "PROPERTIES\\ASSETS.XML"},
        {"properties//\\assets.xml", "PROPERTIES\\ASSETS.XML"},
        {"x/../properties/assets.xml", "PROPERTIES\\ASSETS.XML"},
        {"a/../b", "B"},
        {"../../etc/passwd", "ETC\\PASSWD"},
        {"images/../../../x.png", "X.PNG"},
        {"a/b/../../c", "C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PakInterface::NormalizeName(c.name), c.key) << c.name;
}

TEST_F(PackTest, packedEntriesAreFoundByAnySpellingOfTheirName)
{
    writeStandardPack();
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));
    for (const char* name : {"properties\\assets.xml", "Properties/Assets.xml", "properties\\\\assets.xml",
                             "q/../properties/assets.xml"})
        EXPECT_EQ(readPacked(pak, name), "<assets/>") << name;
    EXPECT_EQ(readPacked(pak, "properties/missing.xml"), "<none>");
}

TEST_F(PackTest, looseFilesOverrideThePack)
{
    writeStandardPack();
    MakeDirectories("properties");
    writeFile("properties/assets.xml", "<loose/>");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));
    // The same name is in the pack and on disk, and the disk file wins even though the pack is
    // open.
    EXPECT_EQ(readPacked(pak, "properties/assets.xml"), "<loose/>");
    std::string text;
    // This function takes no PakInterface, yet must follow the same rule as the object above.
    ASSERT_TRUE(PackReadAll("properties/assets.xml", text));
    EXPECT_EQ(text, "<loose/>");
}

TEST_F(PackTest, writingNeedsADiskFile)
{
    writeStandardPack();
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));
    // "r+b" asks for writing too. The logo exists in the pack but not on disk, so there is nothing
    // to open.
    EXPECT_EQ(pak.OpenFile("images/logo.png", "r+b"), nullptr);
    PakFile* created = pak.OpenFile("new.txt", "w");
    ASSERT_NE(created, nullptr);  // created on disk
    pak.CloseFile(created);
}

TEST_F(PackTest, streamOperationsOnPackedText)
{
    writeStandardPack();
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));

    PakFile* file = pak.OpenFile("properties/lines.txt", "rt");
    ASSERT_NE(file, nullptr);
    char line[512];
    std::vector<std::string> lines;
    while (pak.ReadLine(line, sizeof line, file))
        lines.push_back(line);
    // Lines lose their carriage return and keep their newline. The last line has none, which is
    // how a caller can tell that the text ended there.
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "\n", "last"}));
    EXPECT_TRUE(pak.AtEnd(file));

    // ReadBytes keeps the carriage returns; ReadByte skips them.
    pak.SeekFile(file, 0, 0);
    char raw[5];
    EXPECT_EQ(pak.ReadBytes(raw, 1, 5, file), 5u);
    EXPECT_EQ(std::string(raw, 5), "one\r\n");
    // Offset 3 is the carriage return of "one\r\n". ReadByte skips it and returns the newline at
    // 4, leaving the position at 5; UnreadByte then steps back to 4.
    pak.SeekFile(file, 3, 0);
    EXPECT_EQ(pak.ReadByte(file), '\n');
    EXPECT_EQ(pak.UnreadByte('x', file), 'x');
    EXPECT_EQ(pak.TellFile(file), 4);

    // Seeks clamp to the file; the end with offset 0 is the size.
    pak.SeekFile(file, 0, 2);
    // The size is 5 for "one\r\n", 5 for "two\r\n", 2 for the empty line and 4 for "last", 16 in
    // all.
    EXPECT_EQ(pak.TellFile(file), 16);
    EXPECT_EQ(pak.ReadByte(file), -1);
    // An origin of 1 counts from the current position and 2 from the end, as in fseek.
    pak.SeekFile(file, 100, 1);
    EXPECT_EQ(pak.TellFile(file), 16);
    pak.SeekFile(file, -100, 1);
    EXPECT_EQ(pak.TellFile(file), 0);

    // A short read counts whole elements but consumes every byte it copied.
    pak.SeekFile(file, -5, 2);
    char tail[8];
    // Starts at 16 - 5 = 11, the newline of the empty line. Four elements of 2 bytes are asked for
    // and 5 bytes remain: 2 whole elements are reported, but the fifth byte is copied too and the
    // file is at its end.
    EXPECT_EQ(pak.ReadBytes(tail, 2, 4, file), 2u);
    EXPECT_EQ(std::string(tail, 5), "\nlast");
    EXPECT_TRUE(pak.AtEnd(file));
    EXPECT_EQ(pak.ReadLine(line, sizeof line, file), nullptr);
    pak.CloseFile(file);
}

TEST_F(PackTest, moduleFunctionsWorkWithAndWithoutAPack)
{
    writeFile("plain.txt", "abc");
    {
        // Without a registered interface the module functions work on disk files alone, so
        // "plain.txt" opens and the packed name is unknown.
        EXPECT_EQ(RegisteredPakInterface(), nullptr);
        PakFile* file = PackOpen("plain.txt");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(PackGetChar(file), 'a');
        PackClose(file);
        EXPECT_FALSE(PackExists("properties/assets.xml"));
    }
    writeStandardPack();
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));
    // From here on the same functions go through this object, which has to outlive their use.
    EXPECT_EQ(RegisteredPakInterface(), &pak);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PackReadAll("images/big/ball.png", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PNGDATA");
    std::string plain;
    // The file is not in the pack, so a registered interface must still reach the disk.
    ASSERT_TRUE(PackReadAll("plain.txt", plain));
    EXPECT_EQ(plain, "abc");
}

TEST_F(PackTest, damagedPacksAreRejectedWhole)
{
    writeStandardPack();
    std::string good = readFile("main.pak");
    // XOR with the same key undoes itself, so one function both uncovers the good pack and covers
    // the changed copies again. Changing the uncovered bytes damages one chosen field and nothing
    // else.
    auto scrambled = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(c ^ kPackKey);
        return text;
    };
    std::string plain = scrambled(good);
    std::string badMagic = plain; badMagic[0] ^= 1;
    std::string badVersion = plain; badVersion[4] = 1;
    const struct { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"magic", scrambled(badMagic)},
        {"version", scrambled(badVersion)},
        {"directory cut", good.substr(0, 20)},
        {"data cut", good.substr(0, good.size() - 1)},
        {"garbage", std::string(300, '\x5a')},
    };
    for (const auto& c : cases) {
        writeFile("bad.pak", c.bytes);
        // A new object for each row, so that an empty catalogue shows that nothing of this pack
        // was entered before it was refused.
        PakInterface pak;
        EXPECT_FALSE(pak.AddPack("bad.pak")) << c.what;
        EXPECT_TRUE(pak.Catalogue().empty()) << c.what;
    }
    PakInterface pak;
    EXPECT_FALSE(pak.AddPack("no-such.pak"));
}

TEST_F(PackTest, laterPacksOverrideEarlierOnes)
{
    writeStandardPack("first.pak");
    std::string error;
    // The name differs in case from the first pack's entry, so the override has to go by the
    // normalised name.
    ASSERT_TRUE(WritePack("second.pak", {{"images\\LOGO.PNG", bytesOf("NEWER"), 0}}, error));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("first.pak"));
    ASSERT_TRUE(pak.AddPack("second.pak"));
    EXPECT_EQ(readPacked(pak, "images/logo.png"), "NEWER");
    // Adding a second pack replaces single entries; the others of the first pack stay readable.
    EXPECT_EQ(readPacked(pak, "images/big/ball.png"), "PNGDATA");
}

TEST_F(PackTest, searchesWalkTheCatalogueThenTheDisk)
{
    writeStandardPack();
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));

    // Gathers each result as "name:size", with "/" after a name that carries the directory mark.
    auto search = [&](const std::string& pattern) {
        std::vector<std::string> found;
        PakFindData data;
        std::intptr_t handle = pak.FindFirstEntry(pattern, data);
        // A handle of -1 means that nothing was found, and there is then no search to end.
        if (handle == -1)
            return found;
        // FindFirstEntry has already filled in the first result, so it is recorded before the next
        // is asked for.
        do {
            found.push_back(data.name + (data.attributes & PakFindData::kDirectoryAttribute ? "/" : "") +
                            ":" + std::to_string(data.size));
        } while (pak.FindNextEntry(handle, data));
        pak.EndFind(handle);
        return found;
    };
    // The ball lies one folder deeper, in images\big. It is reported under its last name with the
    // directory mark and its own size of 7.
    EXPECT_EQ(search("images/*"), (std::vector<std::string>{"ball.png/:7", "logo.png:4"}));
    EXPECT_EQ(search("images/*.*"), (std::vector<std::string>{"ball.png/:7", "logo.png:4"}));
    EXPECT_EQ(search("properties/*.xml"), (std::vector<std::string>{"assets.xml:9"}));
    EXPECT_EQ(search("images/logo.png"), std::vector<std::string>{});  // no "*", no match

    MakeDirectories("loose");
    writeFile("loose/one.txt", "1");
    writeFile("loose/two.dat", "22");
    // No pack entry lies under "loose", so this result comes from the disk part of the search.
    EXPECT_EQ(search("loose/*.txt"), (std::vector<std::string>{"one.txt:1"}));
    EXPECT_EQ(search("nothing/*"), std::vector<std::string>{});
}

TEST_F(PackTest, toolRoundTrip)
{
    // The test runs the built tool as a separate program, which therefore has to exist before the
    // tests start.
    const std::string tool = std::string(TILVORA_BINARY_DIR) + "/tools/tilvora-tool";
    MakeDirectories("src/properties");
    MakeDirectories("src/images/sub");
    writeFile("src/properties/config.xml", "<config title=\"T\"/>\r\n");
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    writeFile("src/images/sub/a.bin", std::string("\0\x01\xff\r\n", 5));
    ASSERT_EQ(std::system((tool + " pak create out.pak src").c_str()), 0);

    ASSERT_EQ(std::system((tool + " pak list out.pak > list.txt").c_str()), 0);
    // Sizes are set to the right in ten columns and names come in order. The 21 is 19 characters
    // of XML plus "\r\n".
    EXPECT_EQ(readFile("list.txt"),
              "         5 images\\sub\\a.bin\n        21 properties\\config.xml\n");

    ASSERT_EQ(std::system((tool + " pak cat out.pak Properties/Config.XML > cat.txt").c_str()), 0);
    EXPECT_EQ(readFile("cat.txt"), "<config title=\"T\"/>\r\n");

    ASSERT_EQ(std::system((tool + " pak extract out.pak back").c_str()), 0);
    EXPECT_EQ(readFile("back/images/sub/a.bin"), std::string("\0\x01\xff\r\n", 5));
    std::uint64_t original = 0, extracted = 0;
    // Packing stores a file's time and extracting sets it again, so both copies must report the
    // same one.
    ASSERT_TRUE(GetFileTime("src/images/sub/a.bin", original));
    ASSERT_TRUE(GetFileTime("back/images/sub/a.bin", extracted));
    EXPECT_EQ(original, extracted);

    // The xml command reads through the pack in the working directory.
    std::rename("out.pak", "main.pak");
    // The loose copy lies under src, not under properties here, so the file can be found through
    // main.pak alone.
    ASSERT_EQ(std::system((tool + " xml properties/config.xml > events.txt").c_str()), 0);
    EXPECT_EQ(readFile("events.txt"), "start config title=\"T\"\nend config\n");
    writeFile("bad.xml", "<a>\n</b>");
    EXPECT_NE(std::system((tool + " xml bad.xml > events.txt").c_str()), 0);
    EXPECT_EQ(readFile("events.txt"), "start a\nerror End 'b' Doesn't Match Start 'a' on Line 2 in File 'bad.xml'\n");
}

TEST_F(PackTest, extractRefusesNamesThatLeaveTheFolder)
{
    const std::string tool = std::string(TILVORA_BINARY_DIR) + "/tools/tilvora-tool";
    std::string error;
    ASSERT_TRUE(WritePack("evil.pak", {{"..\\escaped.txt", bytesOf("x"), 0}, {"ok.txt", bytesOf("y"), 0}}, error));
    // The refused entry makes the exit status non-zero but does not stop the run: "ok.txt", which
    // comes after it in the pack, is still written.
    EXPECT_NE(std::system((tool + " pak extract evil.pak out 2>/dev/null").c_str()), 0);
    // One step up from "out" is the working directory, so this is where the entry would have
    // landed.
    EXPECT_FALSE(IsRegularFile("escaped.txt"));
    EXPECT_EQ(readFile("out/ok.txt"), "y");
}

// The loading thread and the main thread read packed files at the same time;
// each open file keeps its own position.
TEST_F(PackTest, twoThreadsReadThePackAtOnce)
{
    writeStandardPack();
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));
    // Mistakes are counted instead of checked on the spot, so the expectations stay on the main
    // thread.
    auto reader = [](int rounds, int& wrong) {
        for (int i = 0; i < rounds; ++i) {
            // Reading whole keeps the carriage returns, while reading by lines below drops them,
            // hence the two different texts compared in one round.
            std::string lines;
            if (!PackReadAll("properties/lines.txt", lines) || lines != "one\r\ntwo\r\n\r\nlast")
                ++wrong;
            PakFile* file = PackOpen("PROPERTIES\\LINES.TXT");
            char line[16];
            std::string joined;
            while (file && PackGetLine(line, sizeof line, file))
                joined += line;
            PackClose(file);
            if (joined != "one\ntwo\n\nlast")
                ++wrong;
        }
    };
    int wrongOnLoader = 0, wrongOnMain = 0;
    // std::thread copies its arguments, so std::ref is needed for the count to reach the variable
    // here. Each thread has its own counter, and join comes before either is read.
    std::thread loader(reader, 200, std::ref(wrongOnLoader));
    reader(200, wrongOnMain);
    loader.join();
    EXPECT_EQ(wrongOnLoader, 0);
    EXPECT_EQ(wrongOnMain, 0);
}
