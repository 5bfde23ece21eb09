// The catalogue shared between threads: the loading pass and dynamic
// switches run on their own thread while this one looks names up (run under
// ThreadSanitizer with -DTILVORA_SANITIZE=thread).
#include "AssetsTestSupport.h"

#include <thread>

namespace tilvora::test {
namespace {

// The six indices divisible by 4 also get a dynamic image: i % 8 puts d0, d8 and d16 in sets/s0
// and d4, d12 and d20 in sets/s4. That gives the three images per set the switching test counts
// on.
constexpr int kImages = 24;
constexpr int kSounds = 16;

class AssetsThreadTest : public AssetsFixture {
protected:
    std::string Catalogue()
    {
        std::string text = "<assets><persistent><image path=\"" + folder.root + "/i\" name=\"early\"/></persistent>";
        text += "<game><dynamic path=\"/sets/\"/>";
        for (int i = 0; i < kImages; ++i) {
            text += "<image path=\"" + folder.root + "/i\" name=\"p" + std::to_string(i) + "\"/>";
            if (i % 4 == 0)
                text += "<image path=\"" + folder.root + "/sets/s" + std::to_string(i % 8) + "\" name=\"d" +
                        std::to_string(i) + "\"/>";
        }
        for (int i = 0; i < kSounds; ++i)
            text += "<sound path=\"s\" name=\"s" + std::to_string(i) + "\"/>";
        text += "<music path=\"m\" name=\"tune\"/><alias name=\"first\" image=\"p0\"/></game></assets>";
        return text;
    }
    // Paths here must match those in Catalogue(). Each p image differs in width and colour, so a
    // mixed-up or half-made one shows: p5 is 9 wide and filled with 0xFF000005.
    void WriteFiles()
    {
        folder.WriteImage("i/early", 4, 4);
        for (int i = 0; i < kImages; ++i) {
            folder.WriteImage("i/p" + std::to_string(i), 4 + i, 4, 0xFF000000u | static_cast<std::uint32_t>(i));
            if (i % 4 == 0)
                folder.WriteImage("sets/s" + std::to_string(i % 8) + "/d" + std::to_string(i), 4, 4);
        }
        // Sounds are registered without an extension and the track with one, as the recording
        // layer compares whole paths. These inserts don't take its lock, so they must come before
        // a loader thread starts.
        for (int i = 0; i < kSounds; ++i)
            audio.existing.insert("s/s" + std::to_string(i));
        audio.existing.insert("m/tune.ogg");
    }
};

TEST_F(AssetsThreadTest, lookupsWhileTheLoadingPassRunsOnItsThread)
{
    WriteFiles();
    const std::string text = Catalogue();
    // Loads the persistent image before the thread exists, so the loop below can demand "early" in
    // every round.
    Assets startup(true, text, "assets.xml");
    ASSERT_NE(GetImage("early"), nullptr);

    std::atomic<bool> done{false};
    std::thread loader([&] {
        Assets loading(false, text, "assets.xml");
        done = true;
    });
    // Once a name has an image or an id it keeps it while the pass runs,
    // and every image found is whole.
    std::vector<Image*> seen(kImages, nullptr);
    std::vector<int> seenIds(kSounds, 0);
    int rounds = 0;
    // At least two rounds run even if the loader finishes first, so each later answer is compared
    // with an earlier one.
    while (!done || rounds < 2) {
        ++rounds;
        for (int i = 0; i < kImages; ++i) {
            Image* image = GetImage("p" + std::to_string(i));
            // Null is accepted only until the name is first found; after that the pointer may
            // neither change nor go back to null.
            if (seen[static_cast<std::size_t>(i)]) {
                ASSERT_EQ(image, seen[static_cast<std::size_t>(i)]);
            }
            if (image) {
                seen[static_cast<std::size_t>(i)] = image;
                ASSERT_EQ(image->GetWidth(), 4 + i);
                ASSERT_EQ(image->GetPixel(1, 1, 0), 0xFF000000u | static_cast<std::uint32_t>(i));
            }
            // The answer depends on how far the loader has got, so it is dropped; the call is
            // there to read while the other thread writes. The same goes for the unchecked lookups
            // at the end of the round.
            IsDynamicPending(AssetKind::Image, "d" + std::to_string(i));
        }
        for (int i = 0; i < kSounds; ++i) {
            const int id = GetSoundId("s" + std::to_string(i));
            // Zero stands for "no id yet", which works because the ids start at 1.
            if (seenIds[static_cast<std::size_t>(i)]) {
                ASSERT_EQ(id, seenIds[static_cast<std::size_t>(i)]);
            }
            seenIds[static_cast<std::size_t>(i)] = id;
        }
        GetMusicId("tune");
        LookupMusicId("tune");
        GetImage("first");
        ASSERT_NE(GetImage("early"), nullptr);
    }
    loader.join();

    // After the join the results are exact: ids follow catalogue order, s0 being 1 and s15 being
    // 16.
    for (int i = 0; i < kSounds; ++i)
        EXPECT_EQ(GetSoundId("s" + std::to_string(i)), i + 1);
    for (int i = 0; i < kImages; ++i)
        EXPECT_NE(GetImage("p" + std::to_string(i)), nullptr);
    EXPECT_EQ(GetImage("first"), GetImage("p0"));
    EXPECT_EQ(GetMusicId("tune"), 1);
    // 24 + 16 + 1 = 41 steps, which leaves no room for "early", the six dynamic images or the
    // alias.
    EXPECT_EQ(progressSteps, kImages + kSounds + 1);
}

TEST_F(AssetsThreadTest, switchesOnTheirThreadWhileThisOneLoadsOnDemand)
{
    WriteFiles();
    { Assets loading(false, Catalogue(), "assets.xml"); }
    DynamicRequest even, odd;
    CollectDynamicAssets("/s0/", even);
    CollectDynamicAssets("/s4/", odd);
    ASSERT_EQ(even.images.size(), 3u);
    ASSERT_EQ(odd.images.size(), 3u);

    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread switcher([&] {
        // Rounds run from 0 to 19, so the last one is odd and asks for the odd set, which the
        // checks after the join rely on.
        for (int round = 0; round < 20; ++round)
            SwitchDynamicAssets("", round % 2 ? odd : even, cancel, "");
        done = true;
    });
    // Loading on demand races the switches; the image pointers are only
    // compared, as a switch may drop a dynamic image at any moment.
    while (!done) {
        for (const char* name : {"d0", "d4", "d8", "d12", "d16", "d20"}) {
            IsDynamicPending(AssetKind::Image, name);
            LoadDynamicImage(name);
            GetImage(name);
        }
        // p3 lies outside the dynamic folder, so no switch may drop it.
        ASSERT_NE(GetImage("p3"), nullptr);
    }
    switcher.join();

    // The last switch asked for the odd set; the on-demand loads stay.
    for (const std::string& name : odd.images)
        EXPECT_NE(GetImage(name), nullptr) << name;
    // After an empty request the odd images must be gone, and GetImage answers null instead of
    // loading them again.
    SwitchDynamicAssets("", DynamicRequest(), cancel, "");
    for (const std::string& name : odd.images)
        EXPECT_EQ(GetImage(name), nullptr) << name;
}

}  // namespace
}  // namespace tilvora::test
