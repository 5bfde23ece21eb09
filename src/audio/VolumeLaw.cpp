// The effects' volume and pan law.
#include "audio/VolumeLaw.h"

#include <algorithm>
#include <cmath>

namespace tilvora {

// At half volume, x = 0.5, log10(5.5) - 1 is -0.2596; times 2333 that is -605.7, which the cast
// truncates to -605.
int VolumeToHundredthsDb(double x)
{
    if (!(x > 0.0))  // also catches NaN
        return kSilentVolume;
    int value = static_cast<int>((std::log10(9.0 * x + 1.0) - 1.0) * 2333.0);
    if (value < -2000)
        return kSilentVolume;
    return std::min(value, 0);
}

float HundredthsDbToGain(int hundredthsDb)
{
    if (hundredthsDb <= kSilentVolume)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

StereoGain PanToGains(int pan)
{
    // The clamp makes a hard pan exact: at 10000 the left side gets HundredthsDbToGain(-10000),
    // the silent case, and is 0.
    pan = std::clamp(pan, kPanLeft, kPanRight);
    StereoGain gain;
    if (pan > 0)
        gain.left = HundredthsDbToGain(-pan);
    else if (pan < 0)
        gain.right = HundredthsDbToGain(pan);
    return gain;
}

}  // namespace tilvora
