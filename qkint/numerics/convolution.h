// The fixed convolutions of SMOOTHSAVGOL and SMOOTHWTAV.
#pragma once

#include <cstdint>

// Savitzky-Golay of order d (0 smoothing, 1 first and 2 second derivative
// per index step) over the window 2c + 3 (c from 1 to 5). output gets n
// values: the centred sums where the window fits, each end padded with the
// nearest of them; zeros for an order or window outside the table or fewer
// than c + 2 values.
void SavGolConvolve(const float* input, int32_t n, int32_t c, int32_t d, float* output);
// The weighted moving sums of e (odd) weights, divided by divisor, padded
// the same way; zeros for fewer than e / 2 + 1 values.
void WeightedAverageConvolve(const float* input, int32_t n, int32_t e, const float* weight, float divisor,
                             float* output);
