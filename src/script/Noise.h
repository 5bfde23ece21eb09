// One-dimensional gradient noise: the script built-in "noise" and the noise
// wave of the oscillations.
#pragma once

namespace tilvora {

// Builds the gradient and permutation tables from the engine's generator.
// The application calls it once at start-up; Noise makes them on first use
// if it has not.
void MakeNoiseTables();

// Smooth noise of x, about -1 .. 1; 0 at whole numbers. Non-finite x gives 0.
double Noise(double x);

}  // namespace tilvora
