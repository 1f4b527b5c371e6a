/*
 * Reads a data column through CQkPlotBase::ReadVectorsInChunks and compares the result bit by bit
 * with the cells written. MakeColumn fills the blocks directly, ReadAll points a plot at that
 * column and lends it a buffer, and Collect gathers the chunks as they arrive. Sheet "S" and
 * column "x" are the names that tie the two helpers together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "qkdsys.h"
#include "qkgsys.h"

namespace {

class ChunkReader : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
  }
  void TearDown() override {
    DsExit();
    UtlExit();
  }
  // Column "x" of sheet "S" holding exactly these cells, written straight
  // into its blocks.
  static void MakeColumn(const std::vector<float>& values) {
    int16_t sheet = 0;
    ASSERT_EQ(CmdNewDataSheet("S", 1, &sheet), 0);
    int column = DsAppendColumn(sheet, 'F');
    DsSetColumnName(sheet, column, "x");
    COL* col = DsNewColumn(static_cast<int32_t>(values.size()), 'F');
    ASSERT_NE(col, nullptr);
    for (int32_t b = 0, at = 0; b < DsGetBlockCount(col); ++b) {
      auto* cells = static_cast<float*>(DsLockBlock(col, b));
      int32_t n = DsGetBlockLength(col, b);
      // Block lengths may differ, so the position in values advances by each block's own length.
      std::memcpy(cells, values.data() + at, sizeof(float) * static_cast<size_t>(n));
      DsUnlockBlock(col, b);
      at += n;
    }
    ASSERT_EQ(DsReplaceColumn(sheet, column, col), 0);
  }
};

// Keeps every value handed over, chunk after chunk.
struct Collect : CQkVectorChunkSink {
  std::span<float> buffer;
  std::vector<float> values;
  std::vector<int32_t> counts;
  int OnVectorChunk(int32_t count, void*) override {
    counts.push_back(count);
    // The same buffer serves for each chunk, so its values are copied out before the next one
    // arrives. Only the first count of them belong to this chunk, and the last chunk may be short.
    values.insert(values.end(), buffer.begin(), buffer.begin() + count);
    return 1;
  }
};

std::vector<float> ReadAll(size_t chunk, Collect& sink) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  CString sheet = "S", column = "x";
  plot->SetDataSheet(&sheet);
  plot->SetColumnText(0, &column);
  std::vector<float> buffer(chunk);
  // The sink's view of this local buffer ends with the function; afterwards only its values and
  // counts may be used.
  sink.buffer = buffer;
  QkVectorBuffer request{0, buffer};
  EXPECT_EQ(plot->ReadVectorsInChunks(&sink, nullptr, static_cast<int32_t>(chunk), 0, {&request, 1}), 1);
  return sink.values;
}

// Comparing with == would let -0 pass for 0 and would fail equal NaNs.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ChunkReader, MissingValuesBecomeTheMissingFloatAndOthersKeepTheirBits) {
  struct Case {
    float cell;
    bool missing;
  };
  // The limit itself counts as missing, with either sign, so the nearest float below 1e30 is the
  // largest that must pass unchanged. The tiny 1e-40 must not be flushed to zero.
  const float below = std::nextafter(1.0e30f, 0.0f);
  const Case cases[] = {
      {1.0e30f, true},  {-1.0e30f, true},  {-3.0e31f, true}, {INFINITY, true},
      {-INFINITY, true}, {NAN, true},      {-NAN, true},     {std::numeric_limits<float>::max(), true},
      {below, false},   {-below, false},   {0.0f, false},    {-0.0f, false},
      {1.0e-40f, false}, {-9.9e29f, false}, {42.5f, false},
  };
  std::vector<float> cells;
  for (const Case& c : cases) cells.push_back(c.cell);
  MakeColumn(cells);
  Collect sink;
  std::vector<float> got = ReadAll(4, sink);
  ASSERT_EQ(got.size(), cells.size());
  for (size_t k = 0; k < cells.size(); ++k) {
    float want = cases[k].missing ? kGsysMissing : cases[k].cell;
    EXPECT_TRUE(SameBits(got[k], want)) << "cell " << k << ": " << cells[k] << " read as " << got[k];
  }
}

TEST_F(ChunkReader, LongColumnsAcrossBlocksAndChunksReadWhole) {
  // Several blocks, a chunk size that divides neither, a missing value now
  // and then, and a count that leaves tails everywhere.
  std::vector<float> cells(100003);
  // Quarters of these row numbers are exact in a float, so each row has a value of its own and a
  // shifted or repeated block would show.
  for (size_t k = 0; k < cells.size(); ++k) cells[k] = k % 977 == 5 ? NAN : static_cast<float>(k) * 0.25f;
  MakeColumn(cells);
  Collect sink;
  std::vector<float> got = ReadAll(4999, sink);
  ASSERT_EQ(got.size(), cells.size());
  for (size_t k = 0; k < cells.size(); ++k) {
    float want = std::isnan(cells[k]) ? kGsysMissing : cells[k];
    ASSERT_TRUE(SameBits(got[k], want)) << "row " << k;
  }
  // Twenty full chunks cover 99980 rows, and the 21st carries the remaining 23.
  ASSERT_EQ(sink.counts.size(), 21u);
  EXPECT_EQ(sink.counts.back(), 100003 - 20 * 4999);
}

}  // namespace
