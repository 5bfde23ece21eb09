// The font catalogue and the global font table.
#include "render/Fonts.h"

#include "render/Font.h"
#include "render/ImageFont.h"
#include "render/SysFont.h"

#include <mutex>

namespace tilvora {

namespace {

// One lock guards the whole map, and the functions below take it for the length of one access. A
// font pointer handed out by GetFont is used after the lock is gone, so it stays valid just until
// its entry is replaced or the table is emptied.
struct FontTable {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Font>> fonts;
};

FontTable& table()
{
    static FontTable fonts;
    return fonts;
}

}  // namespace

// Gives null both for a name without an entry and for an entry that holds null; HasFontEntry tells
// the two apart. The table keeps ownership.
Font* GetFont(const std::string& name)
{
    std::lock_guard guard(table().lock);
    auto found = table().fonts.find(name);
    return found == table().fonts.end() ? nullptr : found->second.get();
}

bool HasFontEntry(const std::string& name)
{
    std::lock_guard guard(table().lock);
    return table().fonts.count(name) != 0;
}

void SetFont(const std::string& name, std::unique_ptr<Font> font)
{
    // Declared before the guard, so it is destroyed after the guard: the replaced font's
    // destructor then runs with the table unlocked.
    std::unique_ptr<Font> old;
    std::lock_guard guard(table().lock);
    auto& slot = table().fonts[name];
    old = std::move(slot);
    slot = std::move(font);
}

void DestroyFonts()
{
    // Swapped out under the lock and destroyed after it, for the same reason as in SetFont.
    std::map<std::string, std::unique_ptr<Font>> doomed;
    {
        std::lock_guard guard(table().lock);
        doomed.swap(table().fonts);
    }
}

Fonts::Fonts(bool countOnlyIn) : countOnly(countOnlyIn) {}

Fonts::~Fonts() = default;

void Fonts::Load()
{
    ParsePropertiesFile("fonts.xml");
}

void Fonts::LoadFile(const std::string& path)
{
    ParseFile(path);
}

void Fonts::OnElementStart(const std::string& name)
{
    if (name != "font" && name != "alias")
        return;
    // Counted ahead of the countOnly test, so a counting pass and a loading pass over one
    // catalogue reach the same number.
    ++count;
    if (countOnly)
        return;
    if (name == "font")
        addFont();
    else
        addAlias();
    if (onProgress)
        onProgress();
}

void Fonts::addFont()
{
    const std::string name = GetAttribute("name");
    const std::string path = GetAttribute("path");
    std::unique_ptr<Font> font;
    if (!path.empty()) {
        const double scale = HasAttribute("scale") ? GetAttributeFloat("scale") : 1.0;
        const bool batch = GetAttributeBool("batch", true);
        const auto key = std::make_tuple(path, scale, batch);
        // The key joins path, scale and batch: one descriptor at scale 1.0 and at 0.5 is read
        // twice, while a second entry equal in all three is duplicated from the kept copy.
        auto made = imageFonts.find(key);
        if (made != imageFonts.end()) {
            font = made->second->Duplicate();
        } else {
            auto imageFont = std::make_unique<ImageFont>(fontsFolder + path, batch, scale);
            ++descriptorLoads;
            // A pristine copy for later entries of the same descriptor.
            imageFonts[key] = imageFont->Duplicate();
            font = std::move(imageFont);
        }
    } else {
        auto sysFont = std::make_unique<SysFont>(GetAttribute("face"), GetAttributeFloat("size"),
                                                 GetAttributeBool("bold", false), GetAttributeBool("italics", false),
                                                 GetAttributeBool("underline", false));
        if (GetAttributeBool("shadow", false))
            sysFont->SetShadow(true);
        font = std::move(sysFont);
    }
    if (HasAttribute("line-spacing-offset"))
        font->SetLineSpacingOffset(static_cast<float>(GetAttributeInt("line-spacing-offset")));
    font->SetColor(Color(GetAttributeInt("red", 255), GetAttributeInt("green", 255), GetAttributeInt("blue", 255),
                         GetAttributeInt("alpha", 255)));
    // The first font of the catalogue also becomes the default; later ones find the "" entry and
    // leave it alone.
    if (!HasFontEntry(""))
        SetFont("", font->Duplicate());
    SetFont(name, std::move(font));
}

void Fonts::addAlias()
{
    // The target is looked up while the alias is being read, so the font must be declared before
    // it. Otherwise the alias becomes an entry holding null.
    Font* target = GetFont(GetAttribute("font"));
    SetFont(GetAttribute("name"), target ? target->Duplicate() : nullptr);
}

}  // namespace tilvora
