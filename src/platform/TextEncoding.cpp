// The 8-bit text of the engine and the UTF-8 of the world outside.
#include "platform/TextEncoding.h"

#include <array>

namespace tilvora {

namespace {

struct Fold {
    std::uint32_t codePoint;
    char plain;
};

// Marks that keyboards, input methods and pasted text bring in beyond
// U+00FF, with the character of the same use that fonts do have.
constexpr std::array<Fold, 12> kFolds{{
    {0x2010, '-'}, {0x2011, '-'}, {0x2012, '-'}, {0x2013, '-'}, {0x2014, '-'}, {0x2212, '-'},
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201C, '"'}, {0x201D, '"'}, {0x201E, '"'},
}};

constexpr std::uint32_t kEllipsis = 0x2026;
constexpr std::uint32_t kBroken = 0xFFFFFFFFu;

// One UTF-8 sequence from text[pos]; advances pos past it, or up to the
// first byte that cannot continue it. kBroken for a sequence that is cut
// short, over-long, a surrogate or beyond U+10FFFF.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& pos)
{
    const unsigned char lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    std::uint32_t value;
    if ((lead & 0xE0) == 0xC0) { extra = 1; value = lead & 0x1Fu; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; value = lead & 0x0Fu; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; value = lead & 0x07u; }
    else return kBroken;
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size())
            return kBroken;
        const unsigned char next = static_cast<unsigned char>(text[pos]);
        if ((next & 0xC0) != 0x80)
            return kBroken;
        value = (value << 6) | (next & 0x3Fu);
        ++pos;
    }
    static constexpr std::uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kBroken;
    return value;
}

}  // namespace

int TextCharacterFor(std::uint32_t codePoint)
{
    if (codePoint <= 0xFF)
        return static_cast<int>(codePoint);
    for (const Fold& fold : kFolds)
        if (fold.codePoint == codePoint)
            return static_cast<unsigned char>(fold.plain);
    return -1;
}

std::string TextFromUtf8(std::string_view utf8, char unknown)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::uint32_t codePoint = nextCodePoint(utf8, pos);
        if (codePoint == kEllipsis) {
            out += "...";
            continue;
        }
        const int c = codePoint == kBroken ? -1 : TextCharacterFor(codePoint);
        if (c >= 0)
            out += static_cast<char>(c);
        else if (unknown != '\0')
            out += unknown;
    }
    return out;
}

std::string Utf8FromText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

bool IsTextLetter(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
        return true;
    if (byte == 0xAA || byte == 0xB5 || byte == 0xBA)
        return true;
    return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
}

}  // namespace tilvora
