// The font catalogue: image fonts made once per descriptor, scale and batch
// switch, system fonts, colours, aliases, the default font and counting.
#include "files/FatalMessage.h"
#include "render/Fonts.h"
#include "render/ImageFont.h"
#include "render/SysFont.h"

#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <filesystem>
#include <fstream>

using namespace tilvora;

namespace {

// Makes the parent folders first. The stream is a temporary that closes at the end of its
// statement, so the file is complete on return; binary mode keeps line ends as given.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Errors are collected instead of shown, so tests can check that there were none. The
        // handler holds a pointer to this fixture, so TearDown has to remove it.
        SetFatalMessageHandler([this](const std::string& message) { messages.push_back(message); });
        // A folder of each test's own: ctest runs the tests side by side.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = std::filesystem::path(TILVORA_BINARY_DIR) / ("font_catalogue_test." + test);
        // One layer with one letter, 7 wide at scale 1, so a font made at scale 2 measures "A" as
        // 14.
        writeFile(folder / "fonts" / "one.txt",
                  "SetDefaultPointSize 10; CreateLayer L; LayerSetCharWidths L ('A') (7);");
        // Six fonts and two aliases make the eight elements the tests count. "same" spells out the
        // defaults of "first", and "empty" points at a font that doesn't exist.
        writeFile(folder / "properties" / "fonts.xml", R"(<fonts>
  <font name="first" path="one.txt"/>
  <font name="same" path="one.txt" scale="1" batch="true"/>
  <font name="scaled" path="one.txt" scale="2"/>
  <font name="unbatched" path="one.txt" batch="false"/>
  <font name="coloured" path="one.txt" red="10" green="20" blue="30" alpha="40" line-spacing-offset="-3"/>
  <font name="sans" face="Arial" size="12" bold="true" shadow="true" line-spacing-offset="2"/>
  <alias font="scaled" name="big"/>
  <alias font="nothing" name="empty"/>
</fonts>
)");
    }
    void TearDown() override
    {
        // Fonts go before the images, since the layers of image fonts hold plain pointers to them.
        DestroyFonts();
        ReleaseFontImages();
        SetFatalMessageHandler(nullptr);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::vector<std::string> messages;
};

// Gives null both for a name without a font and for a font of another kind, so one null check
// covers both.
const ImageFont* imageFont(const std::string& name)
{
    return dynamic_cast<const ImageFont*>(GetFont(name));
}

TEST_F(CatalogueTest, makesEachDescriptorOncePerScaleAndBatchAndSharesIt)
{
    Fonts fonts;
    fonts.fontsFolder = (folder / "fonts").string() + "/";
    int steps = 0;
    fonts.onProgress = [&steps] { ++steps; };
    fonts.LoadFile((folder / "properties" / "fonts.xml").string());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(fonts.GetCount(), 8);
    EXPECT_EQ(steps, 8);
    // Three loads serve five image fonts: scale 1 batched (first, same, coloured), scale 2 batched
    // (scaled) and scale 1 unbatched. Colour and line spacing belong to the font, not the
    // descriptor, so "coloured" needs no load of its own.
    EXPECT_EQ(fonts.GetDescriptorLoads(), 3);

    ASSERT_NE(imageFont("first"), nullptr);
    EXPECT_TRUE(imageFont("first")->IsLoaded());
    EXPECT_TRUE(imageFont("first")->WantsBatching());
    EXPECT_EQ(imageFont("same")->GetData(), imageFont("first")->GetData());
    EXPECT_EQ(imageFont("coloured")->GetData(), imageFont("first")->GetData());
    EXPECT_NE(imageFont("scaled")->GetData(), imageFont("first")->GetData());
    EXPECT_NE(imageFont("unbatched")->GetData(), imageFont("first")->GetData());
    EXPECT_FALSE(imageFont("unbatched")->WantsBatching());
    EXPECT_EQ(imageFont("scaled")->StringWidth("A"), 14);
    // The alias carries the scale along with the data: 7 x 2 = 14.
    EXPECT_EQ(imageFont("big")->GetData(), imageFont("scaled")->GetData());
    EXPECT_EQ(imageFont("big")->StringWidth("A"), 14);

    // The default font is a copy of the first one declared.
    ASSERT_NE(imageFont(""), nullptr);
    // A separate object over the same data, so the default font is not the very object that
    // "first" returns.
    EXPECT_NE(GetFont(""), GetFont("first"));
    EXPECT_EQ(imageFont("")->GetData(), imageFont("first")->GetData());

    EXPECT_EQ(GetFont("first")->GetColor(), Color::White());
    EXPECT_EQ(GetFont("coloured")->GetColor(), Color(10, 20, 30, 40));
    EXPECT_EQ(GetFont("coloured")->GetLineSpacingOffset(), -3);
    EXPECT_EQ(GetFont("first")->GetLineSpacingOffset(), 0);

    // An alias to an unknown font leaves an entry whose font is null. GetFont answers null for
    // "empty" and "undeclared" alike; only HasFontEntry tells them apart.
    EXPECT_TRUE(HasFontEntry("empty"));
    EXPECT_EQ(GetFont("empty"), nullptr);
    EXPECT_FALSE(HasFontEntry("undeclared"));
    EXPECT_EQ(GetFont("undeclared"), nullptr);

    const auto* sans = dynamic_cast<const SysFont*>(GetFont("sans"));
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->GetPixelHeight(), 16);   // 12 points at 96 dpi
    EXPECT_TRUE(sans->IsBold());
    EXPECT_TRUE(sans->HasShadow());
    // Arial is matched to an installed Liberation font, so this test needs those fonts on the
    // machine.
    EXPECT_NE(sans->GetFontFile().find("Liberation"), std::string::npos) << sans->GetFontFile();
    EXPECT_GT(sans->GetHeight(), 16);
    // The 2 is the line-spacing-offset given in the catalogue.
    EXPECT_EQ(sans->GetLineSpacing(), sans->GetHeight() + 2);
    EXPECT_GT(sans->StringWidth("AA"), sans->StringWidth("A"));

    // Lookups go through free functions, not through the reader, so the entries are cleared while
    // fonts is still alive, the default one included.
    DestroyFonts();
    EXPECT_FALSE(HasFontEntry(""));
}

// The catalogue is read on the loading thread while the drawing thread
// looks fonts up and draws with them.
TEST_F(CatalogueTest, readingOnAnotherThreadWhileFontsAreLookedUpAndDrawn)
{
    std::atomic<bool> done{false};
    std::thread loader([&] {
        Fonts fonts;
        fonts.fontsFolder = (folder / "fonts").string() + "/";
        fonts.LoadFile((folder / "properties" / "fonts.xml").string());
        done = true;
    });
    test::RecordingTarget target;
    // The loop may run many times or not at all, depending on which thread is faster, so nothing
    // is asserted inside it.
    while (!done) {
        Graphics g(&target);
        for (const char* name : {"first", "same", "scaled", "big", ""}) {
            Font* font = GetFont(name);
            // A name not yet read gives null, which is normal while the loader is still working.
            if (!font)
                continue;
            g.SetFont(font);
            g.DrawString("AAA", 0, 10);
            (void)font->StringWidth("A");
        }
    }
    // The error handler appends to messages on the loader thread without a lock, so the list is
    // read only after the join.
    loader.join();
    EXPECT_TRUE(messages.empty()) << messages.front();
    for (const char* name : {"first", "same", "scaled", "unbatched", "coloured", "sans", "big", ""})
        EXPECT_NE(GetFont(name), nullptr) << name;
}

// In counting mode the reader still totals the eight elements, but it reports no progress, loads
// no descriptor and adds no entry, not even the default font.
TEST_F(CatalogueTest, countingModeCountsElementsAndMakesNothing)
{
    Fonts fonts(true);
    fonts.fontsFolder = (folder / "fonts").string() + "/";
    int steps = 0;
    fonts.onProgress = [&steps] { ++steps; };
    fonts.LoadFile((folder / "properties" / "fonts.xml").string());
    EXPECT_EQ(fonts.GetCount(), 8);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(fonts.GetDescriptorLoads(), 0);
    EXPECT_FALSE(HasFontEntry(""));
    EXPECT_FALSE(HasFontEntry("first"));
}

// Reads the real data from the source tree, so renaming or dropping one of the fonts listed below
// makes this test fail.
TEST_F(CatalogueTest, theShippedCatalogueLoadsEveryFontWithoutAnError)
{
    const std::filesystem::path data = std::filesystem::path(TILVORA_SOURCE_DIR) / "data";
    Fonts fonts;
    fonts.fontsFolder = (data / "fonts").string() + "/";
    fonts.LoadFile((data / "properties" / "fonts.xml").string());
    EXPECT_TRUE(messages.empty()) << messages.front();
    for (const char* name : {"menu", "text", "large", "tiny3", "button", "tiny2", "hud"}) {
        const ImageFont* font = imageFont(name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_TRUE(font->IsLoaded()) << name;
        EXPECT_GT(font->GetHeight(), 0) << name;
        EXPECT_GT(font->StringWidth("Tilvora"), 0) << name;
    }
    for (const char* name : {"system", "debug", "fixed", "system_bold"}) {
        const auto* font = dynamic_cast<const SysFont*>(GetFont(name));
        ASSERT_NE(font, nullptr) << name;
        EXPECT_FALSE(font->GetFontFile().empty()) << name;
    }
}

TEST(SystemFontFaces, faceNamesOfTheDataResolveToInstalledFonts)
{
    EXPECT_NE(SysFont("Arial", 9, false, false, false).GetFontFile().find("LiberationSans-Regular"), std::string::npos);
    EXPECT_NE(SysFont("Arial", 9, true, false, false).GetFontFile().find("LiberationSans-Bold"), std::string::npos);
    EXPECT_NE(SysFont("Courier New", 8, false, false, false).GetFontFile().find("LiberationMono"), std::string::npos);
    // Checked only where the Wine font is installed; elsewhere the step is passed over.
    if (std::filesystem::exists("/usr/share/wine/fonts/tahoma.ttf")) {
        EXPECT_EQ(SysFont("Tahoma", 9, false, false, false).GetFontFile(), "/usr/share/wine/fonts/tahoma.ttf");
    }
    // 10 points at 120 dpi.
    EXPECT_EQ(SysFont("Arial", 10, false, false, false, 120).GetPixelHeight(), 17);
}

}  // namespace
