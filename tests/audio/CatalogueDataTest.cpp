// The asset catalogue over the shipped data/ with the real image loader and
// the real sound layer (on the null output): both passes find every file.
#include "audio/CatalogueAudio.h"
#include "audio/Mixer.h"
#include "audio/MixerSoundManager.h"
#include "audio/StreamMusicInterface.h"
#include "files/FatalMessage.h"
#include "files/Pack.h"
#include "platform/NullAudioDevice.h"
#include "render/Assets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace tilvora {
namespace {

namespace fs = std::filesystem;

// One catalogue entry; element later picks the lookup to test, while path is the folder and name
// joined by a slash and serves only as failure text.
struct Declaration {
    std::string element;
    std::string name;
    std::string path;
};

// Every declaration of the catalogue, as written.
class DeclarationReader : public Parser {
public:
    // Parsing runs in the constructor body, when declarations already exists and virtual calls
    // reach this class, so the reader is complete as soon as it is built.
    explicit DeclarationReader(const std::string& bytes) { ParseBuffer(bytes, "assets.xml"); }
    void OnElementStart(const std::string& element) override
    {
        if (element == "image" || element == "sound" || element == "voice" || element == "ambience" ||
            element == "music")
            declarations.push_back({element, GetAttribute("name"), GetAttribute("path") + "/" + GetAttribute("name")});
    }
    std::vector<Declaration> declarations;
};

// The music names of every set of "sets.xml", in order.
class SetMusicReader : public Parser {
public:
    explicit SetMusicReader(const std::string& bytes) { ParseBuffer(bytes, "sets.xml"); }
    void OnElementStart(const std::string& element) override
    {
        // A set opens a new entry and each following music element joins the latest one. A music
        // element before the first set has no owner and is skipped.
        if (element == "set")
            music.push_back({GetAttribute("name"), {}});
        else if (element == "music" && !music.empty())
            music.back().second.push_back(GetAttribute("name"));
    }
    // Pairs of set name and track names; a set without music keeps an empty list, which the test
    // can then report.
    std::vector<std::pair<std::string, std::vector<std::string>>> music;
};

// A file that cannot be opened gives an empty string, so callers must check that something was
// found.
std::string ReadDataFile(const std::string& name)
{
    std::ifstream in(fs::path(TILVORA_SOURCE_DIR) / "data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CatalogueData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current folder belongs to the whole process, so it is kept here and put back in
        // TearDown.
        previousFolder_ = fs::current_path();
        fs::current_path(fs::path(TILVORA_SOURCE_DIR) / "data");  // loose files, as beside the game
        // Each test its own sound cache folder: ctest runs them side by side.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = fs::path(TILVORA_BINARY_DIR) / "test-scratch" / (std::string("catalogue-data.") + test->name());
        // Clears what an interrupted earlier run may have left, so the cache starts empty.
        fs::remove_all(scratch_);
        device_.Open(mixer_);
        sounds_ = std::make_unique<MixerSoundManager>(mixer_, true, scratch_.string());
        music_ = std::make_unique<StreamMusicInterface>(mixer_, true);
        voice_ = std::make_unique<StreamMusicInterface>(mixer_, true);
        ambience_ = std::make_unique<StreamMusicInterface>(mixer_, true);
        // Holds references to the four channels, so these must be built before it and outlive it.
        audio_ = std::make_unique<CatalogueAudio>(*sounds_, *music_, *voice_, *ambience_);
        ReleaseAllAssets();
        AssetServices services;
        services.audio = audio_.get();
        // The callback captures the fixture, as does the message handler below; both are cleared
        // in TearDown before the fixture goes away.
        services.progressStep = [this] { ++progressSteps; };
        SetAssetServices(services);
        SetFatalMessageHandler([this](const std::string& message) { messages.push_back(message); });
        // A fatal failure here skips the test body, but TearDown still runs and undoes the steps
        // above.
        ASSERT_TRUE(PackReadAll("properties/assets.xml", catalogueText));
    }
    void TearDown() override
    {
        // Assets go first, while the services they were loaded through are still set. Clearing the
        // services next drops the pointer to audio_ before that object is destroyed.
        ReleaseAllAssets();
        SetAssetServices({});
        SetFatalMessageHandler({});
        fs::current_path(previousFolder_);
        // Reverse order of building: audio_ refers to the channels and the channels to mixer_, so
        // users go before what they use.
        audio_.reset();
        ambience_.reset();
        voice_.reset();
        music_.reset();
        sounds_.reset();
        device_.Close();
        fs::remove_all(scratch_);
    }

    std::string catalogueText;
    std::vector<std::string> messages;
    // Atomic, so the count stays right even when steps are reported from another thread.
    std::atomic<int> progressSteps{0};

private:
    fs::path previousFolder_;
    fs::path scratch_;
    // Members are destroyed in reverse order, so mixer_ would go before the device opened on it;
    // TearDown therefore closes the device explicitly.
    NullAudioDevice device_;
    Mixer mixer_;
    std::unique_ptr<MixerSoundManager> sounds_;
    std::unique_ptr<StreamMusicInterface> music_;
    std::unique_ptr<StreamMusicInterface> voice_;
    std::unique_ptr<StreamMusicInterface> ambience_;
    std::unique_ptr<CatalogueAudio> audio_;
};

TEST_F(CatalogueData, bothPassesLoadEveryDeclaredFile)
{
    Assets startup(true);
    // The start-up pass yields the number of steps the second pass must report; it reports none
    // itself.
    const int counted = startup.loadingSteps;
    EXPECT_GT(counted, 0);
    EXPECT_EQ(progressSteps, 0);
    // These images and the sounds below must be there after the start-up pass alone, so they are
    // checked before the second pass begins.
    for (const char* name : {"createdby", "Ball", "TitleBackground", "custom_pointer", "custom_text"})
        EXPECT_NE(GetImage(name), nullptr) << name;
    for (const char* name : {"whoosh", "bounce", "land"})
        EXPECT_GT(GetSoundId(name), 0) << name;

    Assets loading(false);
    // The streamed text is evaluated only on failure, when the list has an entry, so front() is
    // not called on an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(progressSteps, counted);  // the bar ends full

    DynamicRequest sets;
    // Requests the images under this prefix and switches to them, so that the loop below can ask
    // for every declared image, those of the sets included.
    CollectDynamicAssets("images/sets/", sets);
    EXPECT_FALSE(sets.images.empty());
    std::atomic<bool> cancel{false};
    SwitchDynamicAssets("all sets", sets, cancel, "");

    int images = 0;
    // Binding the loop to a member of the temporary reader keeps the whole reader alive until the
    // loop ends.
    for (const Declaration& d : DeclarationReader(catalogueText).declarations) {
        if (d.element == "image") {
            ++images;
            Image* image = GetImage(d.name);
            ASSERT_NE(image, nullptr) << d.path;
            EXPECT_GT(image->GetWidth(), 0) << d.path;
        } else if (d.element == "sound")
            EXPECT_GT(GetSoundId(d.name), 0) << d.path;
        else if (d.element == "voice")
            EXPECT_GT(GetVoiceId(d.name), 0) << d.path;
        else if (d.element == "ambience")
            EXPECT_GT(GetAmbienceId(d.name), 0) << d.path;
        else if (d.element == "music") {
            EXPECT_GT(GetMusicId(d.name), 0) << d.path;
            // The two ways of asking for a track must agree on its id.
            EXPECT_EQ(LookupMusicId(d.name), GetMusicId(d.name)) << d.path;
        }
    }
    // Guards against an empty pass: a catalogue that parsed to nothing would skip the loop's
    // checks.
    EXPECT_GT(images, 100);
    // Every set's music names a track of the catalogue, and no two sets share one.
    std::map<int, std::string> setOfTrack;
    for (const auto& [set, tracks] : SetMusicReader(ReadDataFile("properties/sets.xml")).music) {
        EXPECT_FALSE(tracks.empty()) << set;
        for (const std::string& track : tracks) {
            const int id = LookupMusicId(track);
            EXPECT_GT(id, 0) << set << ": " << track;  // tracker modules are found as ".mod"
            // emplace leaves an existing entry alone, so on a clash it->second names the set that
            // claimed the track first. A track listed twice in one set fails as well.
            auto [it, fresh] = setOfTrack.emplace(id, set);
            EXPECT_TRUE(fresh) << track << " is the music of " << set << " and " << it->second;
        }
    }
    EXPECT_GE(setOfTrack.size(), 6u);
    // Two names for one sound must give the same id, not two loaded copies.
    EXPECT_EQ(GetSoundId("click"), GetSoundId("Button"));
    EXPECT_EQ(GetSoundId("hover"), GetSoundId("Highlight"));
}

// The "files" count that stops the start-up pass is what counting the game
// group gives, so the loading bar ends exactly full.
TEST_F(CatalogueData, theGameGroupCountMatchesItsFiles)
{
    // The raw string needs the delimiter re because the pattern itself contains a bracket followed
    // by a quote, which would end a plain raw string.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(catalogueText, match, std::regex(R"re(<game files="(\d+)">)re")));
    const int declared = std::stoi(match[1]);
    // With the attribute gone the pass has no declared number to go by and must count the files
    // itself.
    const std::string withoutCount = std::regex_replace(catalogueText, std::regex(R"re(<game files="\d+">)re"), "<game>");
    Assets counting(true, withoutCount, "assets.xml");
    EXPECT_EQ(counting.loadingSteps, declared);
}

}  // namespace
}  // namespace tilvora
