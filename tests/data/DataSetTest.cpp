// The shipped data set: every image, sound, music track and font the code
// looks up by name exists, with the shape the code expects, and every file the
// asset and font catalogues name is present under data/.
#include "files/Parser.h"
#include "platform/TextEncoding.h"
#include "render/ImageDecoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace tilvora;
namespace fs = std::filesystem;

namespace {

// TILVORA_SOURCE_DIR has to be defined by the build as a string; all reads in these tests start
// from this path.
const fs::path kData = fs::path(TILVORA_SOURCE_DIR) / "data";

// One opened element. The list is flat but keeps document order, which the fixture relies on to
// tie pieces to their atlas and music to its set.
struct Element {
    std::string name;
    std::string section;  // open elements above it, joined by "/"
    std::map<std::string, std::string> attributes;
    std::string text;

    // An absent attribute and an empty one both read as "", so callers cannot tell them apart.
    std::string attr(const std::string& key) const
    {
        auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    }
    // Absent, empty or non-numeric text gives 0. Callers that need another default, such as 1
    // column, must test attr() first.
    int number(const std::string& key) const { return std::atoi(attr(key).c_str()); }
};

// Reads a definition file with the project's reader into a flat element list.
class ElementReader : public Parser {
public:
    // Appends the element and remembers its index, so that later text and end events reach the
    // right record. The section and attributes are copied from the current event while it is still
    // the one being reported.
    void OnElementStart(const std::string& name) override
    {
        Element e;
        e.name = name;
        e.section = CurrentEvent().section;
        e.attributes = CurrentEvent().attributes;
        elements.push_back(e);
        // An index, not a pointer: the vector reallocates as it grows, which would leave pointers
        // dangling.
        open.push_back(elements.size() - 1);
    }
    void OnElementEnd(const std::string&) override
    {
        if (!open.empty())
            open.pop_back();
    }
    // Text goes to the innermost open element. Appending joins text that arrives in several calls,
    // for example before and after a child element.
    void OnText(const std::string& text) override
    {
        if (!open.empty())
            elements[open.back()].text += text;
    }

    std::vector<Element> elements;
    // Stack of indexes into `elements`, innermost last.
    std::vector<std::size_t> open;
};

// Binary mode keeps the bytes as stored, which the image decoders and the UTF-8 mark test need. A
// file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<Element> readXml(const std::string& name)
{
    ElementReader reader;
    reader.ParseBuffer(readFile(kData / "properties" / name), name);
    return reader.elements;
}

// Width and height of an image file as the game's decoders read it; {0, 0}
// when they cannot decode it.
std::pair<int, int> imageSize(const fs::path& path)
{
    std::string b = readFile(path);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(b.data());
    std::string ext = path.extension().string();
    // The extension picks the decoder and is compared case-sensitively. The .gif and .tga files
    // that findWithExtension also accepts end up as {0, 0} here.
    std::unique_ptr<ImageData> image = ext == ".png" ? DecodePng(bytes, b.size())
                                       : ext == ".jpg" ? DecodeJpeg(bytes, b.size())
                                                       : nullptr;
    if (!image)
        return {0, 0};
    return {image->width, image->height};
}

// Characters of one image font: the one-character texts of its "...Chars"
// lists. A descriptor with a UTF-8 mark is read as the font reader reads it,
// each character as its 8-bit code.
std::set<char> fontCharacters(std::string descriptor)
{
    // rfind with position 0 is a starts-with test. The three bytes of the mark are cut off before
    // the conversion.
    if (descriptor.rfind("\xEF\xBB\xBF", 0) == 0)
        descriptor = TextFromUtf8(descriptor.substr(3));
    std::set<char> chars;
    std::size_t pos = 0;
    // Each round handles one Define statement and then jumps to its end, so a "Define " inside
    // quoted text does not start another one.
    while ((pos = descriptor.find("Define ", pos)) != std::string::npos) {
        std::size_t nameEnd = descriptor.find_first_of(" (", pos + 7);
        // the statement ends at the first ';' outside quotes
        std::size_t end = pos;
        // `quote` holds the quote character that is open, or 0 outside quotes. A backslash inside
        // quotes skips the next character, so an escaped quote does not close the text and a
        // quoted ';' does not end the statement.
        for (char quote = 0; end < descriptor.size(); ++end) {
            char c = descriptor[end];
            if (quote != 0 && c == '\\')
                ++end;
            else if (quote != 0 && c == quote)
                quote = 0;
            else if (quote == 0 && (c == '\'' || c == '"'))
                quote = c;
            else if (quote == 0 && c == ';')
                break;
        }
        // 7 is the length of "Define ". In "Define MainChars ('a', 'b');" pos is 0 and nameEnd is
        // 16, so the name is the 9 characters "MainChars".
        std::string name = descriptor.substr(pos + 7, nameEnd - pos - 7);
        // Something must stand before the suffix: a list named just "Chars" is passed over.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, "Chars") == 0) {
            for (std::size_t i = nameEnd; i < end; ++i) {
                char q = descriptor[i];
                if (q != '\'' && q != '"')
                    continue;
                std::size_t j = i + 1;
                char c = descriptor[j];
                // For an escaped character, j moves past the backslash, so the character stored is
                // the one after it.
                if (c == '\\')
                    c = descriptor[++j];
                // Only a literal that closes right after one character counts; longer quoted text
                // adds nothing at this point.
                if (descriptor[j + 1] == q)
                    chars.insert(c);
                // For a one-character literal this is the closing quote, and the loop's ++i then
                // steps past it, so it is not taken for an opening one.
                i = j + 1;
            }
        }
        pos = end;
    }
    return chars;
}

// One declared image or atlas piece. Without cols and rows attributes the whole picture is a
// single cel.
struct ImageDecl {
    std::string group;
    std::string path;  // folder + "/" + name
    int cols = 1;
    int rows = 1;
    bool dynamic = false;
    fs::path file;  // empty when no file was found
    // For a piece, the size of the piece alone, not of the atlas. It stays 0 when the file does
    // not decode or the piece has no frame.
    int width = 0;  // whole image
    int height = 0;
    bool piece = false;  // a piece of the atlas in `file`, its cels side by side from (atlasX, atlasY)
    int atlasX = 0;
    int atlasY = 0;
    // Integer division drops a remainder; everyFileTheCataloguesNameIsPresent checks that there is
    // none.
    int celWidth() const { return cols > 0 ? width / cols : 0; }
    int celHeight() const { return rows > 0 ? height / rows : 0; }
};

struct AudioDecl {
    // The element name: sound, music, voice or ambience. It is also the prefix of the key in
    // `audio`.
    std::string kind;
    std::string group;
    std::string path;
    bool dynamic = false;
    fs::path file;
};

// The order of the extensions is their priority: the first regular file wins. The extension is
// appended as text, so a dot in the name stays. No match gives an empty path.
fs::path findWithExtension(const std::string& path, std::initializer_list<const char*> extensions)
{
    for (const char* ext : extensions) {
        fs::path candidate = kData / (path + ext);
        if (fs::is_regular_file(candidate))
            return candidate;
    }
    return {};
}

struct SetRecord {
    // Zero-based position of the enclosing mode element in sets.xml.
    int mode = 0;
    std::string name;
    int x = 0;
    int y = 0;
    std::vector<std::string> music;
};

// Space left of and above the cells of a board, and the hints for that size. A board picture
// measures offset plus size times cell.
struct GridRecord {
    int offsetX = 0;
    int offsetY = 0;
    int hints = 0;
};

// Reads the catalogues once, before the first test, into static members that all the tests share.
// Whatever a test changes in them stays changed for the tests after it.
class DataSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // assets.xml
        std::vector<std::string> fragments;
        ImageDecl atlas;
        std::string lastPiece;
        std::vector<Element> assets = readXml("assets.xml");
        for (const Element& e : assets) {
            // The first name found anywhere in the enclosing path wins, so an element under both
            // "persistent" and "game" counts as persistent. Outside all three the group is empty.
            std::string group = e.section.find("intro") != std::string::npos        ? "intro"
                                : e.section.find("persistent") != std::string::npos ? "persistent"
                                : e.section.find("game") != std::string::npos       ? "game"
                                                                                    : "";
            if (e.name == "game" && !e.attr("files").empty())
                gameFiles = e.number("files");
            // A fragment affects only the elements after it, so the dynamic entries must come
            // before the assets they cover.
            if (e.name == "dynamic")
                fragments.push_back(e.attr("path"));
            std::string full = e.attr("path") + "/" + e.attr("name");
            // Dynamic means in the game group with a path that contains one of the fragments. The
            // match is a plain substring: the fragment "sets/" would cover "images/sets/x". An
            // empty fragment would match every path.
            bool dynamic = group == "game" && std::any_of(fragments.begin(), fragments.end(), [&](const std::string& f) {
                               return full.find(f) != std::string::npos;
                           });
            if (e.name == "image") {
                ImageDecl d;
                d.group = group;
                d.path = full;
                // Tested first because number() would turn an absent attribute into 0 columns.
                d.cols = e.attr("cols").empty() ? 1 : e.number("cols");
                d.rows = e.attr("rows").empty() ? 1 : e.number("rows");
                d.dynamic = dynamic;
                d.file = findWithExtension(full, {".png", ".jpg", ".gif", ".tga"});
                if (!d.file.empty())
                    std::tie(d.width, d.height) = imageSize(d.file);
                // A later declaration of the same name replaces the earlier one.
                images[e.attr("name")] = d;
                declarationOrder.push_back(e.attr("name"));
                // Kept for the pieces that may follow. Clearing lastPiece stops frames after this
                // image from being applied to a piece of the atlas before it.
                atlas = d;
                lastPiece.clear();
            } else if (e.name == "piece") {
                // A piece of the atlas above: its cels are the frames that follow.
                ImageDecl d = atlas;
                // The copy brings along the group, path, file and dynamic flag of the atlas; only
                // the cel layout and the area are the piece's own.
                d.cols = e.attr("cols").empty() ? 1 : e.number("cols");
                d.rows = e.attr("rows").empty() ? 1 : e.number("rows");
                d.piece = true;
                // Zero width marks a piece whose first frame has not been seen, and the frame
                // branch tests for it. Keeping the atlas size here would make that branch skip all
                // frames.
                d.width = d.height = 0;
                lastPiece = e.attr("name");
                images[lastPiece] = d;
                declarationOrder.push_back(lastPiece);
            } else if (e.name == "frame" && !lastPiece.empty() && images[lastPiece].width == 0) {
                ImageDecl& d = images[lastPiece];
                // Only the first frame of a piece gets here, so it must be the top left cel. The
                // area follows from it: a frame 64 wide in a piece of 3 columns gives a width of
                // 192.
                d.atlasX = e.number("source-x");
                d.atlasY = e.number("source-y");
                d.width = e.number("width") * d.cols;
                d.height = e.number("height") * d.rows;
            } else if (e.name == "sound" || e.name == "music" || e.name == "voice" || e.name == "ambience") {
                AudioDecl d;
                d.kind = e.name;
                d.group = group;
                d.path = full;
                d.dynamic = dynamic;
                // music: Ogg or MP3 streams, or tracker modules (.mod)
                d.file = e.name == "sound" ? findWithExtension(full, {".wav", ".ogg", ".au"})
                                           : findWithExtension(full, {".ogg", ".mp3", ".mod"});
                // The kind in the key keeps a sound and a music track of the same name apart.
                audio[e.name + ":" + e.attr("name")] = d;
            } else if (e.name == "alias") {
                // Image and sound aliases share one map. The value is the target's name, from the
                // image attribute if it is set, else from the sound attribute.
                aliases[e.attr("name")] = e.attr("image").empty() ? e.attr("sound") : e.attr("image");
            }
        }

        for (const Element& e : readXml("fonts.xml")) {
            if (e.name == "font")
                fonts[e.attr("name")] = e;
            // Aliases sit beside the real fonts, so a lookup by name finds both. Tests that open a
            // descriptor must skip entries whose element name is not "font".
            if (e.name == "alias")
                fonts[e.attr("name")] = e;
        }

        // Starts at -1 so that the first mode element becomes 0, the mode whose sets get map
        // buttons in requiredImages.
        int mode = -1;
        for (const Element& e : readXml("sets.xml")) {
            if (e.name == "mode")
                ++mode;
            if (e.name == "set") {
                SetRecord s;
                s.mode = mode;
                s.name = e.attr("name");
                s.x = e.number("x");
                s.y = e.number("y");
                sets.push_back(s);
            }
            // A music element belongs to the set opened last; one before the first set is ignored.
            if (e.name == "music" && !sets.empty())
                sets.back().music.push_back(e.attr("name"));
        }

        mode = -1;
        for (const Element& e : readXml("puzzles.xml")) {
            if (e.name == "mode")
                ++mode;
            if (e.name == "set")
                puzzleSets.insert(e.attr("name"));
            if (e.name == "grid") {
                // A puzzle's size is its number of whitespace-separated rows: 15 rows of text give
                // size 15. Repeated sizes collapse in the set, and a grid without text adds none.
                std::istringstream rows(e.text);
                std::string row;
                int n = 0;
                while (rows >> row)
                    ++n;
                if (n > 0)
                    sizes.insert(n);
            }
        }

        for (const Element& e : readXml("game.xml")) {
            if (e.name == "grid")
                grids[e.number("size")] = {e.number("offset-x"), e.number("offset-y"), e.number("hints")};
        }
        // Attributes of all elements go into one flat table, so a name used twice keeps its later
        // value. Text that is not a number becomes 0.
        for (const Element& e : readXml("constants.xml")) {
            for (const auto& [key, value] : e.attributes)
                constants[key] = std::atof(value.c_str());
        }
        for (const Element& e : readXml("config.xml")) {
            if (e.name == "cursor")
                cursors.push_back(e.attr("name"));
        }
    }

    // Looks for a declared image first, then follows one alias step; an alias of an alias is not
    // resolved. The pointer leads into `images`, so it is good only while that entry stays.
    // Unknown names give null.
    static const ImageDecl* image(const std::string& name)
    {
        auto it = images.find(name);
        if (it != images.end())
            return &it->second;
        auto alias = aliases.find(name);
        if (alias != aliases.end()) {
            it = images.find(alias->second);
            if (it != images.end())
                return &it->second;
        }
        return nullptr;
    }

    // The pixels of a declared image: its file, or its part of the atlas.
    static std::unique_ptr<ImageData> picture(const ImageDecl& d)
    {
        // Only the PNG decoder is used here, so callers must name PNG images. A missing or
        // undecodable file gives null.
        if (d.file.empty())
            return nullptr;
        const std::string b = readFile(d.file);
        std::unique_ptr<ImageData> file = DecodePng(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
        if (!file || !d.piece)
            return file;
        // The copy below indexes the atlas directly, so a piece reaching past its right or bottom
        // edge has to be refused first.
        if (d.atlasX + d.width > file->width || d.atlasY + d.height > file->height)
            return nullptr;
        auto part = std::make_unique<ImageData>();
        part->width = d.width;
        part->height = d.height;
        part->pixels.resize(static_cast<std::size_t>(d.width) * d.height);
        // Copies row by row, with the atlas width as the source stride. In an atlas 256 wide, a
        // piece at (10, 20) takes its first pixel from index 20 * 256 + 10 = 5130.
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                part->pixels[static_cast<std::size_t>(y) * d.width + x] =
                    file->pixels[static_cast<std::size_t>(d.atlasY + y) * file->width + d.atlasX + x];
        return part;
    }

    // The declaration of a name the test needs; a failure and an empty record
    // when it is missing.
    static const ImageDecl& need(const std::string& name)
    {
        // Static, so the reference returned for a missing name outlives the call. The failure is
        // not fatal: the caller goes on with 1 x 1 cels and zero sizes, and dividing by cols or
        // rows still works.
        static const ImageDecl missing;
        const ImageDecl* d = image(name);
        if (d == nullptr) {
            ADD_FAILURE() << "image " << name << " is not declared";
            return missing;
        }
        return *d;
    }

    // The names of data-names.md, with N and S filled in for the shipped sets.
    static std::vector<std::string> requiredImages()
    {
        std::vector<std::string> names = {
            "createdby", "B", "R", "I", "M", "K", "R_Tilt", "M_Tilt", "Ball", "Trail", "BrimkoTM",
            "TitleBackground", "GameLogo", "Loadingbar_base", "Loadingbar_Top", "play_game_btn",
            "custom_pointer", "custom_hand", "custom_dragging", "custom_text", "GridNumbers", "ArtTiles",
            "notepad", "hintLarge", "chanceLarge", "chanceSmall", "bg_worldselect", "bg_puzzleselect",
            "ui_Preview", "ui_Puzzle_Complete", "ui_Puzzle_Current", "ui_Puzzle_Incomplete", "ui_Puzzle_Over",
            "ui_Puzzle_Current_Over", "menubutton", "Dialog", "IconMusicVolume", "IconSoundVolume", "Slider",
            "Slider_Thumb", "Checkbox", "Checkbox_hover", "Checkbox_checked", "Checkbox_Checked_hover",
            "EnterName", "profile_btn", "profile_ok_btn", "enter_name_btn", "mark_tool_btn", "tile_tool_btn",
            "options_title", "button_menu", "button_desk", "button_museum", "button_close", "button_delete",
            "button_play", "button_ok"};
        for (int n : sizes) {
            // Size 15 asks for Grid15, G15TileHighlight, G15MarkHighlight, G15CursorHighlight and
            // SmallGrid15.
            for (const char* pattern : {"Grid%d", "G%dTileHighlight", "G%dMarkHighlight", "G%dCursorHighlight",
                                        "SmallGrid%d"}) {
                char buf[64];
                std::snprintf(buf, sizeof buf, pattern, n);
                names.push_back(buf);
            }
        }
        for (const SetRecord& s : sets) {
            names.push_back(s.name + "_select");
            // A map button is required only for a first-mode set with a position. (0, 0), which is
            // also what absent x and y read as, counts as having none.
            if (s.mode == 0 && (s.x != 0 || s.y != 0))
                names.push_back("map_" + s.name + "_btn");
        }
        for (const std::string& s : puzzleSets)
            names.push_back(s + "_select");
        return names;
    }

    // Fixed names plus one reveal sound per shipped size, such as reveal15.
    static std::vector<std::string> requiredSounds()
    {
        std::vector<std::string> names = {"whoosh", "bounce", "land", "Glow", "Bell", "Highlight", "Button"};
        for (int n : sizes)
            names.push_back("reveal" + std::to_string(n));
        return names;
    }

    // Images and atlas pieces by name. Aliases are kept apart, so loops over this map see each
    // declaration once.
    static inline std::map<std::string, ImageDecl> images;
    static inline std::vector<std::string> declarationOrder;
    // Keyed by kind and name, as in "sound:Bell".
    static inline std::map<std::string, AudioDecl> audio;
    static inline std::map<std::string, std::string> aliases;
    static inline std::map<std::string, Element> fonts;
    static inline std::vector<SetRecord> sets;
    static inline std::set<std::string> puzzleSets;
    // Row counts found in puzzles.xml, in ascending order, so the last one is the largest board.
    static inline std::set<int> sizes;
    // Keyed by board size.
    static inline std::map<int, GridRecord> grids;
    static inline std::map<std::string, double> constants;
    static inline std::vector<std::string> cursors;
    // -1 until a game element with a files attribute is read, so a missing value cannot pass for a
    // count of 0.
    static inline int gameFiles = -1;
};

TEST_F(DataSet, catalogueIsReadAndCoversTheShippedSizesAndSets)
{
    // guards against a fixture that silently read nothing
    EXPECT_GT(images.size(), 50u);
    EXPECT_FALSE(sizes.empty());
    EXPECT_FALSE(sets.empty());
    for (int n : sizes)
        EXPECT_TRUE(grids.count(n)) << "no game.xml grid for size " << n;
}

TEST_F(DataSet, everyFileTheCataloguesNameIsPresent)
{
    for (const auto& [name, d] : images) {
        EXPECT_FALSE(d.file.empty()) << "image " << name << " (" << d.path << ") has no file";
        // The size checks run only for a file that was found, so a missing one is reported once.
        if (!d.file.empty()) {
            EXPECT_GT(d.width, 0) << "image " << name << " does not decode";
            EXPECT_EQ(d.width % d.cols, 0) << "image " << name << ": cels of whole pixels";
            EXPECT_EQ(d.height % d.rows, 0) << "image " << name << ": cels of whole pixels";
        }
    }
    for (const auto& [name, d] : audio)
        EXPECT_FALSE(d.file.empty()) << d.kind << " " << name << " (" << d.path << ") has no file";

    for (const auto& [name, e] : fonts) {
        // Aliases and fonts without a path have no descriptor to open.
        if (e.name != "font" || e.attr("path").empty())
            continue;
        fs::path descriptor = kData / "fonts" / e.attr("path");
        // Fatal, because the rest of the loop works on the descriptor's text.
        ASSERT_TRUE(fs::is_regular_file(descriptor)) << "font " << name << ": " << descriptor;
        // every glyph sheet a descriptor names lies beside it
        std::string text = readFile(descriptor);
        std::size_t pos = 0;
        int sheets = 0;
        while ((pos = text.find("LayerSetImage ", pos)) != std::string::npos) {
            // The first quote after the keyword opens the file name and the next one of the same
            // kind closes it. The name is taken relative to the descriptor's folder.
            std::size_t open = text.find_first_of("'\"", pos);
            std::size_t close = text.find(text[open], open + 1);
            std::string file = text.substr(open + 1, close - open - 1);
            EXPECT_GT(imageSize(descriptor.parent_path() / file).first, 0) << name << ": " << file;
            ++sheets;
            pos = close;
        }
        EXPECT_GT(sheets, 0) << "font " << name << " names no glyph sheet";
    }
}

TEST_F(DataSet, everyNameTheCodeLooksUpIsDeclared)
{
    for (const std::string& name : requiredImages())
        EXPECT_NE(image(name), nullptr) << "image " << name;
    // The code may look up a sound by its own name or by an alias.
    for (const std::string& name : requiredSounds())
        EXPECT_TRUE(audio.count("sound:" + name) || aliases.count(name)) << "sound " << name;
    for (const SetRecord& s : sets) {
        for (const std::string& track : s.music) {
            // Tracks are looked up directly in `audio`, so an alias does not count for music.
            auto it = audio.find("music:" + track);
            ASSERT_NE(it, audio.end()) << "music " << track << " of set " << s.name;
            EXPECT_FALSE(it->second.dynamic) << "music " << track << " must not be dynamic";
        }
    }
    for (const char* font : {"hud_text", "hud_text2", "hud_title", "hud_title2", "tiny", "tiny3", "menu",
                             "menu_title", "popup_title", "large", "text"})
        EXPECT_TRUE(fonts.count(font)) << "font " << font;
    for (const std::string& cursor : cursors) {
        const ImageDecl* d = image(cursor);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(d, nullptr) << "cursor " << cursor;
        EXPECT_EQ(d->group, "persistent") << cursor;
    }
}

TEST_F(DataSet, imageFontsHaveEveryCharacterOfTheTexts)
{
    // Characters are 8-bit codes, the same form fontCharacters returns, so the two sets compare
    // directly.
    std::set<char> used;
    for (const Element& e : readXml("localization.xml")) {
        std::string all = e.text;
        // Attribute values are added without regard to their name, since text may stand in them as
        // well as between the tags.
        for (const auto& [key, value] : e.attributes)
            all += value;
        // Line breaks and tabs are left out, so fonts need no glyph for them.
        for (char c : all)
            if (c != '\n' && c != '\r' && c != '\t')
                used.insert(c);
    }
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c)
        if (IsTextLetter(static_cast<char>(c)))
            used.insert(static_cast<char>(c));  // player names: any letter and space
    for (char c : std::string("0123456789: "))
        used.insert(c);  // times
    for (const auto& [name, e] : fonts) {
        if (e.name != "font" || e.attr("path").empty())
            continue;
        // One set per font. Each missing character is then reported on its own, as a number from 0
        // to 255, because the glyph itself may not print.
        std::set<char> chars = fontCharacters(readFile(kData / "fonts" / e.attr("path")));
        for (char c : used)
            EXPECT_TRUE(chars.count(c)) << "font " << name << " has no glyph for character "
                                        << static_cast<int>(static_cast<unsigned char>(c));
    }
}

// Relative luminance of an sRGB colour, for contrast ratios.
double luminance(std::uint32_t argb)
{
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; ++k) {
        // The shift is 16, 8 and 0 for red, green and blue; the alpha byte is ignored.
        const double v = ((argb >> (16 - 8 * k)) & 0xFF) / 255.0;
        // Channels are made linear before weighting. The weights add up to 1, so white gives 1.0
        // and black 0.
        sum += weights[k] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
}

TEST_F(DataSet, whiteCaptionsReadOnEveryCaptionPlate)
{
    // The caption font is white; under the caption (the middle of each cel)
    // even the lightest opaque pixel of the normal, mouse-over and pressed
    // cels must keep a contrast of 4.5 : 1.
    for (const char* name : {"options_title", "button_menu", "button_desk", "button_museum", "button_close",
                             "button_play", "button_ok", "button_yes", "button_no", "button_cancel",
                             "button_quit", "button_delete", "main_play_btn", "main_menu_btn", "main_link_btn",
                             "page_next_btn", "page_back_btn", "profile_ok_btn", "enter_name_btn"}) {
        std::unique_ptr<ImageData> image = picture(need(name));
        ASSERT_NE(image, nullptr) << name;
        // The sheet is taken as four cels in one row, whatever its declared columns. The loop
        // below covers the first three.
        const int celWidth = image->width / 4;
        for (int cel = 0; cel < 3; ++cel) {
            double lightest = 0;
            // The caption area is the middle half of the rows and the middle three fifths of the
            // columns. With a sheet of 800 x 40, cels are 200 wide and cel 1 is sampled at rows 10
            // to 29 and columns 240 to 359.
            for (int y = image->height / 4; y < image->height * 3 / 4; ++y)
                for (int x = cel * celWidth + celWidth / 5; x < (cel + 1) * celWidth - celWidth / 5; ++x) {
                    const std::uint32_t p = image->pixels[static_cast<std::size_t>(y) * image->width + x];
                    // Partly transparent pixels are skipped, since their final colour depends on
                    // what lies behind them.
                    if ((p >> 24) == 0xFF)
                        lightest = std::max(lightest, luminance(p));
                }
            // Contrast ratio with white as the lighter colour. 4.5 allows a luminance of up to
            // 1.05 / 4.5 - 0.05, about 0.183.
            EXPECT_GE((1.0 + 0.05) / (lightest + 0.05), 4.5) << name << " cel " << cel;
        }
    }
}

TEST_F(DataSet, groupsFollowTheStartUpOrder)
{
    for (const char* name : {"createdby", "B", "R", "I", "M", "K", "R_Tilt", "M_Tilt", "Ball", "Trail", "BrimkoTM",
                             "Loadingbar_base", "Loadingbar_Top", "play_game_btn"})
        EXPECT_EQ(need(name).group, "intro") << name;
    // The logo stays for the main menu, which comes after the intro group is released.
    for (const char* name : {"TitleBackground", "GameLogo", "custom_pointer", "custom_hand", "custom_dragging", "custom_text"})
        EXPECT_EQ(need(name).group, "persistent") << name;
    for (const char* name : {"whoosh", "bounce", "land"})
        EXPECT_EQ(audio["sound:" + std::string(name)].group, "intro") << name;
    EXPECT_FALSE(need("ArtTiles").dynamic);

    // set pictures load with their set; map buttons are always there
    for (const SetRecord& s : sets) {
        const ImageDecl* picture = image(s.name + "_select");
        // Fatal, because the checks below dereference the pointer.
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->dynamic) << s.name;
        EXPECT_NE(picture->path.find(s.name), std::string::npos);
        // Only sets with a map position need a button, so a missing one is no failure here;
        // requiredImages covers those that must exist.
        if (const ImageDecl* button = image("map_" + s.name + "_btn")) {
            EXPECT_FALSE(button->dynamic) << s.name;
        }
        // no other set's dynamic assets are collected for this set
        for (const auto& [name, d] : images) {
            if (d.dynamic && d.path.find(s.name) != std::string::npos) {
                EXPECT_NE(name.find(s.name), std::string::npos) << name << " would load with set " << s.name;
            }
        }
    }

    int counted = 0;
    // The condition adds 1 or 0. Pieces are left out because their atlas is already counted as an
    // image; aliases are in neither map and add nothing.
    for (const auto& [name, d] : images)
        counted += d.group == "game" && !d.dynamic && !d.piece;  // an atlas is one file
    for (const auto& [name, d] : audio)
        counted += d.group == "game" && !d.dynamic;
    EXPECT_EQ(gameFiles, counted) << "the loading bar counts the game group's files";
}

TEST_F(DataSet, cellSheetsHaveTheColumnsTheCodeNeeds)
{
    EXPECT_GE(need("Ball").cols, 3);
    EXPECT_GE(need("profile_btn").cols * need("profile_btn").rows, 3);
    EXPECT_GE(need("chanceLarge").cols * need("chanceLarge").rows, 2);
    EXPECT_GE(need("chanceSmall").cols * need("chanceSmall").rows, 2);
    const ImageDecl* numbers = &need("GridNumbers");
    EXPECT_EQ(numbers->cols, 25);
    // The last element of the ordered set is the largest size: above 15 the sheet needs 8 rows,
    // otherwise 4.
    EXPECT_EQ(numbers->rows, *sizes.rbegin() > 15 ? 8 : 4);

    // one charge step per cel: cels - 1 >= the most hints any size needs
    const ImageDecl* hint = &need("hintLarge");
    int mostHints = 0;
    for (const auto& [n, g] : grids)
        mostHints = std::max(mostHints, g.hints);
    // The empty state takes one cel, so 5 hints need at least 6 cels.
    EXPECT_GE(hint->cols * hint->rows - 1, mostHints);
    // The hint cels share 220 pixels: with max_hints at 5 each may be 44 wide. The lower bound of
    // 1 avoids dividing by zero when the constant is absent.
    EXPECT_LE(hint->celWidth(), 220 / std::max(1, static_cast<int>(constants["max_hints"])));

    // ArtTiles holds every picture value the puzzles may use
    const ImageDecl* art = &need("ArtTiles");
    EXPECT_EQ(art->celWidth(), art->celHeight());
    // Tiles times shades may not pass 676; 13 x 13 tiles in 4 shades reach it exactly.
    EXPECT_LE(art->cols * art->rows * static_cast<int>(constants["shades"]), 676);
    EXPECT_EQ(art->width % art->cols, 0);
    EXPECT_EQ(art->height % art->rows, 0);

    for (const char* name : {"TitleBackground", "bg_worldselect", "bg_puzzleselect"}) {
        EXPECT_EQ(need(name).width, 1024) << name;
        EXPECT_EQ(need(name).height, 768) << name;
    }
    // Both layers of the loading bar must have the same size.
    EXPECT_EQ(need("Loadingbar_base").width, need("Loadingbar_Top").width);
    EXPECT_EQ(need("Loadingbar_base").height, need("Loadingbar_Top").height);
    // the trail's second part starts at column 408
    EXPECT_GT(need("Trail").width, 408);
}

TEST_F(DataSet, boardsFitTheScreenAndTheirClueNumbers)
{
    const int notepad = need("notepad").width;
    const ImageDecl* numbers = &need("GridNumbers");
    const int maxCount = std::max(1, static_cast<int>(constants["max_number_count"]));
    for (int n : sizes) {
        SCOPED_TRACE("size " + std::to_string(n));
        const GridRecord& g = grids[n];
        const ImageDecl* tile = &need("G" + std::to_string(n) + "TileHighlight");
        // The tile highlight sets the cell size for this board; the other highlights and the board
        // picture are measured against it.
        const int t = tile->celWidth();
        EXPECT_EQ(tile->celHeight(), t);
        for (const char* kind : {"MarkHighlight", "CursorHighlight"}) {
            const ImageDecl* other = &need("G" + std::to_string(n) + kind);
            EXPECT_EQ(other->celWidth(), t);
            EXPECT_EQ(other->celHeight(), t);
        }
        const ImageDecl* board = &need("Grid" + std::to_string(n));
        // With 15 cells of 30 pixels and an offset of 150, the board must be exactly 600 wide.
        EXPECT_EQ(board->width, g.offsetX + n * t);
        EXPECT_EQ(board->height, g.offsetY + n * t);

        const int side = n * t;
        // The board and its offset are centred on the 768 high screen, and the same margin is used
        // on the left. With side 450 and both offsets 150 the margin is 84 and the right edge 684,
        // which leaves the notepad at most 340 of the 1024 pixels.
        const int margin = (768 - side - g.offsetY) / 2;
        EXPECT_LE(side + g.offsetY, 768);
        EXPECT_LE(margin + g.offsetX + side, 1024 - notepad);

        // The most separate runs a line can hold, since runs need a gap between them: 8 for 15
        // cells. max_number_count caps it.
        const int k = std::min(maxCount, (n + 1) / 2);
        // A number must fit one cell, and k of them must fit side by side in the offset: 150 / 8
        // allows 18 pixels.
        EXPECT_LE(numbers->celWidth(), std::min(t, g.offsetX / k));
        EXPECT_LE(numbers->celHeight(), std::min(t, g.offsetY / k));

        const ImageDecl* small = &need("SmallGrid" + std::to_string(n));
        // 6 pixels of the width are not cells. For 15 cells a width of 96 leaves 90, or 6 pixels
        // each.
        EXPECT_EQ((small->celWidth() - 6) % n, 0) << "small board cells are whole pixels";
        // Needed as well, because a width of exactly 6 leaves no cells and would still pass the
        // remainder check.
        EXPECT_GT(small->celWidth() - 6, 0);
    }
    // the hint meter (240 x 120) and mistake meter (240 x 200) lie on the notepad
    const ImageDecl* pad = &need("notepad");
    EXPECT_LE(constants["hint_meter_x"] + 240, pad->width);
    EXPECT_LE(constants["hint_meter_y"] + 120, pad->height);
    EXPECT_LE(constants["mistake_meter_x"] + 240, pad->width);
    EXPECT_LE(constants["mistake_meter_y"] + 200, pad->height);
    EXPECT_GE(need("ui_Puzzle_Complete").celWidth(), 46);
    EXPECT_GE(need("ui_Puzzle_Complete").celHeight(), 46);
}

}  // namespace
