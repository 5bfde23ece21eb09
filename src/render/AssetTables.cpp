// The catalogue's process-wide tables: lookups, loading and entering,
// releasing, and the dynamic assets switched per request slot.
#include "render/AssetTables.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tilvora {

// Maps names to loaded images and audio ids in one static Catalogue, with a table and a lock for
// each kind. Files are read with no table lock held and the results entered under it; on release,
// records and ids are taken out under the lock and given back after it. SwitchDynamicAssets
// compares what a slot holds with what it is asked to hold and runs the by-name load and unload
// helpers on the difference, sparing names other slots hold. SetAssetServices has to run before
// loading, since the services are read without a lock.
std::set<std::string>& DynamicRequest::Names(AssetKind kind)
{
    switch (kind) {
    case AssetKind::Image: return images;
    case AssetKind::Sound: return sounds;
    case AssetKind::Voice: return voices;
    case AssetKind::Ambience: return ambience;
    case AssetKind::Music: break;
    }
    return music;
}

const std::set<std::string>& DynamicRequest::Names(AssetKind kind) const
{
    // The other overload changes nothing, and its result becomes const again here, so one switch
    // serves both.
    return const_cast<DynamicRequest*>(this)->Names(kind);
}

namespace {

// One loaded image file with the piece images published from it.
struct ImageRecord {
    std::unique_ptr<ImageSurface> surface;
    // Declared after surface so that they are destroyed before it: each piece was made from that
    // surface.
    std::vector<std::unique_ptr<ImageAtlasPiece>> pieces;
};
using RecordList = std::vector<std::unique_ptr<ImageRecord>>;

// Everything guarded by the "images" lock.
struct ImageTable {
    std::mutex lock;
    // Not owning. A null entry is a name that was looked up or aliased but has no image.
    std::unordered_map<std::string, Image*> byName;
    // Sole owner of the entered images; keyed by surface so that a record can be found from the
    // pointers in loadedDynamic and introImages.
    std::unordered_map<ImageSurface*, std::unique_ptr<ImageRecord>> owned;
    std::vector<std::pair<std::string, std::string>> aliases;  // alias, image name
    // Dynamic declarations by declared name. A renamed atlas ("____ATLAS")
    // is kept under its declared name, which is also its piece's name, so
    // that two such atlases never share one entry.
    std::map<std::string, ImageDecl> dynamicDecls;
    std::map<std::string, std::string> pieceOwners;      // piece name -> declared atlas name
    std::map<std::string, ImageSurface*> loadedDynamic;  // declared name -> image (null: failed)
    std::vector<ImageSurface*> introImages;
};

// Everything guarded by one audio kind's lock. The music names live in
// Parser's music table (so that GetAttributeMusicId sees them), which has
// its own lock, always taken inside this one.
struct AudioTable {
    std::mutex lock;
    AssetKind kind;
    std::unordered_map<std::string, int> byName;  // unused for music
    std::map<std::string, AudioDecl> dynamicDecls;
    // Names whose load was tried, failures included, so that a missing file is not tried again
    // until the name is unloaded.
    std::set<std::string> loadedDynamic;
    std::set<int> loadedIds;  // ids the sound layer holds
    std::vector<AudioDecl> introSounds;
    std::vector<std::pair<std::string, std::string>> aliases;  // sounds only
    // Ids are handed out by a counter rather than from the table size: a
    // name looked up before it is declared already has an entry, and
    // counting entries would then give two declarations the same id.
    int lastId = 0;

    explicit AudioTable(AssetKind tableKind) : kind(tableKind) {}

    // For kinds other than music, an unknown name answers 0 and leaves that 0 behind as an entry,
    // while a name whose file failed to load answers -1. Ids from NextAudioId start at 1, so
    // neither value clashes with them.
    int lookupLocked(const std::string& name)
    {
        if (kind == AssetKind::Music)
            return LookupMusicId(name);
        return byName[name];
    }
    void setLocked(const std::string& name, int id)
    {
        if (kind == AssetKind::Music)
            SetMusicId(name, id);
        else
            byName[name] = id;
    }
    void removeLocked(const std::string& name)
    {
        if (kind == AssetKind::Music)
            RemoveMusicId(name);
        else
            byName.erase(name);
    }
};

struct Catalogue {
    AssetServices services;
    ImageTable images;
    AudioTable sounds{AssetKind::Sound};
    AudioTable voices{AssetKind::Voice};
    AudioTable ambience{AssetKind::Ambience};
    AudioTable music{AssetKind::Music};

    std::mutex fragmentLock;
    std::vector<std::string> fragments;

    // Serialises switches; taken before (never inside) a table lock.
    struct Slot {
        std::string label;
        // Names this slot asked for, whether or not they loaded; images are under their declared
        // names, as resolved by SwitchDynamicAssets.
        DynamicRequest held;
    };
    std::mutex switchLock;
    std::map<std::string, Slot> slots;

    // Image has no audio table and falls to the default, so callers deal with images before
    // asking.
    AudioTable& audio(AssetKind kind)
    {
        switch (kind) {
        case AssetKind::Voice: return voices;
        case AssetKind::Ambience: return ambience;
        case AssetKind::Music: return music;
        default: return sounds;
        }
    }
};

Catalogue& catalogue()
{
    static Catalogue instance;
    return instance;
}

std::unique_ptr<ImageSurface> loadImageFile(const ImageDecl& decl)
{
    const AssetImageLoader& loader = catalogue().services.loadImage;
    if (loader)
        return loader(decl);
    return CreateImageFromFile(decl.path, decl.name, decl.premultiply, decl.columns, decl.rows, decl.flags,
                               decl.pieces);
}

// An image loaded ahead of its first use keeps no pixels the file can give
// again: only what is drawn costs memory, once, as textures.
std::unique_ptr<ImageSurface> loadImageFileAtRest(const ImageDecl& decl)
{
    std::unique_ptr<ImageSurface> surface = loadImageFile(decl);
    if (surface)
        surface->ReleaseFilePixels();
    return surface;
}

std::unique_ptr<ImageRecord> makeRecord(std::unique_ptr<ImageSurface> surface)
{
    auto record = std::make_unique<ImageRecord>();
    record->surface = std::move(surface);
    const std::vector<AtlasPieceRecord>& pieces = record->surface->GetPieces();
    if (!record->surface->IsAtlas())
        return record;
    // i is the piece's index in the atlas, so unnamed pieces are skipped without shifting the
    // others: if piece 0 has no name, piece 1 is still made with index 1.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].name.empty())
            if (auto piece = CreateAtlasPiece(record->surface.get(), static_cast<int>(i)))
                record->pieces.push_back(std::move(piece));
    return record;
}

// Enters image under name, and refreshes the aliases that point at name.
void setImageLocked(ImageTable& table, const std::string& name, Image* image)
{
    table.byName[name] = image;
    // One alias step only. Without this refresh, an alias made before its image was loaded would
    // stay null.
    for (const auto& [alias, target] : table.aliases)
        if (target == name)
            table.byName[alias] = image;
}

// Publishes the image and its named pieces, then hands the record to owned. Moving the record
// moves only a pointer, so the addresses just entered in byName stay good. An older image under
// the same name loses the name but remains in owned.
ImageSurface* enterRecordLocked(ImageTable& table, std::unique_ptr<ImageRecord> record, const std::string& name)
{
    ImageSurface* surface = record->surface.get();
    setImageLocked(table, name, surface);
    for (const auto& piece : record->pieces)
        setImageLocked(table, piece->name, piece.get());
    table.owned[surface] = std::move(record);
    return surface;
}

// Takes the image and its pieces out of the table (every name that refers
// to them, aliases included). The caller destroys the record once the lock
// is released.
std::unique_ptr<ImageRecord> detachLocked(ImageTable& table, ImageSurface* surface)
{
    auto it = table.owned.find(surface);
    // surface is used only as a key up to here, so one already detached simply gives null.
    if (it == table.owned.end())
        return nullptr;
    std::unique_ptr<ImageRecord> record = std::move(it->second);
    table.owned.erase(it);
    // This has to run while the record is alive, since each image entered is asked for its texture
    // image; null entries are passed over.
    for (auto entry = table.byName.begin(); entry != table.byName.end();) {
        // The image itself, or one of its pieces (drawn from its textures).
        const bool ours = entry->second && entry->second->GetTextureImage() == surface;
        entry = ours ? table.byName.erase(entry) : std::next(entry);
    }
    return record;
}

// Turns a name for an image into its key in dynamicDecls: first one alias step, then from piece to
// atlas. With alias a for piece p of atlas sheet, a becomes p and then sheet. A name found in
// neither table comes back unchanged.
std::string resolveImageNameLocked(const ImageTable& table, std::string name)
{
    for (const auto& [alias, target] : table.aliases)
        if (alias == name) {
            name = target;
            break;
        }
    auto owner = table.pieceOwners.find(name);
    return owner == table.pieceOwners.end() ? name : owner->second;
}

// Loads one dynamic image by declared name unless it is loaded already.
void loadDynamicImageByKey(const std::string& key)
{
    ImageTable& table = catalogue().images;
    ImageDecl decl;
    {
        std::lock_guard guard(table.lock);
        auto it = table.dynamicDecls.find(key);
        if (it == table.dynamicDecls.end() || table.loadedDynamic.count(key))
            return;
        // Copied so that the file can be read without the lock. The key may be taken by the time
        // of the second check, because LoadDynamicImage does not hold switchLock.
        decl = it->second;
    }
    std::unique_ptr<ImageSurface> surface = loadImageFileAtRest(decl);
    std::unique_ptr<ImageRecord> record = surface ? makeRecord(std::move(surface)) : nullptr;
    std::lock_guard guard(table.lock);
    if (table.loadedDynamic.count(key))
        return;  // another thread got there first; ours is destroyed after the unlock
    // A failed load is stored as null, so the key counts as loaded and the file is not read again
    // until it is unloaded.
    table.loadedDynamic[key] = record ? enterRecordLocked(table, std::move(record), decl.name) : nullptr;
}

void unloadDynamicImageByKey(const std::string& key)
{
    ImageTable& table = catalogue().images;
    // Declared outside the block so that the image is destroyed after the lock is released.
    std::unique_ptr<ImageRecord> record;
    {
        std::lock_guard guard(table.lock);
        auto it = table.loadedDynamic.find(key);
        if (it == table.loadedDynamic.end())
            return;
        // A null entry marks a failed load; erasing it alone lets a later load try the file again.
        if (it->second)
            record = detachLocked(table, it->second);
        table.loadedDynamic.erase(it);
    }
}

bool loadAudioFile(AssetKind kind, const AudioDecl& decl)
{
    AssetAudio* audio = catalogue().services.audio;
    if (!audio)
        return false;
    if (kind == AssetKind::Sound)
        return audio->LoadSound(decl.id, decl.path);
    const AudioChannel channel = kind == AssetKind::Voice      ? AudioChannel::Voice
                                 : kind == AssetKind::Ambience ? AudioChannel::Ambience
                                                               : AudioChannel::Music;
    // Streams are tried as Ogg Vorbis, then MP3; our data also ships a
    // tracker module, so ".mod" is tried last.
    for (const char* extension : {".ogg", ".mp3", ".mod"})
        if (audio->LoadTrack(channel, decl.id, decl.path + extension))
            return true;
    return false;
}

// Called with no table lock held; the ids must already be gone from loadedIds, so that none is
// released twice.
void releaseAudioIds(AssetKind kind, const std::vector<int>& ids)
{
    AssetAudio* audio = catalogue().services.audio;
    if (!audio)
        return;
    for (int id : ids) {
        switch (kind) {
        case AssetKind::Sound: audio->ReleaseSound(id); break;
        case AssetKind::Voice: audio->UnloadTrack(AudioChannel::Voice, id); break;
        case AssetKind::Ambience: audio->UnloadTrack(AudioChannel::Ambience, id); break;
        default: audio->UnloadTrack(AudioChannel::Music, id); break;
        }
    }
}

void loadDynamicAudio(AudioTable& table, const std::string& name)
{
    AudioDecl decl;
    {
        std::lock_guard guard(table.lock);
        auto it = table.dynamicDecls.find(name);
        if (it == table.dynamicDecls.end() || table.loadedDynamic.count(name))
            return;
        decl = it->second;
    }
    // Switches are serialised, so nothing else loads this name meanwhile.
    const bool loaded = loadAudioFile(table.kind, decl);
    std::lock_guard guard(table.lock);
    // Entered even on failure, with id -1 below, so IsDynamicPending turns false once the file has
    // been tried.
    table.loadedDynamic.insert(name);
    table.setLocked(name, loaded ? decl.id : -1);
    if (loaded)
        table.loadedIds.insert(decl.id);
}

void unloadDynamicAudio(AudioTable& table, const std::string& name)
{
    std::vector<int> release;
    {
        std::lock_guard guard(table.lock);
        if (!table.loadedDynamic.erase(name))
            return;
        table.removeLocked(name);
        const int id = table.dynamicDecls[name].id;
        // A failed load never entered loadedIds, so it loses its name but releases nothing.
        if (table.loadedIds.erase(id))
            release.push_back(id);
    }
    releaseAudioIds(table.kind, release);
}

// Needs switchLock, since it walks the slots. Its result keeps a shared asset loaded when just one
// of its holders lets go.
std::set<std::string> heldByOtherSlots(const Catalogue& state, const std::string& slot, AssetKind kind)
{
    std::set<std::string> kept;
    for (const auto& [name, other] : state.slots)
        if (name != slot)
            kept.insert(other.held.Names(kind).begin(), other.held.Names(kind).end());
    return kept;
}

// One kind of a switch: releases what the slot held and no longer asks for,
// then loads what it asks for. false when cancelled.
template <typename Load, typename Unload>
bool switchKind(const std::set<std::string>& requested, std::set<std::string>& held,
                const std::set<std::string>& kept, const std::atomic<bool>& cancelFlag, Load load,
                Unload unload)
{
    // Releasing comes before loading, so old and new assets need not all be in memory together.
    // With held {a, b}, requested {b, c} and kept {a}, a leaves held but stays loaded, b is
    // untouched and c is loaded.
    for (auto it = held.begin(); it != held.end();) {
        if (requested.count(*it)) {
            ++it;
            continue;
        }
        // unload gets a reference to the string in the set, so the erase must come after it.
        if (!kept.count(*it))
            unload(*it);
        it = held.erase(it);
    }
    for (const std::string& name : requested) {
        if (held.count(name))
            continue;
        // Entered before loading, so a cancel straight after the load still leaves the name in
        // held, where a later pass can find and release it.
        held.insert(name);
        load(name);
        // Looked at after each load, so one file is finished before a cancel takes effect, and a
        // request with nothing new to load ends with true whatever the flag.
        if (cancelFlag.load())
            return false;
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------ services

void SetAssetServices(AssetServices services)
{
    catalogue().services = std::move(services);
}

// ------------------------------------------------------------ lookups

Image* GetImage(const std::string& name)
{
    ImageTable& table = catalogue().images;
    std::lock_guard guard(table.lock);
    // An unknown name answers null and leaves a null entry. The catalogue keeps ownership: the
    // pointer is good only until its image is released.
    return table.byName[name];
}

int GetSoundId(const std::string& name)
{
    AudioTable& table = catalogue().sounds;
    std::lock_guard guard(table.lock);
    return table.lookupLocked(name);
}

int GetVoiceId(const std::string& name)
{
    AudioTable& table = catalogue().voices;
    std::lock_guard guard(table.lock);
    return table.lookupLocked(name);
}

int GetAmbienceId(const std::string& name)
{
    AudioTable& table = catalogue().ambience;
    std::lock_guard guard(table.lock);
    return table.lookupLocked(name);
}

// Goes straight to Parser's table, without taking the catalogue's music lock.
int GetMusicId(const std::string& name)
{
    return LookupMusicId(name);
}

Image* GetOrLoadImage(const std::string& name, const std::string& path)
{
    ImageTable& table = catalogue().images;
    {
        std::lock_guard guard(table.lock);
        if (Image* image = table.byName[name])
            return image;
    }
    // Decoded outside the lock so that lookups never wait for a file; when
    // two threads race for one name the first entry stays.
    ImageDecl decl;
    decl.path = path;
    decl.name = name;
    decl.declaredName = name;
    std::unique_ptr<ImageSurface> surface = loadImageFileAtRest(decl);
    std::unique_ptr<ImageRecord> record = surface ? makeRecord(std::move(surface)) : nullptr;
    std::lock_guard guard(table.lock);
    // Looked up again, as another thread may have entered the name during the read. References
    // into an unordered_map survive insertions, so entry shows the new image after
    // enterRecordLocked. A failed read leaves it null, and the next call tries again.
    Image*& entry = table.byName[name];
    if (!entry && record)
        enterRecordLocked(table, std::move(record), name);
    return entry;
}

// ------------------------------------------------------------ releasing

void ReleaseIntroAssets()
{
    Catalogue& state = catalogue();
    RecordList doomed;
    {
        std::lock_guard guard(state.images.lock);
        for (ImageSurface* image : state.images.introImages)
            if (auto record = detachLocked(state.images, image))
                doomed.push_back(std::move(record));
        state.images.introImages.clear();
    }
    doomed.clear();

    std::vector<int> release;
    {
        AudioTable& table = state.sounds;
        std::lock_guard guard(table.lock);
        for (const AudioDecl& decl : table.introSounds) {
            auto entry = table.byName.find(decl.name);
            // The name goes only if it still carries this declaration's id or the mark of a failed
            // load; one declared again under another id stays.
            if (entry != table.byName.end() && (entry->second == decl.id || entry->second == -1))
                table.byName.erase(entry);
            if (table.loadedIds.erase(decl.id))
                release.push_back(decl.id);
        }
        table.introSounds.clear();
    }
    releaseAudioIds(AssetKind::Sound, release);
}

// Empties everything except the services. Holding switchLock makes it wait for a running switch to
// end before the slots go. Image pointers handed out earlier dangle after this.
void ReleaseAllAssets()
{
    Catalogue& state = catalogue();
    std::lock_guard switching(state.switchLock);
    state.slots.clear();
    {
        std::lock_guard guard(state.fragmentLock);
        state.fragments.clear();
    }
    std::unordered_map<ImageSurface*, std::unique_ptr<ImageRecord>> doomed;
    {
        ImageTable& table = state.images;
        std::lock_guard guard(table.lock);
        doomed.swap(table.owned);
        table.byName.clear();
        table.aliases.clear();
        table.dynamicDecls.clear();
        table.pieceOwners.clear();
        table.loadedDynamic.clear();
        table.introImages.clear();
    }
    doomed.clear();
    for (AssetKind kind : {AssetKind::Sound, AssetKind::Voice, AssetKind::Ambience, AssetKind::Music}) {
        AudioTable& table = state.audio(kind);
        std::vector<int> release;
        {
            std::lock_guard guard(table.lock);
            release.assign(table.loadedIds.begin(), table.loadedIds.end());
            table.loadedIds.clear();
            table.byName.clear();
            // byName is unused for music, whose names are cleared in Parser's table instead.
            if (kind == AssetKind::Music)
                ClearMusicIds();
            table.dynamicDecls.clear();
            table.loadedDynamic.clear();
            table.introSounds.clear();
            table.aliases.clear();
            table.lastId = 0;
        }
        releaseAudioIds(kind, release);
    }
}

// ------------------------------------------------------------ dynamic assets

void CollectDynamicAssets(const std::string& fragment, DynamicRequest& request)
{
    Catalogue& state = catalogue();
    {
        std::lock_guard guard(state.images.lock);
        for (const auto& [name, decl] : state.images.dynamicDecls)
            if (decl.path.find(fragment) != std::string::npos)
                request.images.insert(name);
        for (const auto& [piece, owner] : state.images.pieceOwners)
            if (piece.find(fragment) != std::string::npos)
                request.images.insert(owner);
    }
    for (AssetKind kind : {AssetKind::Sound, AssetKind::Voice, AssetKind::Ambience, AssetKind::Music}) {
        AudioTable& table = state.audio(kind);
        std::lock_guard guard(table.lock);
        for (const auto& [name, decl] : table.dynamicDecls)
            if (decl.path.find(fragment) != std::string::npos)
                request.Names(kind).insert(name);
    }
}

void SwitchDynamicAssets(const std::string& label, const DynamicRequest& request,
                         const std::atomic<bool>& cancelFlag, const std::string& slotName)
{
    Catalogue& state = catalogue();
    std::lock_guard switching(state.switchLock);
    Catalogue::Slot& slot = state.slots[slotName];
    // A repeated label ends here without comparing names. An empty label never matches, so such a
    // switch goes through the comparison each time.
    if (!label.empty() && label == slot.label)
        return;

    // Resolved first so that held uses the same keys as dynamicDecls: two pieces of one atlas
    // become one name, loaded once and compared equal between slots.
    std::set<std::string> images;
    {
        std::lock_guard guard(state.images.lock);
        for (const std::string& name : request.images)
            images.insert(resolveImageNameLocked(state.images, name));
    }
    if (!switchKind(images, slot.held.images, heldByOtherSlots(state, slotName, AssetKind::Image), cancelFlag,
                    loadDynamicImageByKey, unloadDynamicImageByKey))
        return;
    for (AssetKind kind : {AssetKind::Sound, AssetKind::Voice, AssetKind::Ambience, AssetKind::Music}) {
        AudioTable& table = state.audio(kind);
        if (!switchKind(
                request.Names(kind), slot.held.Names(kind), heldByOtherSlots(state, slotName, kind), cancelFlag,
                [&table](const std::string& name) { loadDynamicAudio(table, name); },
                [&table](const std::string& name) { unloadDynamicAudio(table, name); }))
            return;
    }
    slot.label = label;
}

// The image loaded here joins no slot, so a switch does not unload it unless some slot also comes
// to hold its name.
Image* LoadDynamicImage(const std::string& name)
{
    ImageTable& table = catalogue().images;
    std::string key;
    {
        std::lock_guard guard(table.lock);
        auto entry = table.byName.find(name);
        if (entry != table.byName.end() && entry->second)
            return entry->second;
        key = resolveImageNameLocked(table, name);
    }
    loadDynamicImageByKey(key);
    std::lock_guard guard(table.lock);
    // Loading an atlas also enters its pieces and refreshes their aliases, so the original name
    // can now find its image; null means it is undeclared or failed.
    auto entry = table.byName.find(name);
    return entry == table.byName.end() ? nullptr : entry->second;
}

// A failed load counts as loaded, so the answer is false both then and for names never declared as
// dynamic.
bool IsDynamicPending(AssetKind kind, const std::string& name)
{
    Catalogue& state = catalogue();
    if (kind == AssetKind::Image) {
        ImageTable& table = state.images;
        std::lock_guard guard(table.lock);
        const std::string key = resolveImageNameLocked(table, name);
        return table.dynamicDecls.count(key) && !table.loadedDynamic.count(key);
    }
    AudioTable& table = state.audio(kind);
    std::lock_guard guard(table.lock);
    return table.dynamicDecls.count(name) && !table.loadedDynamic.count(name);
}

// ------------------------------------------------------------ the reader's side

namespace asset_tables {

void AddDynamicFragment(const std::string& fragment)
{
    Catalogue& state = catalogue();
    std::lock_guard guard(state.fragmentLock);
    for (const std::string& known : state.fragments)
        if (known == fragment)
            return;
    state.fragments.push_back(fragment);
}

// A fragment may sit anywhere in the path: stage1 matches stage1/a.png and also stage10/a.png.
bool IsDynamicPath(const std::string& fullPath)
{
    Catalogue& state = catalogue();
    std::lock_guard guard(state.fragmentLock);
    for (const std::string& fragment : state.fragments)
        if (fullPath.find(fragment) != std::string::npos)
            return true;
    return false;
}

// Returns null and leaves the table untouched when the file fails. Otherwise the catalogue owns
// the image. It is not entered in loadedDynamic, so the dynamic unload does not see it.
ImageSurface* LoadImage(const ImageDecl& decl, bool atRest)
{
    std::unique_ptr<ImageSurface> surface = atRest ? loadImageFileAtRest(decl) : loadImageFile(decl);
    if (!surface)
        return nullptr;
    std::unique_ptr<ImageRecord> record = makeRecord(std::move(surface));
    ImageTable& table = catalogue().images;
    std::lock_guard guard(table.lock);
    return enterRecordLocked(table, std::move(record), decl.name);
}

// Keeps the pointer only; the image must already be entered, since ReleaseIntroAssets skips
// whatever owned does not have.
void QueueIntroImage(ImageSurface* image)
{
    ImageTable& table = catalogue().images;
    std::lock_guard guard(table.lock);
    table.introImages.push_back(image);
}

// Piece names are recorded so that a request for a piece can find its atlas before the atlas is
// loaded. A second declaration of the same name replaces the first.
void RegisterDynamicImage(const ImageDecl& decl)
{
    ImageTable& table = catalogue().images;
    std::lock_guard guard(table.lock);
    table.dynamicDecls[decl.declaredName] = decl;
    for (const PieceDecl& piece : decl.pieces)
        if (!piece.name.empty())
            table.pieceOwners[piece.name] = decl.declaredName;
}

// Counts up under the kind's lock, so each call gets its own id: 1, 2, 3 and on, until
// ReleaseAllAssets resets the counter.
int NextAudioId(AssetKind kind)
{
    AudioTable& table = catalogue().audio(kind);
    std::lock_guard guard(table.lock);
    return ++table.lastId;
}

// Reads the file before locking. decl.id has to be set already, and a failure is entered as -1
// instead of it.
bool LoadAudio(AssetKind kind, const AudioDecl& decl)
{
    AudioTable& table = catalogue().audio(kind);
    const bool loaded = loadAudioFile(kind, decl);
    std::lock_guard guard(table.lock);
    table.setLocked(decl.name, loaded ? decl.id : -1);
    if (loaded)
        table.loadedIds.insert(decl.id);
    return loaded;
}

void QueueIntroSound(const AudioDecl& decl)
{
    AudioTable& table = catalogue().sounds;
    std::lock_guard guard(table.lock);
    table.introSounds.push_back(decl);
}

// Only stores the declaration; the name gets its id when a switch loads it.
void RegisterDynamicAudio(AssetKind kind, const AudioDecl& decl)
{
    AudioTable& table = catalogue().audio(kind);
    std::lock_guard guard(table.lock);
    table.dynamicDecls[decl.name] = decl;
}

void ApplyImageAliases(const AliasList& aliases)
{
    ImageTable& table = catalogue().images;
    std::lock_guard guard(table.lock);
    for (const auto& [alias, target] : aliases) {
        table.aliases.emplace_back(alias, target);
        // If the target has no image yet, the alias gets null now and setImageLocked fills it in
        // when the target is entered.
        Image* image = table.byName[target];
        table.byName[alias] = image;
    }
}

void ApplySoundAliases(const AliasList& aliases)
{
    AudioTable& table = catalogue().sounds;
    std::lock_guard guard(table.lock);
    for (const auto& [alias, target] : aliases) {
        table.aliases.emplace_back(alias, target);
        // Copies the id the target has at this moment, so targets have to be entered before their
        // aliases.
        const int id = table.byName[target];
        table.byName[alias] = id;
    }
}

void ProgressStep()
{
    if (catalogue().services.progressStep)
        catalogue().services.progressStep();
}

}  // namespace asset_tables

}  // namespace tilvora
