// Picture cells and the order of the picture reveal.
#include "puzzle/ArtReveal.h"

#include "render/Color.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Transform.h"

#include <algorithm>

namespace tilvora {

namespace {

// A shade count below one would divide by zero; one shade is the least a
// sheet has.
int SafeShades(int shades)
{
    return std::max(1, shades);
}

}  // namespace

ArtSettings& GameArtSettings()
{
    static ArtSettings settings;
    return settings;
}

int ArtCel(int value, int shades)
{
    return value / SafeShades(shades);
}

int ArtShadeLevel(int value, int shades)
{
    const int s = SafeShades(shades);
    // Integer arithmetic on half steps: with 4 shades, value 6 is shade 2 and gives (8 - 2) * 255
    // / 8 = 191. The darkest shade never falls below 127.
    return (2 * s - value % s) * 255 / (2 * s);
}

void DrawArtCell(Graphics& graphics, const ArtSettings& art, double cellSize, int value, int x, int y, int alpha)
{
    if (value < 0 || art.tiles == nullptr || art.tiles->GetWidth() <= 0)
        return;
    const int level = ArtShadeLevel(value, art.shades);
    const Color saved = graphics.GetColor();
    graphics.SetColor(Color(level, level, level, std::clamp(alpha, 0, 255)));
    graphics.SetColorizeImages(true);
    const float scale = static_cast<float>(cellSize / art.tiles->GetWidth());
    Transform transform;
    transform.Scale(scale, scale);
    graphics.DrawImageTransformed(art.tiles, transform, ArtCel(value, art.shades),
                                  static_cast<float>((x + 0.5) * cellSize), static_cast<float>((y + 0.5) * cellSize));
    graphics.SetColorizeImages(false);
    graphics.SetColor(saved);
}

RevealSchedule MakeRevealSchedule(int size, int revealDelay, int revealLength, std::mt19937& random)
{
    RevealSchedule schedule;
    const int count = std::max(0, size) * std::max(0, size);
    schedule.delays.resize(count);
    // Delays grow by 20 ticks per column's worth of cells: size 10 and delay 5 give 7 for the
    // first cell, 25 for the tenth and 205 for the last.
    for (int k = 0; k < count; ++k)
        schedule.delays[k] = 20 * (k + 1) / size + revealDelay;
    // Must be read before the shuffle, while the last entry is still the largest delay.
    schedule.endTime = revealLength + (count > 0 ? schedule.delays.back() : revealDelay);
    // Fisher-Yates shuffle over the whole grid: the cells start in random order, but the set of
    // delays, and with it the end time, is unchanged.
    for (int i = 1; i < count; ++i) {
        std::uniform_int_distribution<int> pick(0, i);
        std::swap(schedule.delays[i], schedule.delays[pick(random)]);
    }
    return schedule;
}

int RevealAlpha(int clock, int delay, int revealLength)
{
    const int d = clock - delay;
    if (d <= 0)
        return -1;
    // Also catches a reveal length of zero, which would otherwise reach the division below.
    if (d >= revealLength)
        return 255;
    return d * 255 / revealLength;
}

}  // namespace tilvora
