// The commands of the font descriptor language.
#include "render/ImageFont.h"

#include "render/Image.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace tilvora {

namespace {

std::string upper(std::string text)
{
    // std::toupper is defined for values of unsigned char, so bytes of 128 and above, negative
    // where char is signed, are cast first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// %g keeps six significant digits and drops trailing zeros: 12.50 becomes "12.5", and 1234567
// becomes "1.23457e+06". evalNumbers and ParseNumber read such texts back later.
std::string formatNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const std::string kBadType = "Invalid Parameter Type";
const std::string kBadCount = "Invalid Number of Parameters";
const std::string kMismatch = "List Size Mismatch";

// The lock guards both the cache and the custom loader. The map owns the cached surfaces, while
// layers hold plain pointers into it.
struct DefaultLoader {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<ImageSurface>> images;
    FontImageLoader custom;
};

// The state is built on the first call, so it does not depend on the order in which static objects
// of other source files are initialized.
DefaultLoader& loaderState()
{
    static DefaultLoader state;
    return state;
}

// Returns an image the caller does not own, or null when loading fails. A custom loader replaces
// the cache entirely: its results are not stored here.
Image* loadLayerImage(const std::string& path, int flags)
{
    FontImageLoader custom;
    {
        // The loader is copied under the lock and called after the lock is released. std::mutex is
        // not recursive, so a loader that called SetFontImageLoader or ReleaseFontImages with the
        // lock held would deadlock.
        std::lock_guard guard(loaderState().lock);
        custom = loaderState().custom;
    }
    if (custom)
        return custom(path, flags);
    // The lock stays held through the load, so two threads asking for the same key cannot both
    // create the image.
    std::lock_guard guard(loaderState().lock);
    // The flags are part of the key, so one path loaded with different flags gives separate
    // surfaces, for instance "a.png|0" beside "a.png|1".
    const std::string key = path + "|" + std::to_string(flags);
    auto found = loaderState().images.find(key);
    if (found != loaderState().images.end())
        return found->second.get();
    auto image = CreateImageFromFile(path, path, true, 1, 1, flags, {});
    // A failure is not cached, so the next request for the same key tries the file again.
    if (!image)
        return nullptr;
    // The pointer is taken before the move empties the unique_ptr. The surface itself stays where
    // it is, so the pointer holds until ReleaseFontImages clears the map.
    Image* result = image.get();
    loaderState().images[key] = std::move(image);
    return result;
}

}  // namespace

// An empty loader brings back the built-in cache. Layers that already have an image keep it,
// because the loader is consulted while LAYERSETIMAGE runs.
void SetFontImageLoader(FontImageLoader loader)
{
    std::lock_guard guard(loaderState().lock);
    loaderState().custom = std::move(loader);
}

// Destroys the cached surfaces. Layers keep plain pointers to them, so fonts that took images from
// the cache must not use those images after this call. Images from a custom loader are not
// touched.
void ReleaseFontImages()
{
    std::lock_guard guard(loaderState().lock);
    loaderState().images.clear();
}

FontData::FontData()
{
    // Each character starts out mapped to itself, so SETCHARMAP needs to name just the characters
    // that differ.
    for (int i = 0; i < 256; ++i)
        charMap[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
}

FontData::~FontData() = default;

bool FontData::Load(const std::string& path)
{
    // The directory must be set before the descriptor runs, because LAYERSETIMAGE puts it in front
    // of file names. "fonts/big/a.txt" gives "fonts/big/", with the slash kept; a path without a
    // slash gives an empty prefix.
    const std::size_t slash = path.find_last_of("/\\");
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    loaded = LoadDescriptor(path);
    return loaded;
}

bool FontData::LoadFromBuffer(std::string bytes, const std::string& name)
{
    // The name of the buffer plays the part of the path here: image files are looked for beside
    // it, although the descriptor text comes from memory.
    const std::size_t slash = name.find_last_of("/\\");
    directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    loaded = LoadDescriptorBuffer(std::move(bytes), name);
    return loaded;
}

// Layer names are taken as written (not looked up among the definitions).
bool FontData::layerName(const DataElement& element, std::string& name, std::string& error)
{
    if (element.isList) {
        error = kBadType;
        return false;
    }
    const auto& single = static_cast<const SingleDataElement&>(element);
    // Quotes are removed, so Main and its quoted form name the same layer.
    name = single.kind == SingleDataElement::Kind::Quoted ? Unquote(single.value) : single.value;
    return true;
}

// The lookup ignores case, since CREATELAYER stores upper-cased names. The returned pointer is
// owned by the layers vector; on null, error has been set.
FontLayer* FontData::findLayer(const DataElement& element, std::string& error)
{
    std::string name;
    if (!layerName(element, name, error))
        return nullptr;
    auto found = layersByName.find(upper(name));
    if (found == layersByName.end()) {
        error = "Undefined Layer";
        return nullptr;
    }
    return found->second;
}

// Names inside the list are replaced by their definitions first, then each item must read as a
// number; a nested list is refused. After a failure numbers may hold the items read so far, so use
// it just when this returns true.
bool FontData::evalNumbers(const DataElement& element, std::vector<double>& numbers, std::string& error) const
{
    std::unique_ptr<ListDataElement> list;
    if (!EvalList(element, list, error))
        return false;
    numbers.clear();
    for (const auto& item : list->elements) {
        double value = 0;
        if (item->isList || !ParseNumber(static_cast<const SingleDataElement&>(*item).value, value)) {
            error = kBadType;
            return false;
        }
        numbers.push_back(value);
    }
    return true;
}

// One-character texts; an element of another kind is -1 (reported after
// the command has done the others).
bool FontData::evalChars(const DataElement& element, std::vector<int>& chars, std::string& error) const
{
    std::unique_ptr<ListDataElement> list;
    if (!EvalList(element, list, error))
        return false;
    chars.clear();
    for (const auto& item : list->elements) {
        // isList is tested before the cast, which is valid for single values alone. The -1
        // placeholder keeps later items at their own index, so the two lists of SETCHARMAP still
        // pair up. The unsigned cast in the other branch keeps bytes 128 to 255 from turning
        // negative and being mistaken for it.
        const auto* single = item->isList ? nullptr : static_cast<const SingleDataElement*>(item.get());
        if (!single || single->value.size() != 1)
            chars.push_back(-1);
        else
            chars.push_back(static_cast<unsigned char>(single->value[0]));
    }
    return true;
}

// Finds the command by its upper-cased name and runs it. params must hold at least the name, as a
// single value. Most commands check everything before changing anything, but those that take lists
// of items apply the good ones and then return false for the bad ones.
bool FontData::HandleCommand(const ListDataElement& params, std::string& error)
{
    const std::string command = upper(static_cast<const SingleDataElement&>(*params.elements[0]).value);
    const std::size_t count = params.elements.size() - 1;
    // Skips the command name, so param(0) is the first argument. There is no range check: the
    // count must be tested before it is used.
    auto param = [&](std::size_t i) -> const DataElement& { return *params.elements[i + 1]; };
    auto expect = [&](std::size_t n) {
        if (count != n)
            error = kBadCount;
        return count == n;
    };
    // A layer and one number.
    auto layerNumber = [&](auto apply) {
        // The value is applied after all checks pass, so a failed statement leaves the layer as it
        // was. EvalNumber takes a number written in the statement, not a defined name.
        if (!expect(2))
            return false;
        FontLayer* layer = findLayer(param(0), error);
        if (!layer)
            return false;
        double value = 0;
        if (!EvalNumber(param(1), value)) {
            error = kBadType;
            return false;
        }
        apply(*layer, value);
        return true;
    };

    if (command == "DEFINE") {
        // Refuses a quoted text or a number as the name to define. A wrong count or a list in
        // place of the name goes on to the base handler.
        if (count == 2 && !param(0).isList) {
            const auto& name = static_cast<const SingleDataElement&>(param(0));
            if (name.kind != SingleDataElement::Kind::Name) {
                error = kBadType;
                return false;
            }
        }
        return DescParser::HandleCommand(params, error);
    }
    if (command == "CREATEHORZSPANRECTLIST") {
        if (!expect(3))
            return false;
        if (param(0).isList || static_cast<const SingleDataElement&>(param(0)).kind != SingleDataElement::Kind::Name) {
            error = kBadType;
            return false;
        }
        std::vector<double> rect, widths;
        if (!evalNumbers(param(1), rect, error) || !evalNumbers(param(2), widths, error))
            return false;
        if (rect.size() != 4) {
            error = kBadType;
            return false;
        }
        // Cuts a row into rectangles side by side. With (0, 5, 99, 12) and widths (4, 6) the list
        // is ((0, 5, 4, 12), (4, 5, 6, 12)). The third number must be present but is not used, as
        // each width comes from the second list.
        auto list = std::make_unique<ListDataElement>();
        double x = rect[0];
        for (double width : widths) {
            auto one = std::make_unique<ListDataElement>();
            for (double value : {x, rect[1], width, rect[3]})
                one->elements.push_back(
                    std::make_unique<SingleDataElement>(formatNumber(value), SingleDataElement::Kind::Text));
            list->elements.push_back(std::move(one));
            x += width;
        }
        // Stored last, once everything has been read, and replaces an earlier definition of the
        // same name. No widths gives an empty list.
        defines[upper(static_cast<const SingleDataElement&>(param(0)).value)] = std::move(list);
        return true;
    }
    if (command == "SETDEFAULTPOINTSIZE") {
        if (!expect(1))
            return false;
        double size = 0;
        if (!EvalNumber(param(0), size)) {
            error = kBadType;
            return false;
        }
        defaultPointSize = static_cast<float>(size);
        return true;
    }
    if (command == "SETCHARMAP") {
        if (!expect(2))
            return false;
        std::vector<int> from, to;
        if (!evalChars(param(0), from, error) || !evalChars(param(1), to, error))
            return false;
        if (from.size() != to.size()) {
            error = kMismatch;
            return false;
        }
        // Good pairs are stored even when others are bad; the statement fails at the end. If a
        // character appears twice in the first list, its last good pair wins.
        bool bad = false;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (from[i] < 0 || to[i] < 0) {
                bad = true;
                continue;
            }
            charMap[static_cast<std::size_t>(from[i])] = static_cast<unsigned char>(to[i]);
        }
        if (bad)
            error = kBadType;
        return !bad;
    }
    if (command == "CREATELAYER" || command == "CREATELAYERFROM") {
        const bool copy = command == "CREATELAYERFROM";
        if (!expect(copy ? 2 : 1))
            return false;
        std::string name;
        if (!layerName(param(0), name, error))
            return false;
        name = upper(name);
        // The source is looked up before the new name is tested, so an undefined source is
        // reported first.
        const FontLayer* source = nullptr;
        if (copy && !(source = findLayer(param(1), error)))
            return false;
        if (layersByName.count(name)) {
            error = "Layer Already Exists";
            return false;
        }
        // The copy takes over the source's tags, metrics, characters and image pointer. Owner and
        // name are copied too, which is why both are set again below.
        auto layer = source ? std::make_unique<FontLayer>(*source) : std::make_unique<FontLayer>();
        layer->owner = this;
        layer->name = name;
        // The map holds a plain pointer and the vector owns the layer. Moving the unique_ptr does
        // not move the layer, so the pointer survives growth of the vector.
        layersByName[name] = layer.get();
        layers.push_back(std::move(layer));
        return true;
    }
    if (command == "LAYERREQUIRETAGS" || command == "LAYEREXCLUDETAGS") {
        if (!expect(2))
            return false;
        FontLayer* layer = findLayer(param(0), error);
        if (!layer)
            return false;
        std::unique_ptr<ListDataElement> list;
        if (!EvalList(param(1), list, error))
            return false;
        // Tags are appended, so repeated statements add up and a layer made by CREATELAYERFROM
        // begins with those of its source. They are stored in upper case.
        auto& target = command == "LAYERREQUIRETAGS" ? layer->requiredTags : layer->excludedTags;
        bool bad = false;
        for (const auto& item : list->elements) {
            if (item->isList) {
                bad = true;
                continue;
            }
            target.push_back(upper(static_cast<const SingleDataElement&>(*item).value));
        }
        if (bad)
            error = kBadType;
        return !bad;
    }
    if (command == "LAYERPOINTRANGE") {
        if (!expect(3))
            return false;
        FontLayer* layer = findLayer(param(0), error);
        if (!layer)
            return false;
        // Both numbers are read before either is stored, so a bad second number leaves the old
        // range in place.
        double low = 0, high = 0;
        if (!EvalNumber(param(1), low) || !EvalNumber(param(2), high)) {
            error = kBadType;
            return false;
        }
        layer->minPointSize = static_cast<float>(low);
        layer->maxPointSize = static_cast<float>(high);
        return true;
    }
    if (command == "LAYERSETPOINTSIZE")
        return layerNumber([](FontLayer& l, double v) { l.pointSize = static_cast<float>(v); });
    if (command == "LAYERSETHEIGHT")
        return layerNumber([](FontLayer& l, double v) { l.height = static_cast<float>(v); });
    if (command == "LAYERSETASCENT")
        return layerNumber([](FontLayer& l, double v) { l.ascent = static_cast<float>(v); });
    if (command == "LAYERSETASCENTPADDING")
        return layerNumber([](FontLayer& l, double v) { l.ascentPadding = static_cast<float>(v); });
    if (command == "LAYERSETLINESPACINGOFFSET")
        return layerNumber([](FontLayer& l, double v) { l.lineSpacingOffset = static_cast<float>(v); });
    if (command == "LAYERSETSPACING")
        return layerNumber([](FontLayer& l, double v) { l.spacing = static_cast<float>(v); });
    if (command == "LAYERSETBASEORDER")
        return layerNumber([](FontLayer& l, double v) { l.baseOrder = WholePart(v); });
    if (command == "LAYERSETDRAWMODE") {
        if (!expect(2))
            return false;
        FontLayer* layer = findLayer(param(0), error);
        if (!layer)
            return false;
        double mode = 0;
        // Accepts the whole numbers 0 to 7, the range of DrawMode: 2.5 fails the floor test. A NaN
        // is refused as well, since it differs from its own floor.
        if (!EvalNumber(param(1), mode) || mode < 0 || mode > 7 || mode != std::floor(mode)) {
            error = kBadType;
            return false;
        }
        layer->drawMode = WholePart(mode);
        return true;
    }
    if (command == "LAYERSETIMAGE") {
        if (!expect(2))
            return false;
        FontLayer* layer = findLayer(param(0), error);
        if (!layer)
            return false;
        std::string file;
        if (!EvalText(param(1), file, error))
            return false;
        // The image may be null when loading fails, and the statement still succeeds. A later
        // LAYERSETIMAGEMAP then reports that the image is not set.
        layer->image = loadLayerImage(directory + file, imageFlag ? ImageFlags::MinSubdivide : 0);
        return true;
    }
    if (command == "LAYERSETOFFSET") {
        if (!expect(2))
            return false;
        FontLayer* layer = findLayer(param(0), error);
        if (!layer)
            return false;
        std::vector<double> offset;
        if (!evalNumbers(param(1), offset, error))
            return false;
        if (offset.size() != 2) {
            error = kBadType;
            return false;
        }
        // Layer offsets are whole pixels, unlike the per-character offsets, which keep their
        // fractions.
        layer->offsetX = WholePart(offset[0]);
        layer->offsetY = WholePart(offset[1]);
        return true;
    }

    // Per-character commands: a layer, a list of characters (or pairs) and
    // a list of values of the same length.
    const bool perChar = command == "LAYERSETCHARWIDTHS" || command == "LAYERSETIMAGEMAP" ||
                         command == "LAYERSETCHAROFFSETS" || command == "LAYERSETKERNINGPAIRS" ||
                         command == "LAYERSETCHARORDERS";
    if (!perChar) {
        error = "Unknown Command";
        return false;
    }
    if (!expect(3))
        return false;
    FontLayer* layer = findLayer(param(0), error);
    if (!layer)
        return false;
    std::unique_ptr<ListDataElement> keys, values;
    if (!EvalList(param(1), keys, error) || !EvalList(param(2), values, error))
        return false;
    // Keys and values are paired by index, so unequal lengths are refused before any character is
    // changed.
    if (keys->elements.size() != values->elements.size()) {
        error = kMismatch;
        return false;
    }
    // The bounds check below reads the size of the image, so LAYERSETIMAGE has to come before the
    // map.
    if (command == "LAYERSETIMAGEMAP" && !layer->image) {
        error = "Layer image not set";
        return false;
    }
    const bool pairs = command == "LAYERSETKERNINGPAIRS";
    // A faulty entry sets one of these flags and is skipped, so the rest of the list still takes
    // effect. The failure is reported after the loop.
    bool bad = false;
    bool outOfBounds = false;
    for (std::size_t i = 0; i < keys->elements.size(); ++i) {
        const DataElement& key = *keys->elements[i];
        const DataElement& value = *values->elements[i];
        const std::string* text = key.isList ? nullptr : &static_cast<const SingleDataElement&>(key).value;
        // A kerning key is two bytes, such as "AV"; the other commands take one.
        if (!text || text->size() != (pairs ? 2u : 1u)) {
            bad = true;
            continue;
        }
        const int c = static_cast<unsigned char>((*text)[0]);
        std::vector<double> numbers;
        if (value.isList) {
            // The inner message is dropped, because each malformed entry is reported with the same
            // kBadType text at the end.
            std::string ignored;
            if (!evalNumbers(value, numbers, ignored)) {
                bad = true;
                continue;
            }
        } else {
            double number = 0;
            if (!ParseNumber(static_cast<const SingleDataElement&>(value).value, number)) {
                bad = true;
                continue;
            }
            numbers.push_back(number);
        }
        const bool wantsList = command == "LAYERSETIMAGEMAP" || command == "LAYERSETCHAROFFSETS";
        // An image map entry needs a list of four numbers and an offset a list of two; the others
        // need a bare number. A width written as (5) is therefore refused.
        if (wantsList != value.isList || numbers.size() != (command == "LAYERSETIMAGEMAP" ? 4u : wantsList ? 2u : 1u)) {
            bad = true;
            continue;
        }
        if (command == "LAYERSETCHARWIDTHS") {
            layer->chars[c].width = static_cast<float>(numbers[0]);
        } else if (command == "LAYERSETCHARORDERS") {
            layer->chars[c].order = WholePart(numbers[0]);
        } else if (command == "LAYERSETKERNINGPAIRS") {
            // Kerning is stored under the first character and indexed by the second: "AV" with -2
            // sets entry V of A to -2.
            layer->chars[c].kerning[static_cast<unsigned char>((*text)[1])] = static_cast<float>(numbers[0]);
        } else if (command == "LAYERSETCHAROFFSETS") {
            layer->chars[c].offsetX = static_cast<float>(numbers[0]);
            layer->chars[c].offsetY = static_cast<float>(numbers[1]);
        } else {
            const int x = WholePart(numbers[0]), y = WholePart(numbers[1]);
            const int w = WholePart(numbers[2]), h = WholePart(numbers[3]);
            // A rectangle may touch the edge: on an image 64 wide, x 60 with width 4 passes and
            // width 5 does not.
            if (x < 0 || y < 0 || static_cast<long long>(x) + w > layer->image->GetWidth() ||
                static_cast<long long>(y) + h > layer->image->GetHeight()) {
                outOfBounds = true;
                continue;
            }
            layer->chars[c].imageRect = FRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                              static_cast<float>(h));
        }
    }
    if (command == "LAYERSETIMAGEMAP") {
        // Recomputed over all characters of the layer, not just those named here, and even when
        // some entries failed. An offset of 2 with a rectangle 12 high counts as 14. Offsets set
        // after the map do not change this height until another map statement runs.
        float tallest = 0;
        for (const auto& [c, data] : layer->chars)
            tallest = std::max(tallest, data.offsetY + data.imageRect.height);
        layer->defaultHeight = tallest;
    }
    // When both kinds of failure occurred, this message is the one reported.
    if (outOfBounds) {
        error = "ImageSurface rectangle out of bounds";
        return false;
    }
    if (bad)
        error = kBadType;
    return !bad;
}

}  // namespace tilvora
