// Dynamic assets: registration, collection by path fragment, switching
// between requests per slot, cancelling, loading on demand.
#include "AssetsTestSupport.h"

#include <algorithm>

namespace tilvora::test {
namespace {

// Runs a small catalogue through the loading pass and then drives its dynamic part, the
// declarations whose path contains "/sets/". Such assets are only registered by the pass;
// CollectDynamicAssets picks some of them by a path fragment, and SwitchDynamicAssets loads what
// the new request adds and releases what no slot asks for any more. The scratch image files and
// the recording audio stand behind it, so a test can check both the lookups and the exact list of
// loads and releases. TakeLoadedNames and audio.Take empty their records, so the checks depend on
// the order in which they are called.
class DynamicAssetsTest : public AssetsFixture {
protected:
    void SetUp() override
    {
        AssetsFixture::SetUp();
        for (const char* file : {"sets/garden/garden_select", "sets/garden/garden_play_bg", "sets/attic/attic_select",
                                 "sets/shared/Badges", "ui/always"})
            folder.WriteImage(file, 8, 8);
        // A track is listed with its extension because the catalogue adds one when it looks for
        // the file, while a sound is asked for by its bare path.
        audio.existing = {"s/sets/garden/garden_theme", "m/sets/attic/attic_tune.ogg", "s/click"};
        std::string text = R"(<assets><game>
            <dynamic path="/sets/"/>
            <image path="@/ui" name="always"/>
            <image path="@/sets/garden" name="garden_select"/>
            <image path="@/sets/garden" name="garden_play_bg"/>
            <image path="@/sets/attic" name="attic_select"/>
            <image path="@/sets/shared" name="Badges">
              <piece name="garden_badge"><frame width="4" height="4" source-width="4" source-height="4"/></piece>
              <piece name="attic_badge"><frame width="4" height="4" source-x="4" source-width="4" source-height="4"/></piece>
            </image>
            <sound path="s" name="click"/>
            <sound path="s/sets/garden" name="garden_theme"/>
            <music path="m/sets/attic" name="attic_tune"/>
            <alias name="gardenPicture" image="garden_select"/>
          </game></assets>)";
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
            text.replace(at, 1, folder.root);
        // The fragment may stand anywhere in a path: "s/sets/garden" is dynamic, "s" is not. This
        // pass therefore loads only "always" and "click", and their records are dropped so that
        // each test sees nothing but its own loads.
        Assets pass(false, text, "assets.xml");
        TakeLoadedNames();
        audio.Take();
    }

    static DynamicRequest Collect(const std::string& fragment)
    {
        DynamicRequest request;
        CollectDynamicAssets(fragment, request);
        return request;
    }

    std::atomic<bool> noCancel{false};
};

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DynamicAssetsTest, dynamicDeclarationsAreRegisteredNotLoaded)
{
    EXPECT_NE(GetImage("always"), nullptr);
    // Ids are given out in file order, even to sounds that stay unloaded: "click" gets 1 and
    // "garden_theme" has 2 reserved, though it reads as 0 until it is loaded.
    EXPECT_EQ(GetSoundId("click"), 1);
    EXPECT_EQ(GetSoundId("garden_theme"), 0);
    EXPECT_EQ(GetImage("garden_select"), nullptr);
    EXPECT_EQ(GetImage("gardenPicture"), nullptr);
    const struct { AssetKind kind; const char* name; bool pending; } cases[] = {
        {AssetKind::Image, "garden_select", true},
        {AssetKind::Image, "garden_badge", true},  // through its atlas
        {AssetKind::Image, "gardenPicture", true},  // through the alias
        {AssetKind::Image, "always", false},
        {AssetKind::Image, "unknown", false},
        {AssetKind::Sound, "garden_theme", true},
        {AssetKind::Sound, "click", false},
        {AssetKind::Music, "attic_tune", true},
        {AssetKind::Voice, "attic_tune", false},  // another kind
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDynamicPending(c.kind, c.name), c.pending) << c.name;
}

TEST_F(DynamicAssetsTest, collectingTakesPathsAndTheAtlasesOfMatchingPieces)
{
    DynamicRequest garden;
    // "Badges" lies in sets/shared and has no "garden" in its path; it is taken because its piece
    // "garden_badge" matches. The request then names the atlas, not the piece, and the alias
    // "gardenPicture" is not listed.
    garden.images = {"garden_select", "garden_play_bg", "Badges"};
    garden.sounds = {"garden_theme"};
    EXPECT_EQ(Collect("garden"), garden);

    DynamicRequest attic;
    attic.images = {"attic_select", "Badges"};
    attic.music = {"attic_tune"};
    EXPECT_EQ(Collect("attic"), attic);

    EXPECT_EQ(Collect("nowhere"), DynamicRequest());
}

TEST_F(DynamicAssetsTest, switchingLoadsAndReleasesExactlyWhatChanges)
{
    SwitchDynamicAssets("garden", Collect("garden"), noCancel, "");
    EXPECT_EQ(sorted(TakeLoadedNames()), (std::vector<std::string>{"Badges", "garden_play_bg", "garden_select"}));
    // The -1 stands in the channel field, which sounds do not use, and 2 is the id reserved by the
    // declaration.
    EXPECT_EQ(audio.Take(), (std::vector<RecordingAudio::Call>{{"load-sound", -1, 2, "s/sets/garden/garden_theme"}}));
    Image* gardenSelect = GetImage("garden_select");
    ASSERT_NE(gardenSelect, nullptr);
    EXPECT_EQ(GetImage("gardenPicture"), gardenSelect);  // the alias follows its image in
    ASSERT_NE(GetImage("garden_badge"), nullptr);
    EXPECT_EQ(GetImage("garden_badge")->GetTextureImage(), GetImage("Badges"));
    EXPECT_EQ(GetSoundId("garden_theme"), 2);
    EXPECT_FALSE(IsDynamicPending(AssetKind::Image, "garden_select"));
    EXPECT_FALSE(IsDynamicPending(AssetKind::Sound, "garden_theme"));

    SwitchDynamicAssets("garden", Collect("garden"), noCancel, "");  // same label: nothing at all
    // The empty label differs from the stored "garden", so this call gets past the label check and
    // shows that comparing the requests alone also finds nothing to do.
    SwitchDynamicAssets("", Collect("garden"), noCancel, "");        // same request: nothing changes
    EXPECT_TRUE(TakeLoadedNames().empty());
    EXPECT_TRUE(audio.Take().empty());

    // The pointer is kept to show that the atlas was neither released nor loaded again; it stays
    // valid across the switch only because both requests hold "Badges".
    Image* badges = GetImage("Badges");
    SwitchDynamicAssets("attic", Collect("attic"), noCancel, "");
    EXPECT_EQ(TakeLoadedNames(), std::vector<std::string>{"attic_select"});  // the shared atlas stays
    // The release comes before the load. The music has id 1 although a sound has used 1 already,
    // because ids are counted separately for each kind.
    const std::vector<RecordingAudio::Call> expected = {
        {"release-sound", -1, 2, {}},
        {"load-track", static_cast<int>(AudioChannel::Music), 1, "m/sets/attic/attic_tune.ogg"},
    };
    EXPECT_EQ(audio.Take(), expected);
    EXPECT_EQ(GetImage("Badges"), badges);
    EXPECT_EQ(GetImage("garden_select"), nullptr);
    EXPECT_EQ(GetImage("gardenPicture"), nullptr);
    EXPECT_EQ(GetImage("garden_play_bg"), nullptr);
    EXPECT_NE(GetImage("attic_select"), nullptr);
    EXPECT_EQ(GetSoundId("garden_theme"), 0);
    EXPECT_EQ(GetMusicId("attic_tune"), 1);
    // A released asset goes back to pending and can be requested again.
    EXPECT_TRUE(IsDynamicPending(AssetKind::Image, "garden_select"));
    EXPECT_NE(GetImage("always"), nullptr);

    // An empty request releases everything this slot still holds. "always" survives because it was
    // never dynamic.
    SwitchDynamicAssets("none", DynamicRequest(), noCancel, "");
    EXPECT_EQ(GetImage("Badges"), nullptr);
    EXPECT_EQ(GetImage("attic_badge"), nullptr);
    EXPECT_EQ(GetMusicId("attic_tune"), 0);
    EXPECT_EQ(audio.Take(),
              (std::vector<RecordingAudio::Call>{{"unload-track", static_cast<int>(AudioChannel::Music), 1, {}}}));
    EXPECT_NE(GetImage("always"), nullptr);
}

TEST_F(DynamicAssetsTest, requestsNameImagesByPieceOrAlias)
{
    DynamicRequest request;
    // Both names are resolved to the image that must be read: "attic_badge" to "Badges" and
    // "gardenPicture" to "garden_select".
    request.images = {"attic_badge", "gardenPicture"};
    SwitchDynamicAssets("", request, noCancel, "");
    EXPECT_EQ(sorted(TakeLoadedNames()), (std::vector<std::string>{"Badges", "garden_select"}));
    EXPECT_NE(GetImage("gardenPicture"), nullptr);
}

TEST_F(DynamicAssetsTest, cancellingStopsAfterTheItemInHandAndALaterSwitchFinishes)
{
    std::atomic<bool> cancel{false};
    AssetServices services;
    services.audio = &audio;
    int loads = 0;
    services.loadImage = [&](const ImageDecl& decl) {
        if (++loads == 1)
            cancel = true;  // as if the player left while the first image loaded
        {
            // The list of loads is shared, so it is changed under the lock, which is let go before
            // the image is created.
            std::lock_guard guard(loaderLock);
            loaded.push_back(decl);
        }
        return CreateImageFromFile(decl.path, decl.name, true, 1, 1, 0, decl.pieces);
    };
    SetAssetServices(services);

    SwitchDynamicAssets("garden", Collect("garden"), cancel, "");
    // The flag is raised during the first of three image loads. That load is completed and kept,
    // and the two others are not started.
    EXPECT_EQ(TakeLoadedNames().size(), 1u);
    EXPECT_TRUE(audio.Take().empty());  // the sounds were never reached

    cancel = false;
    SwitchDynamicAssets("garden", Collect("garden"), cancel, "");  // the label was not stored: it runs again
    std::vector<std::string> rest = TakeLoadedNames();
    EXPECT_EQ(rest.size(), 2u);  // only what the first run did not load
    for (const char* name : {"garden_select", "garden_play_bg", "Badges"})
        EXPECT_NE(GetImage(name), nullptr) << name;
    EXPECT_EQ(GetSoundId("garden_theme"), 2);
}

TEST_F(DynamicAssetsTest, anotherSlotKeepsWhatItHolds)
{
    // From here both slots hold the garden set. An asset is released only when the last slot
    // holding it lets it go, so each switch below has to respect the other slot.
    SwitchDynamicAssets("", Collect("garden"), noCancel, "menu");
    TakeLoadedNames();
    SwitchDynamicAssets("", Collect("garden"), noCancel, "");
    EXPECT_TRUE(TakeLoadedNames().empty());  // already in
    audio.Take();

    SwitchDynamicAssets("", Collect("attic"), noCancel, "");
    EXPECT_NE(GetImage("garden_select"), nullptr);  // the "menu" slot still holds it
    EXPECT_EQ(GetSoundId("garden_theme"), 2);

    // The "" slot has moved on to the attic, so "menu" was the last holder of "garden_select" and
    // "garden_theme", but not of "Badges".
    SwitchDynamicAssets("", DynamicRequest(), noCancel, "menu");
    EXPECT_EQ(GetImage("garden_select"), nullptr);
    EXPECT_NE(GetImage("Badges"), nullptr);  // the "" slot holds it for the attic
    EXPECT_EQ(GetSoundId("garden_theme"), 0);
}

TEST_F(DynamicAssetsTest, loadingOnDemand)
{
    // Asking for one piece loads its whole atlas, which is why "attic_badge" is no longer pending
    // afterwards.
    Image* badge = LoadDynamicImage("garden_badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge, GetImage("garden_badge"));
    EXPECT_EQ(TakeLoadedNames(), std::vector<std::string>{"Badges"});
    EXPECT_FALSE(IsDynamicPending(AssetKind::Image, "attic_badge"));
    EXPECT_EQ(LoadDynamicImage("garden_badge"), badge);
    // An image that is already in is returned even if it is not dynamic, and an unknown name gives
    // null; neither causes a load.
    EXPECT_NE(LoadDynamicImage("always"), nullptr);
    EXPECT_EQ(LoadDynamicImage("unknown"), nullptr);
    EXPECT_TRUE(TakeLoadedNames().empty());

    // A switch that takes the atlas in finds it there already.
    SwitchDynamicAssets("", Collect("attic"), noCancel, "");
    EXPECT_EQ(TakeLoadedNames(), std::vector<std::string>{"attic_select"});
}

TEST_F(DynamicAssetsTest, twoRenamedAtlasesStayApart)
{
    // The catalogue from SetUp is dropped, so that only the two atlases below are declared.
    ReleaseAllAssets();
    folder.WriteImage("sets/one/One", 8, 8);
    folder.WriteImage("sets/two/Two", 8, 8);
    // Each piece has the name of its image and takes it over, so both sheets go by the same
    // substitute name, "____ATLAS". Registration must still tell them apart.
    std::string text = R"(<assets><game><dynamic path="/sets/"/>
        <image path="@/sets/one" name="One"><piece name="One"><frame width="8" height="8"/></piece></image>
        <image path="@/sets/two" name="Two"><piece name="Two"><frame width="8" height="8"/></piece></image>
      </game></assets>)";
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
        text.replace(at, 1, folder.root);
    Assets pass(false, text, "assets.xml");

    SwitchDynamicAssets("", Collect("/one/"), noCancel, "");
    ASSERT_NE(GetImage("One"), nullptr);
    EXPECT_EQ(GetImage("Two"), nullptr);
    // "One" leaves and "Two" comes in within one switch. Afterwards "____ATLAS" must lead to the
    // second sheet, the one the piece "Two" draws from.
    SwitchDynamicAssets("", Collect("/two/"), noCancel, "");
    EXPECT_EQ(GetImage("One"), nullptr);
    ASSERT_NE(GetImage("Two"), nullptr);
    EXPECT_EQ(GetImage("Two")->GetTextureImage(), GetImage("____ATLAS"));
}

}  // namespace
}  // namespace tilvora::test
