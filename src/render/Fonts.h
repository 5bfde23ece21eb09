// The font catalogue: fonts.xml names every font of the game, image or
// system, and the fonts are then found by name in one global table.
#pragma once

#include "files/Parser.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace tilvora {

class Font;
class ImageFont;

class Fonts : public Parser {
public:
    // With countOnly the catalogue only counts its "font" and "alias"
    // elements (for the loading progress); otherwise it makes the fonts.
    explicit Fonts(bool countOnly = false);
    ~Fonts();

    // Reads "properties/fonts.xml", or a catalogue elsewhere.
    void Load();
    void LoadFile(const std::string& path);

    int GetCount() const { return count; }
    // Called once after each element when fonts are made.
    std::function<void()> onProgress;
    // Where image font descriptors are found ("fonts/" in the game's data).
    std::string fontsFolder = "fonts/";
    // Descriptors actually read (duplicates share one).
    int GetDescriptorLoads() const { return descriptorLoads; }

    void OnElementStart(const std::string& name) override;

private:
    void addFont();
    void addAlias();

    bool countOnly;
    int count = 0;
    int descriptorLoads = 0;
    std::map<std::tuple<std::string, double, bool>, std::unique_ptr<Font>> imageFonts;
};

// The global table. A name not declared gives null; "" is the default font.
Font* GetFont(const std::string& name);
bool HasFontEntry(const std::string& name);
// Replaces an entry (null leaves an empty entry).
void SetFont(const std::string& name, std::unique_ptr<Font> font);
// Destroys every font and empties the table (shut-down).
void DestroyFonts();

}  // namespace tilvora
