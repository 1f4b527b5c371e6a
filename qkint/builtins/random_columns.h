// Seeded random columns: RANDUNIFORM and RANDNORMAL (the handlers are in
// opcode_handlers.h) on one generator for the whole library, which every
// script and task draws from. The uniform generator is three linear
// congruential generators behind a shuffle table of 97 values, computed in
// signed 32-bit integers, its divisions as multiplications by double
// reciprocals, its values stored as floats, so that a seed gives the same
// sequence on every machine. Normal deviates come in pairs from the polar
// method; the second waits for the next call.
#pragma once

#include <cstdint>
#include <ctime>

// The next uniform value in [0, 1). A negative seed word (or a generator
// never seeded) seeds the generator first from the word; the word is then 1.
float UniformDeviate();
// The next standard normal deviate.
float NormalDeviate();
// Element routines for FillNewCOLByKernel: every cell of the result block
// from the next deviate.
void FillUniformCOL();
void FillNormalCOL();

// Sets the seed word as the handlers do. A negative word reseeds at the next
// value and also drops a waiting normal deviate, so that one seed always
// gives one sequence.
void SetRandomSeedWord(int16_t seed);

// Test hooks: the uniform source NormalDeviate draws from (null: the
// generator), the clock the unseeded forms read (null: time()), and the
// generator back as it is when the library loads. Each gives the previous.
using UniformSource = float (*)();
UniformSource SetUniformSource(UniformSource source);
using RandomClock = std::time_t (*)();
RandomClock SetRandomClock(RandomClock clock);
void ResetRandomGenerator();
