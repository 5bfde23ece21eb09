// The effects' volume and pan law, in hundredths of a decibel, and its
// conversion to the linear gains the mixer multiplies by.
#pragma once

namespace tilvora {

constexpr int kSilentVolume = -10000;  // hundredths of a decibel; heard as nothing
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;

// x in 0..1 (the product of an instance's volume factors) to hundredths of
// a decibel: (int)((log10(9x + 1) - 1) * 2333); below -2000 is silence.
// Louder than 1.0 is held at 0, the loudest a sound plays.
int VolumeToHundredthsDb(double x);

// 0 -> 1.0, -600 -> about 0.5; kSilentVolume and below -> exactly 0.
float HundredthsDbToGain(int hundredthsDb);

struct StereoGain {
    float left = 1.0f;
    float right = 1.0f;
};

// A pan attenuates the opposite side: +p lowers the left by p hundredths of
// a decibel, -p the right. Clamped to kPanLeft..kPanRight.
StereoGain PanToGains(int pan);

}  // namespace tilvora
