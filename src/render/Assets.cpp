// The reader of "properties/assets.xml": groups, declarations, atlases,
// aliases, dynamic paths, and the two passes.
#include "render/Assets.h"

#include "render/AssetTables.h"

namespace tilvora {

namespace {

// Turns catalogue elements into image and audio declarations and passes them to the process-wide
// tables. The parser reports elements in document order, and the group element seen last decides,
// together with the pass, whether a declaration is loaded, counted, registered as dynamic or
// skipped. An image gathers its pieces and frames in image_ until its end element, while audio is
// handled as soon as its element starts. Aliases are held until parsing is over, so an alias may
// stand before its target.
constexpr char kCatalogueFile[] = "properties/assets.xml";

struct AudioElement {
    const char* element;
    AssetKind kind;
    bool counted;  // counts for the loading bar in the start-up pass
};
// Ambience tracks advance the bar when they load but are not counted in
// advance, so a catalogue with ambience can fill the bar early.
constexpr AudioElement audioElements[] = {
    {"sound", AssetKind::Sound, true},
    {"voice", AssetKind::Voice, true},
    {"ambience", AssetKind::Ambience, false},
    {"music", AssetKind::Music, true},
};

const AudioElement* findAudioElement(const std::string& element)
{
    for (const AudioElement& e : audioElements)
        if (element == e.element)
            return &e;
    return nullptr;
}

}  // namespace

// Parsing runs inside the constructor, so the element callbacks reach this class's versions;
// overrides in a class derived from this one would not be called yet. The members have their
// initial values before the body starts.
Assets::Assets(bool startupPass) : startupPass_(startupPass)
{
    ParseFile(kCatalogueFile);
    if (!startupPass_)
        applyAliases();
}

Assets::Assets(bool startupPass, std::string bytes, const std::string& name) : startupPass_(startupPass)
{
    ParseBuffer(std::move(bytes), name);
    if (!startupPass_)
        applyAliases();
}

void Assets::OnElementStart(const std::string& element)
{
    if (element == "intro")
        startGroup(0);
    else if (element == "persistent")
        startGroup(1);
    else if (element == "game")
        startGroup(2);
    else if (element == "dynamic") {
        // Paths are tested against the fragments as each declaration is read, so a fragment has to
        // stand before the declarations it covers.
        if (group_ == 2)
            asset_tables::AddDynamicFragment(GetAttribute("path"));
    } else if (element == "alias")
        readAlias();
    else if (element == "image")
        readImageStart();
    else if (element == "piece")
        readPiece();
    else if (element == "frame")
        readFrame();
    else if (const AudioElement* audio = findAudioElement(element)) {
        // Counting takes no audio id, because only readAudio() asks for one. An uncounted kind
        // ends here without doing anything.
        if (counting_ && group_ == 2) {
            if (audio->counted)
                countIfNotDynamic(GetAttribute("path") + "/" + GetAttribute("name"));
        } else
            readAudio(audio->kind);
    }
}

void Assets::OnElementEnd(const std::string& element)
{
    if (element == "image")
        finishImage();
    else if (element == "piece")
        inPiece_ = false;
}

// Resetting counting_ first keeps a group that follows the game group from being counted as well.
void Assets::startGroup(int newGroup)
{
    group_ = newGroup;
    counting_ = false;
    if (!startupPass_ || newGroup != 2)
        return;
    // The attribute replaces counting by hand: files="120" adds 120 steps and the declarations
    // need not be read.
    if (HasAttribute("files")) {
        loadingSteps += GetAttributeInt("files");
        stopParsing = true;  // the main thread reads no further
    } else
        counting_ = true;
}

// The passes split the groups between them: 0 and 1 load at start-up, 2 in the loading pass, so no
// group is loaded by both.
bool Assets::isLoadedHere() const
{
    return startupPass_ ? group_ != 2 : group_ == 2;
}

void Assets::countIfNotDynamic(const std::string& fullPath)
{
    // Dynamic files are left out because registering one makes no progress step.
    if (!asset_tables::IsDynamicPath(fullPath))
        ++loadingSteps;
}

void Assets::readImageStart()
{
    // A fresh declaration keeps the pieces and flags of the image before from leaking into this
    // one.
    image_ = ImageDecl();
    inImage_ = true;
    inPiece_ = false;
    const std::string name = GetAttribute("name");
    image_.path = GetAttribute("path") + "/" + name;
    image_.name = name;
    image_.declaredName = name;
    image_.columns = GetAttributeInt("cols", 1);
    image_.rows = GetAttributeInt("rows", 1);
    image_.premultiply = GetAttributeBool("premultiply", true);
    if (GetAttributeBool("minsubdivide"))
        image_.flags |= ImageFlags::MinSubdivide;
    // The attribute holds either a boolean or the word "palette", and the word implies the
    // single-frame flags too.
    const bool palette = GetAttribute("singleframe") == "palette";
    if (palette || GetAttributeBool("singleframe"))
        image_.flags |= ImageFlags::MinSubdivide | ImageFlags::SingleFrame;
    if (palette)
        image_.flags |= ImageFlags::Palette | ImageFlags::Format4444;
    const std::string format = GetAttribute("format");
    if (format == "A8R8G8B8")
        image_.flags |= ImageFlags::Format8888;
    else if (format == "A4R4G4B4")
        image_.flags |= ImageFlags::Format4444;
}

void Assets::readPiece()
{
    if (!inImage_)
        return;
    PieceDecl piece;
    piece.name = GetAttribute("name");
    piece.columns = GetAttributeInt("cols", 1);
    piece.rows = GetAttributeInt("rows", 1);
    // A piece named like its image takes the name; the atlas itself is
    // entered as "____ATLAS".
    if (piece.name == image_.declaredName)
        image_.name = "____ATLAS";
    // The path was built from the declared name, so renaming the atlas changes its table entry but
    // not the file that is read.
    image_.pieces.push_back(std::move(piece));
    inPiece_ = true;
}

void Assets::readFrame()
{
    // A frame belongs to the piece opened last; without one, back() below would have nothing to
    // return.
    if (!inPiece_ || image_.pieces.empty())
        return;
    FrameDecl frame;
    frame.sourceX = GetAttributeFloat("source-x");
    frame.sourceY = GetAttributeFloat("source-y");
    frame.sourceWidth = GetAttributeFloat("source-width");
    frame.sourceHeight = GetAttributeFloat("source-height");
    frame.destOffsetX = GetAttributeFloat("dest-offset-x");
    frame.destOffsetY = GetAttributeFloat("dest-offset-y");
    frame.width = GetAttributeFloat("width");
    frame.height = GetAttributeFloat("height");
    image_.pieces.back().frames.push_back(frame);
}

void Assets::finishImage()
{
    if (!inImage_)
        return;
    inImage_ = false;
    inPiece_ = false;
    // This comes before the isLoadedHere() test, which is false for the game group at start-up and
    // would return without counting.
    if (counting_ && group_ == 2) {
        countIfNotDynamic(image_.path);
        return;
    }
    if (!isLoadedHere())
        return;
    // The group is tested too, so an intro or persistent image loads even when its path contains a
    // dynamic fragment.
    if (group_ == 2 && asset_tables::IsDynamicPath(image_.path)) {
        asset_tables::RegisterDynamicImage(image_);
        return;
    }
    // The start-up groups are drawn at once; the game group waits for its
    // screens.
    ImageSurface* image = asset_tables::LoadImage(image_, !startupPass_);
    if (group_ == 0 && image)
        asset_tables::QueueIntroImage(image);
    // A failed load makes its step as well, since the file was counted without knowing whether it
    // would load.
    if (!startupPass_)
        asset_tables::ProgressStep();
}

void Assets::readAudio(AssetKind kind)
{
    if (!isLoadedHere())
        return;
    AudioDecl decl;
    decl.name = GetAttribute("name");
    decl.path = GetAttribute("path") + "/" + decl.name;
    // The id is taken before the dynamic test and the load, so neither a dynamic nor a failed file
    // shifts later ids. Three sounds with the second one dynamic still get 1, 2 and 3.
    decl.id = asset_tables::NextAudioId(kind);
    if (group_ == 2 && asset_tables::IsDynamicPath(decl.path)) {
        asset_tables::RegisterDynamicAudio(kind, decl);
        return;
    }
    asset_tables::LoadAudio(kind, decl);
    if (group_ == 0 && kind == AssetKind::Sound)
        asset_tables::QueueIntroSound(decl);
    if (!startupPass_)
        asset_tables::ProgressStep();
}

void Assets::readAlias()
{
    // Only the loading pass applies aliases, so the start-up pass does not collect them.
    if (startupPass_ || group_ != 2)
        return;
    if (HasAttribute("image"))
        imageAliases_.emplace_back(GetAttribute("name"), GetAttribute("image"));
    else if (HasAttribute("sound"))
        soundAliases_.emplace_back(GetAttribute("name"), GetAttribute("sound"));
}

void Assets::applyAliases()
{
    asset_tables::ApplyImageAliases(imageAliases_);
    asset_tables::ApplySoundAliases(soundAliases_);
}

}  // namespace tilvora
