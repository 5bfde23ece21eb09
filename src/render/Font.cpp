// Base font behaviour shared by image and system fonts.
#include "render/Font.h"

namespace tilvora {

Font::~Font() = default;

float Font::StringWidth(std::string_view) const
{
    return 0;
}

float Font::CharWidth(char character) const
{
    return StringWidth(std::string_view(&character, 1));
}

float Font::CharWidthKern(char character, char) const
{
    return CharWidth(character);
}

void Font::DrawString(Graphics&, float, float, std::string_view, const Color&, const FRect&) {}

}  // namespace tilvora
