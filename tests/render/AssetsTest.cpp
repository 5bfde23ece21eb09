// The asset catalogue: both passes, ids, music fallbacks, aliases, atlases,
// intro release and lookups.
#include "AssetsTestSupport.h"
#include "RenderTestSupport.h"

#include "files/FatalMessage.h"

#include <algorithm>

namespace tilvora::test {
namespace {

// Feeds short catalogues to the two passes and checks what the lookups, the recording audio and
// the progress counter show afterwards. The start-up pass reads the intro and persistent groups
// and takes the number of loading steps from the game group; the loading pass reads the game group
// and resolves aliases. Images, ids and aliases live in tables that outlast the Assets object of a
// pass, so a test can run one pass, look things up and then run the other. ReleaseAllAssets
// empties those tables, which lets a test with several cases start each one afresh.
class AssetsTest : public AssetsFixture {
protected:
    // "@" in text stands for the scratch folder.
    std::string At(std::string text) const
    {
        // The search goes on behind the inserted folder name, so an "@" within that name is not
        // replaced in turn.
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.root.size()))
            text.replace(at, 1, folder.root);
        return text;
    }
    // The result is the number of steps the later loading pass is expected to take. The pass
    // object ends here, but what it loaded stays in the tables.
    int StartupPass(const std::string& text)
    {
        Assets pass(true, At(text), "assets.xml");
        return pass.loadingSteps;
    }
    void LoadingPass(const std::string& text) { Assets pass(false, At(text), "assets.xml"); }
};

constexpr char kGroups[] = R"(<assets>
  <intro>
    <image path="@/logo" name="Logo"/>
    <sound path="@/snd" name="whoosh"/>
  </intro>
  <persistent>
    <image path="@/title" name="Background"/>
    <sound path="@/snd" name="tick"/>
  </persistent>
  <game files="7">
    <image path="@/game" name="Board"/>
    <sound path="@/snd" name="reveal"/>
    <alias name="click" sound="reveal"/>
    <alias name="Table" image="Board"/>
  </game>
</assets>)";

TEST_F(AssetsTest, startupPassLoadsIntroAndPersistentAndStopsAtTheGameGroup)
{
    // "Board" and "reveal" exist too, so their absence after the first pass cannot come from a
    // missing file.
    folder.WriteImage("logo/Logo", 8, 4);
    folder.WriteImage("title/Background", 16, 12);
    folder.WriteImage("game/Board", 4, 4);
    audio.existing = {folder.root + "/snd/whoosh", folder.root + "/snd/tick", folder.root + "/snd/reveal"};

    // Counting the game group would give 2, for "Board" and "reveal"; the result 7 shows that the
    // "files" attribute is used when it is present.
    EXPECT_EQ(StartupPass(kGroups), 7);
    EXPECT_EQ(TakeLoadedNames(), (std::vector<std::string>{"Logo", "Background"}));
    ASSERT_NE(GetImage("Logo"), nullptr);
    EXPECT_EQ(GetImage("Logo")->width, 8);
    EXPECT_EQ(GetImage("Background")->height, 12);
    EXPECT_EQ(GetSoundId("whoosh"), 1);
    EXPECT_EQ(GetSoundId("tick"), 2);
    EXPECT_EQ(GetImage("Board"), nullptr);  // not read at all: the pass stopped at "game"
    EXPECT_EQ(GetSoundId("reveal"), 0);
    EXPECT_EQ(progressSteps, 0);

    LoadingPass(kGroups);
    EXPECT_EQ(TakeLoadedNames(), std::vector<std::string>{"Board"});  // groups 0 and 1 are not read again
    // Numbering goes on across the passes: "whoosh" has 1, "tick" 2, so "reveal" gets 3. The alias
    // "click" gives the same id and does not use up a new one.
    EXPECT_EQ(GetSoundId("reveal"), 3);
    EXPECT_EQ(GetSoundId("click"), 3);
    EXPECT_EQ(GetImage("Table"), GetImage("Board"));
    EXPECT_NE(GetImage("Table"), nullptr);
    // "Board" and "reveal" each advance the bar by one step; the two aliases load nothing and do
    // not count.
    EXPECT_EQ(progressSteps, 2);
}

// Pixels a file can give again are not kept for nothing: the game group
// waits without them, a drawn image keeps only its textures, and whatever
// asks for pixels (a hit test) reads them from the file and keeps them. An
// image changed since it was loaded always keeps its own.
TEST_F(AssetsTest, imagesKeepNoPixelsTheirFileCanGiveAgainUntilAskedFor)
{
    RecordingDevice device;
    folder.WriteImage("logo/Logo", 8, 4, 0xFF112233u);
    folder.WriteImage("title/Background", 16, 12, 0xFF445566u);
    folder.WriteImage("game/Board", 4, 4, 0xFF778899u);
    StartupPass(kGroups);
    LoadingPass(kGroups);
    auto surface = [](const char* name) { return dynamic_cast<ImageSurface*>(GetImage(name)); };
    ImageSurface* logo = surface("Logo");
    ImageSurface* background = surface("Background");
    ImageSurface* board = surface("Board");
    ASSERT_TRUE(logo && background && board);

    // Start-up images are drawn at once and keep their pixels until then;
    // the game group's wait without.
    EXPECT_TRUE(logo->HasPixelBuffer());
    EXPECT_FALSE(board->HasPixelBuffer());
    // The size stays known without the pixels, so asking for it need not read the file.
    EXPECT_EQ(board->GetWidth(), 4);

    // Drawn: the textures hold the picture, the pixels go.
    for (ImageSurface* image : {logo, board}) {
        // "board" holds no pixels at this point, so making its textures has to fetch them from the
        // file first; "logo" still has its own. Both end up without a pixel buffer.
        ASSERT_TRUE(image->EnsureTextures(device, nullptr));
        const auto& tile = static_cast<const RecordingDevice::Texture&>(*image->GetTextures()->tiles[0].texture);
        EXPECT_EQ(TextureWord(tile, 1, 1), image == logo ? 0xFF112233u : 0xFF778899u);
        EXPECT_FALSE(image->HasPixelBuffer());
    }

    // Asked for: read from the file, right, and kept for the next time.
    EXPECT_EQ(logo->GetPixel(2, 3, 0), 0xFF112233u);
    EXPECT_EQ(board->GetPixel(3, 0, 0), 0xFF778899u);
    EXPECT_TRUE(logo->HasPixelBuffer());
    EXPECT_TRUE(board->HasPixelBuffer());
    // Given up once more, they are read again just as well.
    EXPECT_TRUE(logo->ReleaseFilePixels());
    EXPECT_FALSE(logo->HasPixelBuffer());
    EXPECT_EQ(logo->GetPixel(0, 0, 0), 0xFF112233u);

    // Changed pixels are the image's own: never given up.
    std::vector<std::uint32_t> red(16 * 12, 0xFFFF0000u);
    // From now on the file holds 0xFF445566 and the image 0xFFFF0000. Dropping the pixels would
    // bring the old colour back at the next read, so making textures must leave the buffer in
    // place as well.
    background->SetPixels(false, red.data(), 16, 12);
    EXPECT_FALSE(background->ReleaseFilePixels());
    ASSERT_TRUE(background->EnsureTextures(device, nullptr));
    EXPECT_TRUE(background->HasPixelBuffer());
    EXPECT_EQ(background->GetPixel(5, 5, 0), 0xFFFF0000u);
}

TEST_F(AssetsTest, introReleaseDropsOnlyTheIntroGroup)
{
    folder.WriteImage("logo/Logo", 8, 4);
    folder.WriteImage("title/Background", 16, 12);
    audio.existing = {folder.root + "/snd/whoosh", folder.root + "/snd/tick"};
    StartupPass(kGroups);
    audio.Take();

    ReleaseIntroAssets();
    EXPECT_EQ(GetImage("Logo"), nullptr);
    EXPECT_NE(GetImage("Background"), nullptr);
    EXPECT_EQ(GetSoundId("whoosh"), 0);
    // Releasing "whoosh" does not renumber the others: "tick" keeps id 2, which callers may have
    // stored.
    EXPECT_EQ(GetSoundId("tick"), 2);
    EXPECT_EQ(audio.Take(), (std::vector<RecordingAudio::Call>{{"release-sound", -1, 1, {}}}));

    ReleaseIntroAssets();  // the queues are empty now
    EXPECT_TRUE(audio.Take().empty());
    EXPECT_NE(GetImage("Background"), nullptr);
}

TEST_F(AssetsTest, countingModeWithoutFilesCountsNonDynamicImagesSoundsVoicesAndMusic)
{
    // Without a "files" attribute the pass counts the declarations and loads none of them. The
    // fragment "sets/" also catches the sound in "sounds/sets", so it is matched with the slash
    // that joins path and name: "sounds/sets/s2". A piece adds nothing to the count of its atlas.
    const int steps = StartupPass(R"(<assets><game>
        <dynamic path="sets/"/>
        <image path="images" name="a"/>
        <image path="images/sets/garden" name="garden_select"/>
        <image path="images" name="atlas"><piece name="p1"><frame width="2" height="2"/></piece></image>
        <sound path="sounds" name="s1"/>
        <sound path="sounds/sets" name="s2"/>
        <voice path="voices" name="v1"/>
        <ambience path="ambience" name="wind"/>
        <music path="music" name="m1"/>
      </game></assets>)");
    EXPECT_EQ(steps, 5);  // a, atlas, s1, v1, m1: the ambience track and the dynamic ones are not counted
    EXPECT_TRUE(TakeLoadedNames().empty());
    EXPECT_TRUE(audio.Take().empty());
}

TEST_F(AssetsTest, idsFollowTheFileOrderPerKind)
{
    LoadingPass(R"(<assets><game>
        <dynamic path="/sets/"/>
        <sound path="s" name="first"/>
        <voice path="v" name="hello"/>
        <sound path="s/sets/garden" name="dyn"/>
        <music path="m" name="tune"/>
        <sound path="s" name="second"/>
        <voice path="v" name="bye"/>
        <sound path="s" name="third"/>
        <ambience path="a" name="wind"/>
      </game></assets>)");
    // Nothing exists, so every load failed: -1, but the ids went out in order.
    EXPECT_EQ(GetSoundId("first"), -1);
    // The recorded calls carry the id even when the load fails. For tracks only the ".ogg" attempt
    // is kept, since the further attempts for the same track would only repeat it.
    std::map<std::string, int> soundIds;
    std::map<std::string, int> trackIds;
    for (const RecordingAudio::Call& call : audio.Take()) {
        if (call.what == "load-sound")
            soundIds[call.file] = call.id;
        else if (call.what == "load-track" && call.file.ends_with(".ogg"))
            trackIds[call.file] = call.id;
    }
    EXPECT_EQ(trackIds, (std::map<std::string, int>{{"v/hello.ogg", 1}, {"v/bye.ogg", 2}, {"m/tune.ogg", 1},
                                                    {"a/wind.ogg", 1}}));
    // The gap at 2 belongs to "dyn", which is declared second but is dynamic. Its id is fixed when
    // it is read, not when it is loaded.
    EXPECT_EQ(soundIds, (std::map<std::string, int>{{"s/first", 1}, {"s/second", 3}, {"s/third", 4}}));

    DynamicRequest request;
    CollectDynamicAssets("garden", request);
    std::atomic<bool> cancel{false};
    // The file appears only now, so the switch can succeed, and the sound comes in under its
    // reserved id 2, between those handed out before.
    audio.existing = {"s/sets/garden/dyn"};
    SwitchDynamicAssets("garden", request, cancel, "");
    EXPECT_EQ(GetSoundId("dyn"), 2);
}

TEST_F(AssetsTest, theThirdSoundHasIdThree)
{
    audio.existing = {"s/a", "s/b", "s/c"};
    LoadingPass(R"(<assets><game><sound path="s" name="a"/><sound path="s" name="b"/>
                   <sound path="s" name="c"/></game></assets>)");
    EXPECT_EQ(GetSoundId("c"), 3);
}

// Counting the table's entries for the next id would give two sounds the
// same id once a name has been looked up before it is declared.
TEST_F(AssetsTest, aLookupBeforeTheDeclarationDoesNotShareIds)
{
    audio.existing = {"s/a", "s/b", "s/c"};
    // Both lookups come before any declaration; they must return 0 and leave the numbering that
    // follows untouched.
    EXPECT_EQ(GetSoundId("b"), 0);
    EXPECT_EQ(GetSoundId("never"), 0);
    LoadingPass(R"(<assets><game><sound path="s" name="a"/><sound path="s" name="b"/>
                   <sound path="s" name="c"/></game></assets>)");
    // A set drops duplicates, so three members prove three different ids. A failed load would show
    // up as -1.
    std::set<int> ids = {GetSoundId("a"), GetSoundId("b"), GetSoundId("c")};
    EXPECT_EQ(ids, (std::set<int>{1, 2, 3}));
}

TEST_F(AssetsTest, tracksTryOggThenMp3ThenMod)
{
    // Each row lists the attempts in order: the search ends at the first file that exists. All
    // attempts for one track use the same id, and only when the last one fails does the id become
    // -1.
    const struct {
        const char* present;  // the one file that exists, or ""
        std::vector<std::string> tried;
        int id;
    } cases[] = {
        {"m/t.ogg", {"m/t.ogg"}, 1},
        {"m/t.mp3", {"m/t.ogg", "m/t.mp3"}, 1},
        {"m/t.mod", {"m/t.ogg", "m/t.mp3", "m/t.mod"}, 1},
        {"", {"m/t.ogg", "m/t.mp3", "m/t.mod"}, -1},
    };
    for (const auto& c : cases) {
        // Releasing resets the numbering, so "t" gets id 1 in each round. The audio record is
        // emptied after this, because the release itself may add calls to it.
        ReleaseAllAssets();
        audio.existing = {c.present};
        audio.Take();
        LoadingPass(R"(<assets><game><music path="m" name="t"/></game></assets>)");
        std::vector<std::string> tried;
        for (const RecordingAudio::Call& call : audio.Take()) {
            EXPECT_EQ(call.channel, static_cast<int>(AudioChannel::Music));
            tried.push_back(call.file);
        }
        EXPECT_EQ(tried, c.tried) << c.present;
        EXPECT_EQ(GetMusicId("t"), c.id) << c.present;
        // The id can be read in two ways, and both must agree, also on the -1 of a failed load.
        EXPECT_EQ(LookupMusicId("t"), c.id) << "the table GetAttributeMusicId reads";
    }
    EXPECT_EQ(GetMusicId("never_declared"), 0);
}

TEST_F(AssetsTest, voicesAndAmbienceGoToTheirOwnChannels)
{
    audio.existing = {"v/hi.mp3", "a/rain.ogg"};
    LoadingPass(R"(<assets><game><voice path="v" name="hi"/><ambience path="a" name="rain"/></game></assets>)");
    // Both ids are 1, because voices and ambience are numbered independently. A name is known only
    // to its own kind, so "rain" asked for as a voice gives 0.
    EXPECT_EQ(GetVoiceId("hi"), 1);
    EXPECT_EQ(GetAmbienceId("rain"), 1);
    EXPECT_EQ(GetVoiceId("rain"), 0);
    const std::vector<RecordingAudio::Call> expected = {
        {"load-track", static_cast<int>(AudioChannel::Voice), 1, "v/hi.ogg"},
        {"load-track", static_cast<int>(AudioChannel::Voice), 1, "v/hi.mp3"},
        {"load-track", static_cast<int>(AudioChannel::Ambience), 1, "a/rain.ogg"},
    };
    EXPECT_EQ(audio.Take(), expected);
    // Three files were tried for two tracks; the bar moves once per declaration, not once per
    // attempt.
    EXPECT_EQ(progressSteps, 2);
}

TEST_F(AssetsTest, aliasesCountOnlyInTheGameGroupOfTheLoadingPass)
{
    folder.WriteImage("i/Pic", 2, 2);
    audio.existing = {"s/beep"};
    // "Pic" and "beep" are persistent and so already in when the loading pass resolves the game
    // group's aliases. The aliases in the two earlier groups take effect in neither pass: the
    // first ignores aliases, and the second does not read those groups.
    const std::string text = R"(<assets>
        <intro><alias name="introAlias" image="Pic"/></intro>
        <persistent><image path="@/i" name="Pic"/><sound path="s" name="beep"/>
                    <alias name="persistentAlias" sound="beep"/></persistent>
        <game><alias name="gameAlias" image="Pic"/><alias name="gameSound" sound="beep"/>
              <alias name="both" image="Pic" sound="beep"/></game>
      </assets>)";
    StartupPass(text);
    EXPECT_EQ(GetImage("gameAlias"), nullptr);  // aliases wait for the loading pass
    LoadingPass(text);
    Image* picture = GetImage("Pic");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(GetImage("gameAlias"), picture);
    EXPECT_EQ(GetImage("both"), picture);
    EXPECT_EQ(GetSoundId("both"), 0);  // "image" wins
    EXPECT_EQ(GetSoundId("gameSound"), 1);
    EXPECT_EQ(GetImage("introAlias"), nullptr);
    EXPECT_EQ(GetSoundId("persistentAlias"), 0);
}

TEST_F(AssetsTest, imageAttributesBecomeTheDeclaration)
{
    // The flags add up bit by bit: "minsubdivide" gives 0x01 and the format A4R4G4B4 gives 0x40,
    // so together they make 0x41. A "singleframe" of "true" gives 0x09, which includes 0x01, while
    // "false" adds nothing, and neither does R5G6B5.
    const struct {
        const char* attributes;
        int columns, rows;
        bool premultiply;
        int flags;
    } cases[] = {
        {"", 1, 1, true, 0},
        {R"(cols="4" rows="2" premultiply="false")", 4, 2, false, 0},
        {R"(minsubdivide="true")", 1, 1, true, 0x01},
        {R"(singleframe="true")", 1, 1, true, 0x09},
        {R"(singleframe="palette")", 1, 1, true, 0x59},
        {R"(format="A8R8G8B8")", 1, 1, true, 0x20},
        {R"(format="A4R4G4B4" minsubdivide="true")", 1, 1, true, 0x41},
        {R"(format="R5G6B5" singleframe="false")", 1, 1, true, 0},
    };
    for (const auto& c : cases) {
        // The same name is declared in each round, so both the tables and the list of recorded
        // declarations must be empty before the next one.
        ReleaseAllAssets();
        {
            std::lock_guard guard(loaderLock);
            loaded.clear();
        }
        // What counts here is the declaration handed to the loader, so the test does not need an
        // image file.
        LoadingPass(std::string(R"(<assets><game><image path="imgs" name="x" )") + c.attributes +
                    "/></game></assets>");
        std::lock_guard guard(loaderLock);
        ASSERT_EQ(loaded.size(), 1u) << c.attributes;
        EXPECT_EQ(loaded[0].path, "imgs/x");
        EXPECT_EQ(loaded[0].columns, c.columns) << c.attributes;
        EXPECT_EQ(loaded[0].rows, c.rows) << c.attributes;
        EXPECT_EQ(loaded[0].premultiply, c.premultiply) << c.attributes;
        EXPECT_EQ(loaded[0].flags, c.flags) << c.attributes;
    }
}

TEST_F(AssetsTest, anAtlasPublishesItsPiecesAndAPieceNamedLikeItsImageTakesTheName)
{
    folder.WriteImage("ui/Sheet", 32, 16);
    folder.WriteImage("ui/Icons", 16, 16);
    LoadingPass(R"(<assets><game>
        <image path="@/ui" name="Sheet">
          <piece name="Sheet" cols="2">
            <frame width="8" height="8" source-x="0" source-y="0" source-width="8" source-height="8"/>
            <frame width="8" height="8" source-x="8" source-y="0" source-width="6" source-height="7"
                   dest-offset-x="1" dest-offset-y="1"/>
          </piece>
          <piece name="Star"><frame width="16" height="16" source-x="16" source-width="16" source-height="16"/></piece>
        </image>
        <image path="@/ui" name="Icons"><piece name="Heart"><frame width="4" height="4"/></piece></image>
      </game></assets>)");

    // The piece "Sheet" takes over the name of its image, so the atlas itself is found under
    // "____ATLAS". Its path still names the file it came from.
    Image* atlas = GetImage("____ATLAS");
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->IsAtlas());
    EXPECT_EQ(atlas->path, folder.root + "/ui/Sheet");

    Image* sheet = GetImage("Sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(dynamic_cast<ImageAtlasPiece*>(sheet), nullptr);
    EXPECT_EQ(sheet->GetTextureImage(), atlas);
    EXPECT_EQ(sheet->columns, 2);
    ASSERT_EQ(sheet->GetFrames().size(), 2u);
    // The second frame is trimmed: a source of 6 by 7 pixels set off by 1 and 1 within a frame of
    // 8 by 8, so the source size must not be replaced by the frame size.
    EXPECT_EQ(sheet->GetFrames()[1].sourceWidth, 6.0f);
    EXPECT_EQ(sheet->GetFrames()[1].destOffsetY, 1.0f);

    Image* star = GetImage("Star");
    ASSERT_NE(star, nullptr);
    // "Star" begins at x 16 and is 16 wide, which is the right half of the 32 pixel sheet. It
    // shares the atlas with the piece "Sheet", so both draw from one texture image.
    EXPECT_EQ(star->GetTextureImage(), atlas);
    EXPECT_EQ(star->GetWidth(), 16);

    Image* icons = GetImage("Icons");  // its piece has another name: it keeps its own
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->IsAtlas());
    ASSERT_NE(GetImage("Heart"), nullptr);
    EXPECT_EQ(GetImage("Heart")->GetTextureImage(), icons);
}

TEST_F(AssetsTest, failedLoadsLeaveNoImageAndStillAdvanceTheBar)
{
    folder.WriteImage("i/there", 2, 2);
    LoadingPass(R"(<assets><game><image path="@/i" name="missing"/><image path="@/i" name="there"/>
                   <sound path="s" name="gone"/></game></assets>)");
    EXPECT_EQ(GetImage("missing"), nullptr);
    EXPECT_NE(GetImage("there"), nullptr);
    EXPECT_EQ(GetSoundId("gone"), -1);
    // Two images and a sound make three steps, although two of the three loads failed. If failures
    // did not count, the bar would never reach its end.
    EXPECT_EQ(progressSteps, 3);
}

TEST_F(AssetsTest, getOrLoadImageLoadsOncePlainAndKeepsTheEntry)
{
    folder.WriteImage("fonts/glyphs", 10, 6);
    Image* first = GetOrLoadImage("fonts/glyphs", folder.root + "/fonts/glyphs");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 10);
    EXPECT_EQ(first->columns, 1);
    EXPECT_TRUE(first->premultiplied);
    // The texture bit is masked out because it describes a state rather than a way of loading; no
    // other flag may be set on an image loaded this way.
    EXPECT_EQ(first->GetFlags() & ~ImageFlags::TexturesValid, 0);
    // The first argument is the key and decides alone: once it has an entry, the path is not used,
    // so even a folder without such a file returns the first image.
    EXPECT_EQ(GetOrLoadImage("fonts/glyphs", folder.root + "/elsewhere"), first);
    EXPECT_EQ(GetImage("fonts/glyphs"), first);
    EXPECT_EQ(TakeLoadedNames().size(), 1u);
    // This comes after the count of loads above, since a key without an entry starts a load
    // attempt, and a failed one returns null.
    EXPECT_EQ(GetOrLoadImage("nothing", folder.root + "/nothing"), nullptr);
}

TEST_F(AssetsTest, releaseAllEmptiesEveryTableAndReleasesTheSounds)
{
    folder.WriteImage("i/p", 2, 2);
    audio.existing = {"s/a", "v/b.ogg", "m/c.ogg"};
    LoadingPass(R"(<assets><game><image path="@/i" name="p"/><sound path="s" name="a"/>
                   <voice path="v" name="b"/><music path="m" name="c"/></game></assets>)");
    // The loads are dropped from the record, so that what remains below comes from the release
    // alone.
    audio.Take();
    ReleaseAllAssets();
    EXPECT_EQ(GetImage("p"), nullptr);
    EXPECT_EQ(GetSoundId("a"), 0);
    EXPECT_EQ(GetVoiceId("b"), 0);
    EXPECT_EQ(GetMusicId("c"), 0);
    // Sounds are released first, then voices, then music. Each has id 1 in its own numbering, so
    // tracks need the channel to be told apart, while a sound carries -1 there.
    const std::vector<RecordingAudio::Call> expected = {
        {"release-sound", -1, 1, {}},
        {"unload-track", static_cast<int>(AudioChannel::Voice), 1, {}},
        {"unload-track", static_cast<int>(AudioChannel::Music), 1, {}},
    };
    EXPECT_EQ(audio.Take(), expected);
}

TEST_F(AssetsTest, aBrokenCatalogueIsReportedAndKeepsWhatWasRead)
{
    std::vector<std::string> messages;
    // The handler refers to a local vector, so it must be removed before the test ends, or a later
    // message would write to a vector that no longer exists.
    SetFatalMessageHandler([&messages](const std::string& message) { messages.push_back(message); });
    folder.WriteImage("i/a", 2, 2);
    // The piece and the frame stand outside an image, and the sound tag is broken off. All of this
    // leads to a single message, the stray piece creates no image, and "a", read before the
    // trouble, stays usable.
    LoadingPass(R"(<assets><game><image path="@/i" name="a"/><piece name="stray"/><frame/>
                   <image path="@/i" name="b"><sound </game>)");
    SetFatalMessageHandler({});
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_NE(GetImage("a"), nullptr);
    EXPECT_EQ(GetImage("stray"), nullptr);
}

}  // namespace
}  // namespace tilvora::test
