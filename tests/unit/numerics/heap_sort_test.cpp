/*
 * Checks two in-place float sorts, one on keys alone and one that carries a second array along
 * with the keys. Large seeded inputs are held against std::sort, and two-element arrays pin down
 * what happens at counts 0 and 1 and to ties.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "qknum.h"

namespace {

TEST(HeapSort, RandomFloatsComeOutNonDecreasing) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
  std::vector<float> a(10000);
  for (float& v : a) v = dist(rng);
  std::vector<float> expected = a;
  std::sort(expected.begin(), expected.end());
  HeapSortFloats(a.data(), a.size());
  EXPECT_EQ(a, expected);
}

TEST(HeapSort, PairsKeepTheirMultisetWithKeysNonDecreasing) {
  std::mt19937 rng(11);
  // Few distinct keys, so that ties are common.
  std::uniform_int_distribution<int> key(0, 99);
  std::vector<float> a(10000), b(10000);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<float>(key(rng));
    // The index is exact as a float here, so each pair is distinct and a lost or doubled one
    // shows.
    b[i] = static_cast<float>(i);
  }
  std::vector<std::pair<float, float>> before;
  for (size_t i = 0; i < a.size(); ++i) before.emplace_back(a[i], b[i]);
  HeapSortFloatsWith(a.data(), b.data(), a.size());
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
  std::vector<std::pair<float, float>> after;
  for (size_t i = 0; i < a.size(); ++i) after.emplace_back(a[i], b[i]);
  // The order within ties is open, so both lists are sorted before they are compared.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

TEST(HeapSort, FewerThanTwoElementsAreLeftAlone) {
  float a[] = {5.0f, 1.0f};
  float b[] = {50.0f, 10.0f};
  // 5 before 1 is out of order, so reading past the count would show as a swap.
  HeapSortFloats(a, 0);
  HeapSortFloats(a, 1);
  HeapSortFloatsWith(a, b, 0);
  HeapSortFloatsWith(a, b, 1);
  EXPECT_EQ(a[0], 5.0f);
  EXPECT_EQ(a[1], 1.0f);
  EXPECT_EQ(b[0], 50.0f);
}

TEST(HeapSort, EqualKeysMaySwapTheirCarriedValues) {
  float a[] = {1.0f, 1.0f};
  float b[] = {10.0f, 20.0f};
  HeapSortFloatsWith(a, b, 2);
  EXPECT_EQ(b[0], 20.0f);
  EXPECT_EQ(b[1], 10.0f);
}

}  // namespace
