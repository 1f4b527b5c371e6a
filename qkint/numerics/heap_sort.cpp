/*
 * Sorts floats in ascending order in place with a heap, if wanted taking a second array along. The
 * carrier repeats each save, move and restore of a key on that array, so pairs stay together.
 */
#include "qknum.h"

namespace {

// Moves nothing for the single sort; carries b along for the pair sort.
struct NoCarry {
  void Move(size_t, size_t) {}
  void Save(size_t) {}
  void Restore(size_t) {}
};

struct Carry {
  float* b;
  float saved = 0;
  void Move(size_t to, size_t from) { b[to] = b[from]; }
  void Save(size_t from) { saved = b[from]; }
  void Restore(size_t to) { b[to] = saved; }
};

template <class Carried>
void HeapSort(float* a, size_t n, Carried carried) {
  if (n < 2) return;
  // While l is above 0 the heap is built from the last parent down; after that each turn puts the
  // largest remaining value at ir and sifts the displaced one from the root.
  size_t l = n / 2;
  size_t ir = n - 1;
  for (;;) {
    float v;
    if (l > 0) {
      --l;
      v = a[l];
      carried.Save(l);
    } else {
      v = a[ir];
      carried.Save(ir);
      a[ir] = a[0];
      carried.Move(ir, 0);
      if (--ir == 0) {
        a[0] = v;
        carried.Restore(0);
        return;
      }
    }
    size_t i = l;
    size_t j = 2 * i + 1;
    while (j <= ir) {
      if (j < ir && a[j] < a[j + 1]) ++j;
      if (!(v < a[j])) break;
      a[i] = a[j];
      carried.Move(i, j);
      i = j;
      j = 2 * j + 1;
    }
    a[i] = v;
    carried.Restore(i);
  }
}

}  // namespace

void HeapSortFloats(float* a, size_t n) { HeapSort(a, n, NoCarry{}); }

void HeapSortFloatsWith(float* a, float* b, size_t n) { HeapSort(a, n, Carry{b}); }
