// SMOOTHSAVGOL and SMOOTHWTAV: a column without its missing values,
// convolved with the Savitzky-Golay coefficients of the table below or with
// the script's weights, both ends padded with the nearest computed value.
//
// The table: order d (0 smoothing, 1 first, 2 second derivative) by half
// width c = 1..5, a window of w = 2c + 3 integer coefficients and their
// divisor.
#include "numerics/convolution.h"

#include <algorithm>

#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "numerics/builtin_support.h"
#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

struct SavGolEntry {
  int16_t coefficients[13];
  int16_t divisor;
};

constexpr SavGolEntry kSavGol[3][5] = {
    {{{-3, 12, 17, 12, -3}, 35},
     {{-2, 3, 6, 7, 6, 3, -2}, 21},
     {{-21, 14, 39, 54, 59, 54, 39, 14, -21}, 231},
     {{-36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36}, 429},
     {{-11, 0, 9, 16, 21, 24, 25, 24, 21, 16, 9, 0, -11}, 143}},
    {{{-2, -1, 0, 1, 2}, 10},
     {{-3, -2, -1, 0, 1, 2, 3}, 28},
     {{-4, -3, -2, -1, 0, 1, 2, 3, 4}, 60},
     {{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}, 110},
     {{-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}, 182}},
    {{{2, -1, -2, -1, 2}, 7},
     {{5, 0, -3, -4, -3, 0, 5}, 42},
     {{28, 7, -8, -17, -20, -17, -8, 7, 28}, 462},
     {{15, 6, -1, -6, -9, -10, -9, -6, -1, 6, 15}, 429},
     {{22, 11, 2, -5, -10, -13, -14, -13, -10, -5, 2, 11, 22}, 1001}},
};

constexpr int kBadWindow = 254;
constexpr int kEvenWeights = 253;
constexpr int kTooManyOrFew = 252;
constexpr int kMissingValues = 256;

// The centred sums of a window of 2 half + 1 from input into output, then
// the ends padded; zeros throughout when not even one window fits.
template <class Sum>
void Convolve(int32_t n, int32_t half, float* output, Sum sum) {
  std::fill(output, output + std::max(n, 0), 0.0f);
  if (n < half + 1) return;  // the padding would reach outside the values
  for (int32_t i = half; i <= n - half - 1; ++i) output[i] = sum(i - half);
  for (int32_t m = 0; m < half; ++m) {
    output[half - 1 - m] = output[half - m];
    output[n - half + m] = output[n - half + m - 1];
  }
}

bool CopyNoMissing(const COL* column, FloatBuffer* values) {
  int16_t code = 0;
  values->Adopt(COLToFLOATMATNoMissing(column, &code));
  return values->get() ? true : ReportCode(code ? code : kCodeNoMemory);
}

int16_t SavGolBuiltin(uint32_t argCount, int32_t window, int32_t order) {
  COL* x = GetCOLArg(argCount, nullptr, false, true);
  if (!x) return -1;
  const int32_t k = (window + 1) / 2;
  if (k < 3 || k > 7) return FailWith(kBadWindow);
  FloatBuffer input, output;
  if (!CopyNoMissing(x, &input) || !MakeBuffers(input.size(), {&output})) return -1;
  SavGolConvolve(input.get(), input.size(), k - 2, order, output.get());
  return PopArgsPushValues(argCount, output.get(), output.size());
}

int16_t WeightedAverageBuiltin() {
  COL* x = GetCOLArg(2, nullptr, false, true);
  COL* weights = x ? GetCOLArg(1, nullptr, false, true) : nullptr;
  if (!weights) return -1;
  const int32_t e = weights->length;
  if (e % 2 == 0) return FailWith(kEvenWeights);
  const InterpContext* context = CurrentContext();
  const int32_t limit = context && context->sizeLimit ? context->sizeLimit : kDefaultSizeLimit;
  if (x->length > limit || x->length / 2 < e) return FailWith(kTooManyOrFew);
  FloatBuffer input, output, weight;
  if (!CopyNoMissing(x, &input) || !MakeBuffers(input.size(), {&output})) return -1;
  // Every weight, from every block, and each must be a number.
  int16_t code = 0;
  weight.Adopt(COLToFLOATMATWith(weights, &code, 0, CopyValuesAll));
  if (!weight.get()) return FailWith(code ? code : kCodeNoMemory);
  for (int32_t j = 0; j < e; ++j)
    if (UtlIsMissing(weight.get()[j])) return FailWith(kMissingValues);
  WeightedAverageConvolve(input.get(), input.size(), e, weight.get(), 1.0f, output.get());
  return PopArgsPushValues(2, output.get(), output.size());
}

}  // namespace

void SavGolConvolve(const float* input, int32_t n, int32_t c, int32_t d, float* output) {
  const bool inTable = c >= 1 && c <= 5 && d >= 0 && d <= 2;
  const int32_t half = inTable ? c + 1 : 0;
  if (!inTable) {
    std::fill(output, output + std::max(n, 0), 0.0f);
    return;
  }
  const SavGolEntry& entry = kSavGol[d][c - 1];
  const int32_t w = 2 * c + 3;
  Convolve(n, half, output, [&](int32_t from) {
    float sum = 0.0f;
    for (int32_t j = 0; j < w; ++j) sum += static_cast<float>(entry.coefficients[j]) * input[from + j];
    return sum / static_cast<float>(entry.divisor);
  });
}

void WeightedAverageConvolve(const float* input, int32_t n, int32_t e, const float* weight, float divisor,
                             float* output) {
  Convolve(n, e / 2, output, [&](int32_t from) {
    float sum = 0.0f;
    for (int32_t j = 0; j < e; ++j) sum += input[from + j] * weight[j];
    return sum / divisor;
  });
}

int16_t fn_SMOOTHSAVGOLF() { return SavGolBuiltin(1, 5, 0); }
int16_t fn_SMOOTHSAVGOLFl() { return SavGolBuiltin(2, GetLONGArg(1), 0); }
int16_t fn_SMOOTHSAVGOLFll() { return SavGolBuiltin(3, GetLONGArg(2), GetLONGArg(1)); }
int16_t fn_SMOOTHWTAVFF() { return WeightedAverageBuiltin(); }
