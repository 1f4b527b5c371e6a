/*
 * Exercises a plot object that reads vectors out of data sheets and keeps derived vectors of its
 * own. Each test starts the utility and data layers, binds sheet columns by name or stores values
 * directly, and reads the result back as floats, columns, column lists or chunks. Vectors are
 * addressed by number: the low ones here are bound to sheet columns, while stored ones live in a
 * derived sheet that belongs to the plot. Plots must be released before the layers shut down, so
 * they are locals of a test or cleared in TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qkdsys.h"
#include "qkdsys/dsys_fixture.h"
#include "qkgsys.h"
#include "qknum.h"

namespace {

class PlotData : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
  }
  // The layers stop in the reverse of their starting order.
  void TearDown() override {
    DsExit();
    UtlExit();
  }
  // A visible sheet "S" with column "x" of the values.
  static void MakeSheet(const std::vector<float>& x) {
    int16_t sheet = 0;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(CmdNewDataSheet("S", 1, &sheet), 0);
    int column = DsAppendColumn(sheet, 'F');
    DsSetColumnName(sheet, column, "x");
    // Sheet rows count from 1, so x[0] goes to row 1.
    for (size_t r = 0; r < x.size(); ++r) DsSetCellFloat(sheet, column, static_cast<int32_t>(r + 1), x[r]);
  }
};

// Counts its computations; each stores three values into the vector asked.
class CountingPlot : public CQkPlotBase {
 public:
  // The base class calls this for a stale vector, either when the vector is read or when the
  // deferred recompute runs. The override has to store the result itself; nothing is handed back
  // through the return value but a status.
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override {
    ++computed;
    lastVector = vector;
    const float values[] = {1, 2, 3};
    StoreDerivedVector(vector, values);
    // Reading the vector being computed does not compute it again.
    GetVectorLength(vector);
    return 1;
  }
  int computed = 0;
  int16_t lastVector = -1;
};

// The first read finds vector 20 stale and runs the computation. The length query after it finds
// the three stored values, so the count stays at 1.
TEST_F(PlotData, AStaleVectorIsComputedOnceWhenRead) {
  UtlRef<CountingPlot> plot(new CountingPlot);
  plot->InvalidateVector(20);
  EXPECT_EQ(plot->ReadVector(20).size(), 3u);
  EXPECT_EQ(plot->GetVectorLength(20), 3);
  EXPECT_EQ(plot->computed, 1);
  EXPECT_EQ(plot->lastVector, 20);
}

// Nothing is computed until the deferred calls are pumped, and the two requests then lead to a
// single computation. The length read afterwards finds the vector up to date and adds none.
TEST_F(PlotData, RecomputeRunsLaterForStaleVectors) {
  UtlRef<CountingPlot> plot(new CountingPlot);
  plot->InvalidateVector(14);
  plot->RequestRecompute();
  plot->RequestRecompute();  // one update pending is enough
  EXPECT_EQ(plot->computed, 0);
  UtlPumpDeferredCalls();
  EXPECT_EQ(plot->computed, 1);
  EXPECT_EQ(plot->GetVectorLength(14), 3);
  EXPECT_EQ(plot->computed, 1);
}

TEST_F(PlotData, RowReaderNeverWritesPastItsBuffer) {
  MakeSheet({1, 2, 3});
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  CString sheet = "S", column = "x";
  plot->SetDataSheet(&sheet);
  plot->SetColumnText(0, &column);
  // Exactly two floats on the heap: ASan reports any write past them.
  auto* two = new float[2];
  // The span carries the buffer's size, so the reader can stop at two values although the column
  // has three rows. Its return value is the number delivered.
  QkVectorBuffer request{0, std::span<float>(two, 2)};
  int32_t first = 0, last = 0;
  EXPECT_EQ(plot->ReadVectorRows(&first, &last, 3, 1, {&request, 1}), 2);
  EXPECT_FLOAT_EQ(two[0], 1);
  EXPECT_FLOAT_EQ(two[1], 2);
  // The checks above are EXPECTs, which do not leave the test, so the buffer is freed even after a
  // failure.
  delete[] two;
}

TEST_F(PlotData, DerivedSheetGoesWithThePlot) {
  // Kept outside the inner block so that the number can still be checked after the last reference
  // to the plot is gone.
  int sheet = 0;
  {
    UtlRef<CQkPlotBase> plot(new CQkPlotBase);
    const float values[] = {4, 5};
    ASSERT_EQ(plot->StoreDerivedVector(9, values), 1);
    sheet = plot->GetDerivedSheet();
    ASSERT_NE(sheet, 0);
    EXPECT_NE(DsSheetExists(sheet), 0);
  }
  EXPECT_EQ(DsSheetExists(sheet), 0);
}

// The limit is one of magnitude and lies above 9.9e29: 1.0e30 itself already counts as missing,
// and so does a large negative value.
TEST_F(PlotData, MissingValuesByPatternMagnitudeAndFiniteness) {
  EXPECT_TRUE(GsysIsMissingValue(UtlMissingValue()));
  EXPECT_TRUE(GsysIsMissingValue(1.0e30f));
  EXPECT_TRUE(GsysIsMissingValue(-2.0e30f));
  EXPECT_TRUE(GsysIsMissingValue(INFINITY));
  EXPECT_FALSE(GsysIsMissingValue(9.9e29f));
  EXPECT_FALSE(GsysIsMissingValue(0));
}

}  // namespace

namespace {

// Missing values of either sign are skipped, so {3, missing, -2, 8} has the minimum -2 and the
// maximum 8. When no value is left, the functions return 0.
TEST_F(PlotData, VectorEndsPassOverMissingValues) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  struct Case {
    std::vector<float> values;
    int found;
    float minimum, maximum;
  } cases[] = {
      {{3, kGsysMissing, -2, 8}, 1, -2, 8},
      {{-kGsysMissing, 5}, 1, 5, 5},
      {{kGsysMissing}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Every round stores into the same vector 20, and each store replaces what the round before
    // left there.
    ASSERT_EQ(plot->StoreDerivedVector(20, c.values), 1);
    float lo = 0, hi = 0;
    EXPECT_EQ(plot->GetVectorMinimum(20, &lo, 0), c.found);
    EXPECT_EQ(plot->GetVectorMaximum(20, &hi, 0), c.found);
    EXPECT_FLOAT_EQ(lo, c.minimum);
    EXPECT_FLOAT_EQ(hi, c.maximum);
  }
  // An empty vector has no minimum either, and is answered like one that holds missing values
  // alone.
  plot->StoreDerivedVector(20, {});
  float lo = 0;
  EXPECT_EQ(plot->GetVectorMinimum(20, &lo, 0), 0);
}

}  // namespace

namespace {

TEST_F(PlotData, APlotTakingAnothersPlaceKeepsItsData) {
  MakeSheet({1, 2, 3});
  UtlRef<CQkPlotBase> old(new CQkPlotBase), replacement(new CQkPlotBase);
  CString sheet = "S", column = "x";
  old->SetDataSheet(&sheet);
  old->SetColumnText(1, &column);
  // The replacement is never given a sheet or column text itself, so it can read 1, 2, 3 only
  // through the binding taken from the old plot. The call returns the plot it was made on, or null
  // when there is no source.
  EXPECT_EQ(replacement->TakeOverAttributes(old.get()), replacement.get());
  EXPECT_EQ(replacement->ReadVector(1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(replacement->TakeOverAttributes(nullptr), nullptr);
  UtlRef<CQkGraphSheet> graphSheet(new CQkGraphSheet);
  // The answer depends on where the plot is held: null while it is in no graph sheet, and the
  // sheet itself once it has been added.
  EXPECT_EQ(old->GetSheet(), nullptr);
  graphSheet->AddObject(old.get());
  EXPECT_EQ(old->GetSheet(), graphSheet.get());
}

}  // namespace

namespace {

// The first rows of the source are written to the target, repeated as a block. From {5, 6, 7}, two
// rows once give {5, 6}; twelve rows are cut to the three that exist, and three repeats of them
// make nine values. Zero rows or zero repeats return 0.
TEST_F(PlotData, TheBuilderRepeatsTheSourceOrCountsInPlaceOfIt) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  ASSERT_EQ(plot->StoreDerivedVector(8, std::vector<float>{5, 6, 7}), 1);
  struct Case {
    int16_t source;
    int32_t rows, repeat;
    int result;
    std::vector<float> values;
  } cases[] = {
      {8, 3, 2, 1, {5, 6, 7, 5, 6, 7}},
      {8, 2, 1, 1, {5, 6}},
      {8, 4, 1, 1, {5, 6, 7}},  // a shorter source: all of it
      {8, 12, 3, 1, {5, 6, 7, 5, 6, 7, 5, 6, 7}},
      {0, 3, 1, 1, {1, 2, 3}},  // no data: the sequence stands in
      {8, 0, 1, 0, {}},
      {8, 3, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // Emptied first, so that a case returning 0 is not compared with values left from the case
    // before.
    plot->StoreDerivedVector(12, {});
    EXPECT_EQ(plot->BuildDerivedVector(12, c.source, c.rows, c.repeat), c.result) << c.rows << " " << c.repeat;
    EXPECT_EQ(plot->ReadVector(12), c.values) << c.rows << " " << c.repeat;
  }
}

}  // namespace

// ---------------------------------------------------------------- derived data over columns
namespace {

// A float matrix laid out as the numerics lay it out, row after row.
class Matrix {
 public:
  // The row and column counts take the first two words and the floats follow, so a 2 by 2 matrix
  // needs 2 + 4 words.
  Matrix(int32_t rows, int32_t cols, const std::vector<float>& values) : words_(2 + values.size()) {
    words_[0] = rows;
    words_[1] = cols;
    // Copies the bit patterns unchanged into the integer words, which relies on float and int32_t
    // both being four bytes wide.
    std::memcpy(words_.data() + 2, values.data(), sizeof(float) * values.size());
  }
  // The pointer looks into words_, so it is good only while this Matrix lives.
  const FLOATMAT* get() const { return reinterpret_cast<const FLOATMAT*>(words_.data()); }

 private:
  std::vector<int32_t> words_;
};

// Adds a second column "y" with 10 and 20, one row shorter than "x", so that columns of unequal
// length are covered. Vector 0 of the plot reads x and vector 1 reads y.
class DerivedColumns : public PlotData {
 protected:
  void SetUp() override {
    // The base comes first, because the plot and the sheet need running layers.
    PlotData::SetUp();
    plot_ = UtlRef<CQkPlotBase>(new CQkPlotBase);
    MakeSheet({1, 2, 3});
    sheet_ = static_cast<int16_t>(CmdFindDataSheet("S"));
    int column = DsAppendColumn(sheet_, 'F');
    DsSetColumnName(sheet_, column, "y");
    for (int32_t r = 1; r <= 2; ++r) DsSetCellFloat(sheet_, column, r, 10.0f * static_cast<float>(r));
    CString name = "S", x = "x", y = "y";
    plot_->SetDataSheet(&name);
    plot_->SetColumnText(0, &x);
    plot_->SetColumnText(1, &y);
  }
  void TearDown() override {
    // Members outlive TearDown, so without this line the plot would be released only after DsExit
    // and UtlExit had run.
    plot_ = UtlRef<CQkPlotBase>();
    PlotData::TearDown();
  }
  // Turns a vector into text that one comparison can check: the column count, then the values
  // column after column, cut to whole numbers. Columns y and x together give "2: 10 20 1 2 3", and
  // an empty vector gives "0:".
  std::string Shape(int16_t vector) {
    std::string shape = std::to_string(plot_->GetVectorColumnCount(vector)) + ":";
    for (float v : plot_->ReadVector(vector)) shape += " " + std::to_string(static_cast<int>(v));
    return shape;
  }
  int16_t sheet_ = 0;
  UtlRef<CQkPlotBase> plot_;
};

TEST_F(DerivedColumns, AStoredListKeepsItsColumnsAsTheyWere) {
  ColumnList* list = DsNewColumnList(2);
  // Column y goes in before x, and the stored vector follows the order of the list, not that of
  // the sheet.
  DsAppendToColumnList(list, DsGetColumn(sheet_, 2));
  DsAppendToColumnList(list, DsGetColumn(sheet_, 1));
  ASSERT_EQ(plot_->StoreDerivedColumns(20, list), 1);
  EXPECT_EQ(Shape(20), "2: 10 20 1 2 3");
  // The row count is that of the longest column, 3, while the first column keeps its own length of
  // 2.
  EXPECT_EQ(plot_->GetVectorRowCount(20), 3);
  EXPECT_EQ(plot_->GetVectorColumnLength(20, 0), 2);
  // The data change; the stored copy does not.
  DsSetCellFloat(sheet_, 1, 1, 99);
  EXPECT_EQ(Shape(20), "2: 10 20 1 2 3");
  EXPECT_EQ(ColumnValues(DsGetColumn(sheet_, 1)).front(), 99);

  // Stored again: as many columns as given, whatever it held before.
  struct Case {
    std::vector<int> columns;  // of the sheet; 0 a place without values
    const char* shape;
  } cases[] = {{{1}, "1: 99 2 3"}, {{2, 0, 2, 1}, "3: 10 20 10 20 99 2 3"}, {{}, "0:"}, {{2}, "1: 10 20"}};
  for (const Case& c : cases) {
    ColumnList* again = DsNewColumnList(4);
    // A 0 becomes a null entry. Storing {2, 0, 2, 1} passes over that place but keeps the repeated
    // column twice, which leaves three columns.
    for (int column : c.columns) DsAppendToColumnList(again, column ? DsGetColumn(sheet_, column) : nullptr);
    ASSERT_EQ(plot_->StoreDerivedColumns(20, again), 1);
    EXPECT_EQ(Shape(20), c.shape);
    DsFreeColumnList(&again);
  }
  // Floats over a stored list leave one column.
  ASSERT_EQ(plot_->StoreDerivedColumns(21, list), 1);
  ASSERT_EQ(plot_->StoreDerivedVector(21, std::vector<float>{7}), 1);
  EXPECT_EQ(Shape(21), "1: 7");
  EXPECT_EQ(plot_->StoreDerivedColumns(1, list), 0);  // an input vector
  EXPECT_EQ(plot_->StoreDerivedColumns(20, nullptr), 0);
  // The refused null list leaves the vector as the last case stored it.
  EXPECT_EQ(Shape(20), "1: 10 20");
  DsFreeColumnList(&list);
}

TEST_F(DerivedColumns, AStoredColumnAndAVectorReadAsOne) {
  COL* column = FloatColumn({4, 5});
  ASSERT_EQ(plot_->StoreDerivedColumn(8, column), 1);
  // Changes the caller's column after the store. The -1 does not show up in vector 8, so the plot
  // holds a copy.
  DsSetVectorFloat(column, 1, -1);
  EXPECT_EQ(Shape(8), "1: 4 5");
  DsReleaseObject(&column);
  // Storing no column is accepted and empties the vector.
  EXPECT_EQ(plot_->StoreDerivedColumn(8, nullptr), 1);
  EXPECT_EQ(Shape(8), "0:");
  EXPECT_EQ(plot_->StoreDerivedColumn(0, column), 0);

  // A vector of two columns reads as one column of its values in order.
  CString both = "y x";
  plot_->SetColumnText(2, &both);
  struct Case {
    int16_t vector;
    std::vector<float> values;
  } cases[] = {{0, {1, 2, 3}}, {2, {10, 20, 1, 2, 3}}};
  for (const Case& c : cases) {
    // Each result is a new column for the caller to release. For vector 2 the values of y come
    // first and those of x follow, although they lie in two sheet columns.
    COL* read = plot_->ReadVectorAsColumn(c.vector);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->type, 'F');
    EXPECT_EQ(ColumnValues(read), c.values) << c.vector;
    DsSetVectorFloat(read, 1, -5);  // the reader's own
    DsReleaseObject(&read);
  }
  // Still 1: the -5 went into the reader's column and not into the sheet.
  EXPECT_EQ(plot_->ReadVector(0).front(), 1);
  // Vector 3 was never bound and vector 8 is empty; both give null instead of a column without
  // values.
  EXPECT_EQ(plot_->ReadVectorAsColumn(3), nullptr);
  EXPECT_EQ(plot_->ReadVectorAsColumn(8), nullptr);
}

TEST_F(DerivedColumns, VectorsAnswerTheirColumnsPlacesAndSheets) {
  // A column can be given by name or, after a backslash, by its number counted from 1, so this
  // text means y and then x.
  CString both = "y \\1";
  plot_->SetColumnText(2, &both);
  ColumnList* list = plot_->ReadVectorAsColumnList(2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  // Compared by pointer: the list refers to the sheet's own columns, unlike ReadVectorAsColumn,
  // which hands out a copy.
  EXPECT_EQ(list->columns[0], DsGetColumn(sheet_, 2));
  EXPECT_EQ(list->columns[1], DsGetColumn(sheet_, 1));
  DsFreeColumnList(&list);
  EXPECT_EQ(plot_->ReadVectorAsColumnList(3), nullptr);

  int16_t sheet = 0, column = 0;
  ASSERT_EQ(plot_->GetVectorReference(2, &sheet, &column), 1);
  EXPECT_EQ(sheet, sheet_);
  // A reference names just one column, the vector's first, and here that is y, the second column
  // of the sheet.
  EXPECT_EQ(column, 2);
  EXPECT_EQ(plot_->GetVectorReference(3, &sheet, &column), 0);
  ASSERT_EQ(plot_->StoreDerivedVector(12, std::vector<float>{1}), 1);
  ASSERT_EQ(plot_->GetVectorReference(12, &sheet, &column), 1);
  EXPECT_EQ(sheet, plot_->GetDerivedSheet());
  // The name and the number of a derived column have to lead to the same place in the derived
  // sheet.
  EXPECT_EQ(DsFindColumnByName(sheet, plot_->GetDerivedColumnName(12).c_str()), column);

  EXPECT_EQ(plot_->GetVectorSheetName(1), "S");
  char derived[64] = {};
  DsSheetNameByNumber(plot_->GetDerivedSheet(), derived);
  EXPECT_EQ(plot_->GetVectorSheetName(12), derived);
  EXPECT_NE(plot_->GetVectorSheetName(12), "");
  CString none = "NoSuchSheet";
  plot_->SetDataSheet(&none);
  // The name is that of a sheet actually found, so an unknown sheet gives an empty name and not
  // the text that was set.
  EXPECT_EQ(plot_->GetVectorSheetName(0), "");

  // Any column text of any sheet, named as the vectors are bound.
  list = plot_->GetVectorColumnList("s", "X \\2 nosuch", 0);
  ASSERT_NE(list, nullptr);
  // Case does not matter: "s" finds S and "X" finds x. The unknown "nosuch" is passed over because
  // the other two were found. The plot's own sheet setting, changed just above, plays no part.
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(list->columns[0], DsGetColumn(sheet_, 1));
  EXPECT_EQ(list->columns[1], DsGetColumn(sheet_, 2));
  DsFreeColumnList(&list);
  EXPECT_EQ(plot_->GetVectorColumnList("NoSuchSheet", "x", 0), nullptr);
  // With no column found at all, the answer is null instead of an empty list.
  EXPECT_EQ(plot_->GetVectorColumnList("S", "nosuch", 0), nullptr);
}

// Matrix rows become holder rows: {1, 10} and {2, 20} put 1, 2 into the first column and 10, 20
// into the second, and the next matrix adds 3 and 30 below them.
TEST_F(DerivedColumns, MatricesAppendToTheirHoldersColumnByColumn) {
  DsResultHolder* holder = nullptr;
  Matrix first(2, 2, {1, 10, 2, 20}), second(1, 2, {3, 30});
  // The holder pointer starts out null, and the first append creates the holder.
  ASSERT_EQ(QkAppendMatrixToHolder(&holder, first.get()), 1);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(QkAppendMatrixToHolder(&holder, second.get()), 1);
  ASSERT_EQ(holder->columns->count, 2);
  EXPECT_EQ(ColumnValues(holder->columns->columns[0]), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ColumnValues(holder->columns->columns[1]), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(QkAppendMatrixToHolder(&holder, nullptr), 0);
  EXPECT_EQ(QkAppendMatrixToHolder(nullptr, first.get()), 0);
  DsFreeResultHolder(&holder);

  // A holder whose second column holds texts takes nothing of a matrix.
  COL* texts = DsNewColumn(1, 'S');
  COL* floats = FloatColumn({5});
  ColumnList* list = DsNewColumnList(2);
  DsAppendToColumnList(list, floats);
  DsAppendToColumnList(list, texts);
  holder = DsNewResultHolder(list);
  // Its values would go to the floats, the texts and a third column. Because the texts cannot take
  // one, the append must change nothing, not even the float column that comes before them.
  Matrix wide(1, 3, {6, 7, 8});
  EXPECT_EQ(QkAppendMatrixToHolder(&holder, wide.get()), 0);
  ASSERT_EQ(holder->columns->count, 2);
  EXPECT_EQ(ColumnValues(holder->columns->columns[0]), (std::vector<float>{5}));
  EXPECT_EQ(holder->columns->columns[1]->length, 1);
  EXPECT_EQ(ColumnValues(floats), (std::vector<float>{5}));
  DsFreeResultHolder(&holder);
  DsFreeColumnList(&list);
  DsReleaseObject(&texts);
  DsReleaseObject(&floats);
}

// The error-limit computation's shape: per chunk, the upper and lower limits
// go to two holders; the lower one's columns join the upper one's, which is
// stored as one derived vector.
class LimitSink : public CQkVectorChunkSink {
 public:
  // Keeps a view of the caller's buffer, which must outlive the sink and is filled anew before
  // each chunk.
  explicit LimitSink(std::span<const float> values) : values_(values) {}
  // Only the first count values of the buffer belong to this chunk. With 1, 2 and then 3 coming
  // in, the upper holder collects 2, 3, 4 and the lower one 0, 1, 2.
  int OnVectorChunk(int32_t count, void*) override {
    std::vector<float> upper, lower;
    for (int32_t k = 0; k < count; ++k) {
      upper.push_back(values_[static_cast<size_t>(k)] + 1);
      lower.push_back(values_[static_cast<size_t>(k)] - 1);
    }
    // Each temporary Matrix lives until the whole return expression is done, so its pointer stays
    // valid during the append. If the upper append fails, the lower one is not tried and 0 goes
    // back to the reader.
    return QkAppendMatrixToHolder(&upperHolder, Matrix(count, 1, upper).get()) &&
           QkAppendMatrixToHolder(&lowerHolder, Matrix(count, 1, lower).get());
  }
  // Null until the first chunk arrives. The sink does not free them; that is left to the test.
  DsResultHolder *upperHolder = nullptr, *lowerHolder = nullptr;

 private:
  std::span<const float> values_;
};

TEST_F(DerivedColumns, ChunksGatheredInHoldersBecomeOneVector) {
  float buffer[2];
  // The sink and the request share one buffer: the reader writes it and the sink reads it. It has
  // room for two floats, so the three rows of x need more than one chunk.
  LimitSink sink(buffer);
  QkVectorBuffer request{0, buffer};
  ASSERT_EQ(plot_->ReadVectorsInChunks(&sink, nullptr, 2, 0, {&request, 1}), 1);
  // Joined after the upper column, the lower one becomes the second column of the vector. Success
  // is 0 here, unlike the store calls, which return 1.
  ASSERT_EQ(DsJoinResultHolder(sink.upperHolder, sink.lowerHolder->columns), 0);
  ASSERT_EQ(plot_->StoreDerivedColumns(20, sink.upperHolder->columns), 1);
  // The holders go only after the store, which made its own copy; the vector is read again below.
  DsFreeResultHolder(&sink.upperHolder);
  DsFreeResultHolder(&sink.lowerHolder);
  EXPECT_EQ(Shape(20), "2: 2 3 4 0 1 2");
  EXPECT_EQ(plot_->GetVectorRowCount(20), 3);
}

}  // namespace

namespace {

// Zero and negative values are passed over like missing ones, so {3, -1, missing, 0.5, 0} gives
// 0.5. Without a positive value the result is 0.
TEST_F(PlotData, TheSmallestPositiveValuePassesOverMissingOnes) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  struct Case {
    std::vector<float> values;
    int found;
    float least;
  } cases[] = {
      {{3, -1, kGsysMissing, 0.5f, 0}, 1, 0.5f},
      {{-1, 0, -kGsysMissing}, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(plot->StoreDerivedVector(20, c.values), 1);
    float least = 0;
    EXPECT_EQ(plot->GetVectorSmallestPositive(20, &least, 1), c.found);
    EXPECT_FLOAT_EQ(least, c.least);
  }
}

// A graph that notes which axes it was asked to refresh.
class AxisGraph : public CQkGraphObject {
 public:
  // Notes the three numbers in place of the base's handling.
  void RefreshAxes(int x, int y, int z) override { asked.push_back({x, y, z}); }
  std::vector<std::vector<int>> asked;
};

TEST_F(PlotData, AxisRefreshesGoUpToTheGraphThatHoldsThePlot) {
  UtlRef<AxisGraph> graph(new AxisGraph);
  // A plain group stands between the plot and the graph. It has no override, so the request has to
  // pass through it with its numbers unchanged.
  UtlRef<CQkGraphObject> group(new CQkGraphObject);
  UtlRef<CQkPlotBase> plot(new CQkPlotBase), loose(new CQkPlotBase);
  ASSERT_EQ(graph->AddChild(group.get(), "Plot", "G"), 1);
  ASSERT_EQ(group->AddChild(plot.get(), "Plot", "P"), 1);
  plot->RefreshAxes(2, 3, 1);
  loose->RefreshAxes(1, 1, 1);  // held by nothing: no one to ask
  EXPECT_EQ(graph->asked, (std::vector<std::vector<int>>{{2, 3, 1}}));
}

// A plot class that overrides nothing gets the framework's answers.
TEST_F(PlotData, APlotOfNoOwnClassAnswersTheBasesDefaults) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  // These start out filled, so that clearing can be told from leaving alone: GetDerivedColumnInfo
  // empties the list and the count, while the text calls leave "kept" as it was.
  std::vector<int16_t> sources{7};
  int16_t count = 5, words[6] = {}, a = 0, b = 0, c = 0;
  float size = 0;
  std::string text = "kept";
  EXPECT_EQ(plot->GetDerivedColumnInfo(20, &sources, &count), 0);
  EXPECT_TRUE(sources.empty());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(plot->GetColumnLayout(), nullptr);
  EXPECT_EQ(plot->GetLegendText(), "");
  EXPECT_EQ(plot->GetGraphTypeId(), 0);
  EXPECT_EQ(plot->IsDrawerSuppressed(), 0);
  EXPECT_EQ(plot->GetAnnotationText(&text), 0);
  EXPECT_EQ(plot->QueryAxisOption(1, 0), 0);
  EXPECT_EQ(plot->GetFillEntryCount(), 0);
  EXPECT_EQ(plot->GetFillEntryCaption(0, &text), 0);
  EXPECT_EQ(plot->GetFillAttributes(0, words), 0);
  EXPECT_EQ(plot->GetSymbolStyle(0, &a, &b, &c, &size), 0);
  EXPECT_EQ(plot->GetLineStyle(0, &a, &b, &c, &count), 0);
  EXPECT_EQ(text, "kept");
}

}  // namespace
