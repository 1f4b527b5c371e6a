// Functions for the calls into other libraries by name, typed as the
// prototypes of the tests give them.
#include <cstdint>

extern "C" {

int16_t add16(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }  // i(ii)

// l(dddddddddddddddd): 128 bytes of arguments; the sum truncated.
int32_t sum16d(double a, double b, double c, double d, double e, double f, double g, double h, double i, double j,
               double k, double l, double m, double n, double o, double p) {
  return static_cast<int32_t>(a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p);
}

const char* greet() { return "hi"; }        // s()
const char* nothing() { return nullptr; }   // s()
int32_t is_null(const void* p) { return p == nullptr ? 1 : 0; }  // l(p), l(V)

// l(pl): the first count floats at values, summed and truncated.
int32_t sum_floats(const float* values, int32_t count) {
  double sum = 0;
  for (int32_t k = 0; k < count; ++k) sum += values[k];
  return static_cast<int32_t>(sum);
}

void set42(int32_t* cell) { *cell = 42; }  // v(p)

// l(f): ten times a float, truncated.
int32_t tenfold(float x) { return static_cast<int32_t>(x * 10.0f); }

}  // extern "C"
