// The asset catalogue: "properties/assets.xml" names every image, sound
// effect, voice, ambience track and music track, groups them by when they
// are needed, and the catalogue loads them into five process-wide name
// tables that the rest of the game looks names up in.
//
// Groups: 0 "intro" (logo and title screens, released when the board is
// created), 1 "persistent", 2 "game". The start-up pass on the main thread
// loads groups 0 and 1 and counts group 2 for the loading bar; the loading
// pass on the loading thread loads group 2. Game-group assets under a
// "dynamic" path fragment are only registered, and come and go per request
// (SwitchDynamicAssets), set by set.
//
// Every table has its own lock, taken for each lookup and change; the
// catalogue never holds two of them at once and never holds one while it
// decodes a file, calls the sound layer or destroys an image, so lookups on
// the main thread never wait for a load. The music table is the one that
// Parser's GetAttributeMusicId reads (files/Parser.h).
//
// An Image* from the catalogue stays valid until the catalogue releases it:
// intro images at ReleaseIntroAssets, dynamic images when a switch drops
// them, everything at ReleaseAllAssets. Whoever switches dynamic assets
// makes sure nothing still draws the ones that go.
#pragma once

#include "files/AssetAudio.h"
#include "files/Parser.h"
#include "render/Image.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tilvora {

enum class AssetKind { Image = 0, Sound, Voice, Ambience, Music };
constexpr int kAssetKindCount = 5;

using FrameDecl = FrameRecord;
using PieceDecl = AtlasPieceRecord;

struct ImageDecl {
    std::string path;          // folder + "/" + declared name, no extension
    std::string name;          // table name: "____ATLAS" when a piece took the declared name
    std::string declaredName;  // the "name" attribute as written
    int columns = 1;
    int rows = 1;
    bool premultiply = true;
    int flags = 0;             // ImageFlags
    std::vector<PieceDecl> pieces;
};

struct AudioDecl {
    std::string path;  // folder + "/" + name, no extension
    std::string name;
    int id = 0;
};

// Dynamic asset names, one set per kind.
struct DynamicRequest {
    std::set<std::string> images;
    std::set<std::string> sounds;
    std::set<std::string> voices;
    std::set<std::string> ambience;
    std::set<std::string> music;

    std::set<std::string>& Names(AssetKind kind);
    const std::set<std::string>& Names(AssetKind kind) const;
    bool operator==(const DynamicRequest& other) const = default;
};

// Null when the file does not load.
using AssetImageLoader = std::function<std::unique_ptr<ImageSurface>(const ImageDecl& decl)>;

// What the catalogue uses from the application. Installed once at start-up,
// before any pass runs or any other thread starts.
struct AssetServices {
    AssetAudio* audio = nullptr;         // null: every audio load fails
    AssetImageLoader loadImage;          // empty: CreateImageFromFile
    std::function<void()> progressStep;  // one loading-bar step; may be empty
};
void SetAssetServices(AssetServices services);

// The reader of "properties/assets.xml". Constructing it runs the pass.
class Assets : public Parser {
public:
    explicit Assets(bool startupPass);
    // Reads bytes already in memory instead; name appears in messages.
    Assets(bool startupPass, std::string bytes, const std::string& name);

    void OnElementStart(const std::string& element) override;
    void OnElementEnd(const std::string& element) override;

    // Game-group files counted by the start-up pass, for the loading bar.
    int loadingSteps = 0;

private:
    void startGroup(int newGroup);
    void readImageStart();
    void readPiece();
    void readFrame();
    void finishImage();
    void readAudio(AssetKind kind);
    void readAlias();
    void applyAliases();
    bool isLoadedHere() const;   // declarations of the current group load in this pass
    void countIfNotDynamic(const std::string& fullPath);

    bool startupPass_;
    int group_ = 0;
    bool counting_ = false;      // start-up pass inside a game group without "files"
    bool inImage_ = false;
    bool inPiece_ = false;
    ImageDecl image_;
    std::vector<std::pair<std::string, std::string>> imageAliases_;  // alias, image name
    std::vector<std::pair<std::string, std::string>> soundAliases_;  // alias, sound name
};

// Lookups. An unknown name gives null / 0 and is entered with that value;
// a declared asset whose file failed gives no image / -1.
Image* GetImage(const std::string& name);
int GetSoundId(const std::string& name);
int GetVoiceId(const std::string& name);
int GetAmbienceId(const std::string& name);
int GetMusicId(const std::string& name);

// The table's image for name; when there is none, the file at path is
// loaded as a plain image (one cel, premultiplied, no flags) and entered.
Image* GetOrLoadImage(const std::string& name, const std::string& path);

// Deletes every intro-group image (with its pieces) and releases every
// intro-group sound, removing their table entries.
void ReleaseIntroAssets();
// Releases every table entry and forgets all bookkeeping (at exit).
void ReleaseAllAssets();

// Adds to request every dynamic declaration whose path contains fragment,
// and the atlas of every dynamic piece whose name contains it.
void CollectDynamicAssets(const std::string& fragment, DynamicRequest& request);
// Makes exactly the requested dynamic assets loaded for the request slot:
// what the slot held and no longer asks for is released (unless another
// slot holds it), what it asks for is loaded. A non-empty label equal to
// the slot's last one does nothing. cancelFlag, set from another thread,
// stops the switch after the item in hand; the slot then remembers what it
// got so far and a later switch finishes the job.
void SwitchDynamicAssets(const std::string& label, const DynamicRequest& request,
                         const std::atomic<bool>& cancelFlag, const std::string& slot);
// Loads a dynamic image (or the atlas owning a dynamic piece) when the
// table has no image for name; the table's image afterwards.
Image* LoadDynamicImage(const std::string& name);
// name is a dynamic declaration of that kind that is not loaded.
bool IsDynamicPending(AssetKind kind, const std::string& name);

}  // namespace tilvora
