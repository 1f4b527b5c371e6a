#include "builtins/random_columns.h"

#include <cmath>

#include "builtins/element_drivers.h"
#include "engine/arguments.h"
#include "engine/opcode_handlers.h"
#include "qkutl.h"

namespace {

constexpr int32_t kM1 = 259200, kA1 = 7141, kC1 = 54773;
constexpr int32_t kM2 = 134456, kA2 = 8121, kC2 = 28411;
constexpr int32_t kM3 = 243000, kA3 = 4561, kC3 = 51349;
constexpr double kRM1 = 1.0 / kM1;
constexpr double kRM2 = 1.0 / kM2;
constexpr int kTableSize = 97;
constexpr int kIllegalArgument = 227;
constexpr int32_t kClockSeeds = 32000;

// As the library loads: never seeded, no deviate waiting.
struct Generator {
  int16_t initialised = 0;
  int16_t seed = 0;  // the caller's seed before a fill; 1 after a seeding
  int32_t x1 = 0, x2 = 0, x3 = 0;
  float table[kTableSize + 1] = {};  // entries 1..97
  int16_t callCounter = 0;           // raised by each clock-seeded RANDUNIFORM
  int16_t normalSaved = 0;
  float savedDeviate = 0.0f;
};

Generator g;
UniformSource g_source = nullptr;
RandomClock g_clock = nullptr;

// (x1 + x2 / M2) / M1, stored as a float. Every product below stays under
// 2^31: each state is below its modulus.
float TableEntry(int32_t x1, int32_t x2) { return static_cast<float>((x1 + x2 * kRM2) * kRM1); }

void Seed() {
  g.initialised = 1;
  int32_t x1 = (kC1 - g.seed) % kM1;
  x1 = (kA1 * x1 + kC1) % kM1;
  int32_t x2 = x1 % kM2;
  x1 = (kA1 * x1 + kC1) % kM1;
  g.x3 = x1 % kM3;
  for (int j = 1; j <= kTableSize; ++j) {
    x1 = (kA1 * x1 + kC1) % kM1;
    x2 = (kA2 * x2 + kC2) % kM2;
    g.table[j] = TableEntry(x1, x2);
  }
  g.x1 = x1;
  g.x2 = x2;
  g.seed = 1;
}

float NextUniform() { return g_source ? g_source() : UniformDeviate(); }

std::time_t ClockSeconds() { return g_clock ? g_clock() : std::time(nullptr); }
int32_t ClockSeed() { return static_cast<int32_t>(ClockSeconds() % kClockSeeds); }

// n values from the fill; a negative n is refused with the built-in's name.
int16_t RandomColumn(int32_t n, const char* name, ElementRoutine fill) {
  if (n < 0) {
    UtlReportMessage(kIllegalArgument, name);
    return -1;
  }
  return FillNewCOLByKernel(n, 'F', fill);
}

// A given seed: as it is when negative, else negated (0 goes on with the
// sequence of a generator already seeded).
void SetGivenSeed(int32_t given) {
  const auto seed = static_cast<int16_t>(given);
  SetRandomSeedWord(seed < 0 ? seed : static_cast<int16_t>(-seed));
}

}  // namespace

float UniformDeviate() {
  if (g.seed < 0 || !g.initialised) Seed();
  g.x1 = (kA1 * g.x1 + kC1) % kM1;
  g.x2 = (kA2 * g.x2 + kC2) % kM2;
  g.x3 = (kA3 * g.x3 + kC3) % kM3;
  const int32_t j = 1 + (kTableSize * g.x3) / kM3;
  const float value = g.table[j];
  g.table[j] = TableEntry(g.x1, g.x2);
  return value;
}

float NormalDeviate() {
  if (g.normalSaved) {
    g.normalSaved = 0;
    return g.savedDeviate;
  }
  float p, q, r;
  // r = 0 would take the logarithm of 0: such a pair is drawn again.
  do {
    p = static_cast<float>(2.0 * NextUniform() - 1.0);
    q = static_cast<float>(2.0 * NextUniform() - 1.0);
    r = static_cast<float>(double{p} * p + double{q} * q);
  } while (r >= 1.0f || r == 0.0f);
  const double f = std::sqrt(-2.0 * std::log(double{r}) / r);
  g.savedDeviate = static_cast<float>(f * p);
  g.normalSaved = 1;
  return q * static_cast<float>(f);
}

void FillUniformCOL() {
  float* out = g_elementLoop.resultBlock;
  for (int32_t k = 0; k < g_elementLoop.valuesInBlock; ++k) out[k] = UniformDeviate();
  g_elementLoop.resultBlock += g_elementLoop.valuesInBlock;
}

void FillNormalCOL() {
  float* out = g_elementLoop.resultBlock;
  for (int32_t k = 0; k < g_elementLoop.valuesInBlock; ++k) out[k] = NormalDeviate();
  g_elementLoop.resultBlock += g_elementLoop.valuesInBlock;
}

void SetRandomSeedWord(int16_t seed) {
  g.seed = seed;
  if (seed < 0) g.normalSaved = 0;
}

UniformSource SetUniformSource(UniformSource source) {
  UniformSource previous = g_source;
  g_source = source;
  return previous;
}

RandomClock SetRandomClock(RandomClock clock) {
  RandomClock previous = g_clock;
  g_clock = clock;
  return previous;
}

void ResetRandomGenerator() { g = Generator{}; }

int16_t fn_RANDUNIFORMl() {
  const int32_t n = GetLONGArg(1);
  PopArgs(1);
  if (n >= 0) {
    // Runs within one second differ by the call counter.
    SetRandomSeedWord(static_cast<int16_t>(-(ClockSeed() + g.callCounter)));
    g.callCounter = static_cast<int16_t>(g.callCounter + 1);
  }
  return RandomColumn(n, "randuniform", FillUniformCOL);
}

int16_t fn_RANDUNIFORMll() {
  const int32_t n = GetLONGArg(2);
  const int32_t seed = GetLONGArg(1);
  PopArgs(2);
  if (n >= 0) SetGivenSeed(seed);
  return RandomColumn(n, "randuniform", FillUniformCOL);
}

int16_t fn_RANDNORMALl() {
  const int32_t n = GetLONGArg(1);
  PopArgs(1);
  // Not negated: only a generator never seeded takes the clock's seed.
  if (n >= 0) SetRandomSeedWord(static_cast<int16_t>(ClockSeed()));
  return RandomColumn(n, "randnormal", FillNormalCOL);
}

int16_t fn_RANDNORMALll() {
  const int32_t n = GetLONGArg(2);
  const int32_t seed = GetLONGArg(1);
  PopArgs(2);
  if (n >= 0) SetGivenSeed(seed);
  return RandomColumn(n, "randnormal", FillNormalCOL);
}
