// The engine's text is 8-bit: one byte per character, the byte being the
// character's code point (U+0000-U+00FF, ISO 8859-1). Everything the data
// files hold reaches it that way through the XML reader, and every font,
// image or system, draws a byte as the character of that code point. Text
// from outside - keyboard input, the clipboard, command lines, the desktop -
// is UTF-8 and is mapped here, on its way in and on its way out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvora {

// The 8-bit character for a code point: itself up to U+00FF; a few
// typographic marks beyond it fold to their plain forms (curly quotes to
// straight ones, dashes to '-', the no-break hyphen to '-'); -1 for every
// other character, which no font of the game can draw.
int TextCharacterFor(std::uint32_t codePoint);

// UTF-8 to 8-bit text. Characters that have no 8-bit form, and broken
// sequences, become `unknown`, or are left out when `unknown` is '\0'.
// The ellipsis becomes "...".
std::string TextFromUtf8(std::string_view utf8, char unknown = '?');

// 8-bit text to UTF-8, for everything that leaves the program as text
// (window title, message boxes, clipboard, terminal).
std::string Utf8FromText(std::string_view text);

// A letter of the 8-bit character set: A-Z, a-z, the Latin-1 letters
// U+00C0-U+00FF except the multiplication and division signs, and the
// letter-like U+00AA, U+00B5, U+00BA.
bool IsTextLetter(char c);

}  // namespace tilvora
