// The plot base's data: vectors bound to data-sheet columns, derived
// vectors in the plot's own invisible sheet, and the readers over both.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "qkdsys.h"
#include "qkgsys.h"
#include "qknum.h"

namespace {

// The command map calls handlers of one untyped form. Each stub casts the target and the value
// back to the types its method takes.
#define QK_PLOT_STUB(name, type)                                                \
  int Stub##name(CQkCmdTarget* target, void* value) {                           \
    return static_cast<CQkPlotBase*>(target)->name(static_cast<type*>(value)); \
  }
QK_PLOT_STUB(GetDataSheet, CString)
QK_PLOT_STUB(SetDataSheet, CString)
QK_PLOT_STUB(GetDerivedLock, int16_t)
QK_PLOT_STUB(SetDerivedLock, int16_t)
#undef QK_PLOT_STUB

template <int N>
int GetColumn(CQkCmdTarget* t, void* v) {
  return static_cast<CQkPlotBase*>(t)->GetColumnText(N, static_cast<CString*>(v));
}
// The vector number is fixed as a template argument, so one body serves the four columns although
// a handler receives no number.
template <int N>
int SetColumn(CQkCmdTarget* t, void* v) {
  return static_cast<CQkPlotBase*>(t)->SetColumnText(N, static_cast<CString*>(v));
}

// Each attribute has a get and a set entry, whose number is the command's base plus the attribute
// id. The four column attributes have consecutive ids, in the order of columns_. The null row
// closes the table.
const QKCMDMAP_ENTRY kPlotEntries[] = {
    {kCmdGetAttribute + kGsysDataSheetAttribute, 0, StubGetDataSheet},
    {kCmdSetAttribute + kGsysDataSheetAttribute, 0, StubSetDataSheet},
    {kCmdGetAttribute + kGsysXColumnAttribute, 0, GetColumn<0>},
    {kCmdSetAttribute + kGsysXColumnAttribute, 0, SetColumn<0>},
    {kCmdGetAttribute + kGsysXColumnAttribute + 1, 0, GetColumn<1>},
    {kCmdSetAttribute + kGsysXColumnAttribute + 1, 0, SetColumn<1>},
    {kCmdGetAttribute + kGsysXColumnAttribute + 2, 0, GetColumn<2>},
    {kCmdSetAttribute + kGsysXColumnAttribute + 2, 0, SetColumn<2>},
    {kCmdGetAttribute + kGsysXColumnAttribute + 3, 0, GetColumn<3>},
    {kCmdSetAttribute + kGsysXColumnAttribute + 3, 0, SetColumn<3>},
    {kCmdGetAttribute + kGsysDerivedLockAttribute, 0, StubGetDerivedLock},
    {kCmdSetAttribute + kGsysDerivedLockAttribute, 0, StubSetDerivedLock},
    {0, 0, nullptr},
};

// A column's floats, block by block; a text column reads as missing.
void AppendColumn(int32_t sheet, int32_t column, std::vector<float>& out) {
  const COL* col = DsGetColumn(sheet, column);
  if (!col || col->length <= 0) return;
  if (col->type != 'F') {
    // As many missing values as the column has rows keep the values of any following columns at
    // their proper places.
    out.insert(out.end(), static_cast<size_t>(col->length), kGsysMissing);
    return;
  }
  // The block is unlocked even when it gave no cells, and such a block still adds its length in
  // missing values.
  for (int32_t b = 0, blocks = DsGetBlockCount(col); b < blocks; ++b) {
    const auto* cells = static_cast<const float*>(DsLockBlockForReading(col, b));
    int32_t n = DsGetBlockLength(col, b);
    if (cells) out.insert(out.end(), cells, cells + n);
    else out.insert(out.end(), static_cast<size_t>(n), kGsysMissing);
    DsUnlockBlock(col, b);
  }
}

int32_t ColumnLength(int32_t sheet, int32_t column) {
  const COL* col = DsGetColumn(sheet, column);
  return col ? col->length : 0;
}

// Runs for the call posted by RequestRecompute: it recomputes first, so that the sheet hears of
// the change when the data is ready.
int RunUpdate(void* argument, intptr_t) {
  auto* plot = static_cast<CQkPlotBase*>(argument);
  plot->UpdateStaleVectors();
  if (CQkCmdObject* owner = plot->GetOwner(); owner) {
    // Climbs the chain of owners and reports to the nearest sheet above the plot.
    for (CQkCmdObject* o = owner; o; o = o->GetOwner())
      if (auto* sheet = dynamic_cast<CQkGraphSheet*>(o)) {
        sheet->ReportChange(plot);
        break;
      }
  }
  // Gives back the reference that RequestRecompute took. It must stay the last use of the plot,
  // which may cease to exist here.
  plot->ReleaseReference();
  return 0;
}

}  // namespace

const QKCMDMAP CQkPlotBase::commandMap = {&CQkCmdTarget::commandMap, kPlotEntries};
const QKCMDMAP* CQkPlotBase::GetCommandMap() const { return &commandMap; }

CQkPlotBase::CQkPlotBase() {
  for (CString& c : columns_) c.clear();
}

CQkPlotBase::~CQkPlotBase() {
  // The derived sheet belongs to this plot alone. Its number stays 0 until StoreColumns has made
  // one.
  if (derivedSheet_) CmdRemoveInvisibleSheet(derivedSheet_);
}

// Takes the data sheet and the column texts, and only from another plot. Any other object changes
// nothing but still returns this.
CQkGraphObject* CQkPlotBase::TakeOverAttributes(CQkGraphObject* other) {
  if (!other) return nullptr;
  if (auto* plot = dynamic_cast<CQkPlotBase*>(other); plot && plot != this) {
    dataSheet_ = plot->dataSheet_;
    for (int i = 0; i < kGsysInputVectors; ++i) columns_[i] = plot->columns_[i];
  }
  return this;
}

// The derived sheet is not copied: were its number shared, both destructors would remove the same
// sheet. The copy makes its own at its first store.
void CQkPlotBase::CopyPlotBase(const CQkPlotBase& other) {
  dataSheet_ = other.dataSheet_;
  for (int i = 0; i < kGsysInputVectors; ++i) columns_[i] = other.columns_[i];
  locked_ = other.locked_;
}

// An input vector answers with its column text, any other with a made-up name: vector 12 gives
// _V12.
std::string CQkPlotBase::GetDerivedColumnName(int16_t vector) {
  if (vector >= 0 && vector < kGsysInputVectors) return columns_[vector];
  return "_V" + std::to_string(vector);
}

std::string CQkPlotBase::DerivedColumnName(int16_t vector) {
  std::string name = GetObjectName() + GetDerivedColumnName(vector);
  // The cut leaves room for the terminating zero. Storing and finding both build the name here, so
  // a shortened name still matches itself.
  if (name.size() > kDsNameSize - 1) name.resize(kDsNameSize - 1);
  return name;
}

namespace {

// The columns a column text names in a sheet: names split by blanks (case
// ignored) or \N for column N; names not found are passed over.
template <class Ref>
std::vector<Ref> NamedColumns(int sheet, const std::string& text) {
  std::vector<Ref> refs;
  if (!sheet) return refs;
  std::istringstream words(text);
  for (std::string w; words >> w;) {
    int column = 0;
    // \3 stands for column 3. Text that is no number reads as 0 and is dropped, as is a column
    // that does not exist.
    if (w.size() > 1 && w[0] == '\\') {
      column = std::atoi(w.c_str() + 1);
      if (column <= 0 || !DsColumnExists(sheet, column)) column = 0;
    } else {
      column = DsFindColumnByName(sheet, w.c_str());
    }
    if (column > 0) refs.push_back({sheet, column});
  }
  return refs;
}

// With an empty name the plot follows whichever data sheet is current at the time of the call.
int SheetByName(const std::string& name) {
  return name.empty() ? CmdGetCurrentDataSheet() : CmdFindDataSheet(name.c_str());
}

// A new float column of the values, or null.
COL* FloatColumn(std::span<const float> values) {
  // The column arrives unfilled, so the loop has to write each block. at is the offset of the
  // present block within values.
  COL* col = DsNewUnfilledColumn(static_cast<int32_t>(values.size()), 'F');
  if (!col) return nullptr;
  for (int32_t b = 0, at = 0, blocks = DsGetBlockCount(col); b < blocks; ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(col, b));
    int32_t n = DsGetBlockLength(col, b);
    std::memcpy(cells, values.data() + at, sizeof(float) * static_cast<size_t>(n));
    DsUnlockBlock(col, b);
    at += n;
  }
  return col;
}

// The columns of the places, no uses taken; null for none or no memory.
template <class Ref>
ColumnList* ListOfColumns(const std::vector<Ref>& places) {
  if (places.empty()) return nullptr;
  ColumnList* list = DsNewColumnList(static_cast<int32_t>(places.size()));
  for (size_t i = 0; list && i < places.size(); ++i)
    if (DsAppendToColumnList(list, DsGetColumn(places[i].sheet, places[i].column)) != 0) DsFreeColumnList(&list);
  return list;
}

}  // namespace

// Derived vectors are looked up in the plot's own sheet by name, input vectors by their text in
// the data sheet. The search is repeated at each call, so no reference is kept that could go out
// of date.
std::vector<CQkPlotBase::ColumnRef> CQkPlotBase::Columns(int16_t vector) {
  std::vector<ColumnRef> refs;
  if (vector < 0) return refs;
  if (vector >= kGsysInputVectors) {
    if (!derivedSheet_) return refs;
    // An emptied vector keeps its named place, without values.
    int column = DsFindColumnByName(derivedSheet_, DerivedColumnName(vector).c_str());
    if (column <= 0 || !DsColumnHasValues(derivedSheet_, column)) return refs;
    refs.push_back({derivedSheet_, column});
    if (auto more = moreColumns_.find(vector); more != moreColumns_.end())
      for (size_t i = 0; i < more->second.used; ++i) refs.push_back({derivedSheet_, more->second.places[i]});
    return refs;
  }
  return NamedColumns<ColumnRef>(SheetByName(dataSheet_), columns_[vector]);
}

int CQkPlotBase::SetDataSheet(CString* v) {
  dataSheet_ = *v;
  // The same column texts now name columns of another sheet, so each input vector and what is
  // derived from it goes stale.
  for (int16_t vector = 0; vector < kGsysInputVectors; ++vector) InvalidateVector(vector);
  return 1;
}

int CQkPlotBase::SetColumnText(int vector, CString* v) {
  // The mask keeps the index within the four columns: 5 becomes 1.
  columns_[vector & 3] = *v;
  InvalidateVector(static_cast<int16_t>(vector & 3));
  return 1;
}

// Marks the class's derived vectors stale once, on first use. Methods that consult or change
// stale_ call it first, so a new plot computes its vectors when they are first asked for.
void CQkPlotBase::Prime() {
  if (primed_) return;
  primed_ = true;
  for (int16_t v : GetOwnDerivedVectors()) stale_.insert(v);
}

// Nothing is computed here. The vector and the derived vectors that list it as a source are
// marked, and MakeCurrent does the work at the next read.
void CQkPlotBase::InvalidateVector(int16_t vector) {
  Prime();
  stale_.insert(vector);
  std::vector<int16_t> sources;
  for (int16_t derived : GetOwnDerivedVectors()) {
    int16_t count = 0;
    // A derived vector without column information is passed over, and sources is overwritten for
    // each one asked.
    if (derived == vector || !GetDerivedColumnInfo(derived, &sources, &count)) continue;
    for (int16_t i = 0; i < count && i < static_cast<int16_t>(sources.size()); ++i)
      if (sources[i] == vector) stale_.insert(derived);
  }
}

// The readers call this before they look at the columns, so derived data is computed on demand.
void CQkPlotBase::MakeCurrent(int16_t vector) {
  Prime();
  // ComputeDerivedData may read vectors itself and so arrive here again. The flag stops that from
  // nesting; a vector met that way keeps its stale mark.
  if (computing_ || !stale_.count(vector)) return;
  // The mark goes before the computation, so a vector that cannot be computed is not tried again
  // at each read, but only once something marks it stale.
  stale_.erase(vector);
  computing_ = true;
  ComputeDerivedData(vector, 0, 0, 0, 0);
  computing_ = false;
}

// Adds up the lengths of the vector's columns, whereas GetVectorRowCount takes the longest:
// columns of 5 and 3 rows give 8 here and 5 there.
int32_t CQkPlotBase::GetVectorLength(int16_t vector) {
  MakeCurrent(vector);
  int32_t n = 0;
  for (const ColumnRef& r : Columns(vector)) n += ColumnLength(r.sheet, r.column);
  return n;
}

int32_t CQkPlotBase::GetVectorRowCount(int16_t vector) {
  MakeCurrent(vector);
  int32_t n = 0;
  for (const ColumnRef& r : Columns(vector)) n = std::max(n, ColumnLength(r.sheet, r.column));
  return n;
}

int32_t CQkPlotBase::GetVectorColumnCount(int16_t vector) { return static_cast<int32_t>(Columns(vector).size()); }

// Columns count from 0, and a number out of range gives 0.
int32_t CQkPlotBase::GetVectorColumnLength(int16_t vector, int32_t column) {
  MakeCurrent(vector);
  std::vector<ColumnRef> refs = Columns(vector);
  if (column < 0 || column >= static_cast<int32_t>(refs.size())) return 0;
  return ColumnLength(refs[column].sheet, refs[column].column);
}

// Joins the columns end to end in their order, so value i of the second column stands at the first
// column's length plus i. The result is a copy that later stores do not change.
std::vector<float> CQkPlotBase::ReadVector(int16_t vector) {
  MakeCurrent(vector);
  std::vector<float> values;
  for (const ColumnRef& r : Columns(vector)) AppendColumn(r.sheet, r.column, values);
  return values;
}

namespace {

// The smallest (or largest) value that is not missing.
int VectorEnd(const std::vector<float>& values, float* value, bool largest) {
  bool any = false;
  float end = 0;
  for (float v : values) {
    if (GsysIsMissingValue(v)) continue;
    // The first present value seeds the result, since starting from 0 would give a wrong minimum
    // for purely positive data. With no present value, *value is left untouched.
    if (!any || (largest ? v > end : v < end)) end = v;
    any = true;
  }
  if (any && value) *value = end;
  return any ? 1 : 0;
}

}  // namespace

int CQkPlotBase::BuildDerivedVector(int16_t target, int16_t source, int32_t rowCount, int32_t repeatCount) {
  if (rowCount < 1 || repeatCount < 1) return 0;
  // The source's first rows, all of it when it is shorter; the row numbers
  // when it is empty.
  std::vector<float> rows = ReadVector(source);
  if (rows.empty()) {
    rows.resize(static_cast<size_t>(rowCount));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<float>(i + 1);
  } else if (rows.size() > static_cast<size_t>(rowCount)) {
    rows.resize(static_cast<size_t>(rowCount));
  }
  std::vector<float> values;
  values.reserve(rows.size() * static_cast<size_t>(repeatCount));
  // With 3 rows and 2 repeats, a source of 5, 6, 7, 8 gives 5, 6, 7, 5, 6, 7, and an empty source
  // gives 1, 2, 3, 1, 2, 3.
  for (int32_t k = 0; k < repeatCount; ++k) values.insert(values.end(), rows.begin(), rows.end());
  return StoreDerivedVector(target, values);
}

int CQkPlotBase::GetVectorMinimum(int16_t vector, float* value, int16_t) {
  return VectorEnd(ReadVector(vector), value, false);
}

int CQkPlotBase::GetVectorMaximum(int16_t vector, float* value, int16_t) {
  return VectorEnd(ReadVector(vector), value, true);
}

// The missing marker is itself positive and gets through the filter; VectorEnd then drops it.
// Without any positive value the result is 0.
int CQkPlotBase::GetVectorSmallestPositive(int16_t vector, float* value, int16_t) {
  std::vector<float> positive;
  for (float v : ReadVector(vector))
    if (v > 0) positive.push_back(v);
  return VectorEnd(positive, value, false);
}

// Copies just the rows that are present in each vector, packed together, so an index means the
// same row in all buffers but not the row's number in the data.
int32_t CQkPlotBase::ReadVectorRows(int32_t* first, int32_t* last, int32_t maximum, int,
                                    std::span<const QkVectorBuffer> vectors) {
  int32_t start = first ? std::max(*first, 0) : 0;
  std::vector<std::vector<float>> data;
  size_t rows = 0;
  size_t room = static_cast<size_t>(std::max(maximum, 0));
  for (const QkVectorBuffer& v : vectors) {
    data.push_back(ReadVector(v.vector));
    rows = std::max(rows, data.back().size());
    // The smallest buffer limits the rows for all, since each row is written to each of them.
    room = std::min(room, v.values.size());
  }
  size_t copied = 0, row = static_cast<size_t>(start);
  for (; row < rows && copied < room; ++row) {
    bool missing = false;
    // A vector that has ended counts as missing, so rows beyond the shortest vector are not
    // copied.
    for (const auto& d : data) missing = missing || row >= d.size() || GsysIsMissingValue(d[row]);
    if (missing) continue;
    for (size_t i = 0; i < data.size(); ++i) vectors[i].values[copied] = data[i][row];
    ++copied;
  }
  // This is the row at which a next call should start. With room for 2 rows and row 1 incomplete,
  // rows 0 and 2 are copied and *last is 3.
  if (last) *last = static_cast<int32_t>(row);
  return static_cast<int32_t>(copied);
}

namespace {

// Built also for the wider vector units, the one to run picked as the
// library loads, so that chunk copies keep up with memcpy.
#if defined(__x86_64__) && defined(__GNUC__)
#define QK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define QK_VECTOR_CLONES
#endif

// Copies n floats with the missing ones as 1.0e30. Magnitudes from 1.0e30
// on, infinities and NaNs have their bits without the sign at or above
// those of 1.0e30, so integer tests find them all without a branch.
QK_VECTOR_CLONES void CopyNormalised(float* out, const float* in, size_t n) {
  // The assertion ties the bit pattern to kGsysMissing, so changing that constant alone stops the
  // build.
  constexpr uint32_t kMissingBits = 0x7149F2CAu;  // 1.0e30f
  static_assert(std::bit_cast<uint32_t>(kGsysMissing) == kMissingBits);
  for (size_t k = 0; k < n; ++k) {
    uint32_t bits;
    // memcpy moves the bits between float and integer without breaking the aliasing rules.
    std::memcpy(&bits, in + k, sizeof bits);
    // The mask is all ones for a missing value and zero otherwise. Clearing the sign lets -2.0e30
    // and minus infinity pass the same test as their positive forms.
    uint32_t missing = (bits & 0x7fffffffu) >= kMissingBits ? 0xffffffffu : 0u;
    // The mask picks either the value's bits or the marker's, so no branch depends on the data.
    bits = (bits & ~missing) | (kMissingBits & missing);
    std::memcpy(out + k, &bits, sizeof bits);
  }
}

// Walks a vector's columns block by block, so chunks copy straight from the
// data system's cells.
class VectorCursor {
 public:
  // Null columns are allowed in the list and are passed over by Ready.
  explicit VectorCursor(std::vector<const COL*> columns) : columns_(std::move(columns)) {}
  // The destructor unlocks the present block, so a copied cursor would unlock it a second time.
  VectorCursor(const VectorCursor&) = delete;
  VectorCursor& operator=(const VectorCursor&) = delete;
  ~VectorCursor() { Release(); }
  // Copies n values (1.0e30 for missing ones and past the end) to out.
  void Read(float* out, size_t n) {
    while (n > 0) {
      // Filling up past the end lets vectors of unequal length be read side by side in equal
      // chunks.
      if (!Ready()) {
        std::fill(out, out + n, kGsysMissing);
        return;
      }
      // A copy stops at the end of the present block, and the loop goes on in the next one.
      size_t take = std::min(n, static_cast<size_t>(length_ - at_));
      // Without cells, from a column that is not float or a lock that gave nothing, the rows still
      // count and read as missing.
      if (cells_) {
        CopyNormalised(out, cells_ + at_, take);
      } else {
        std::fill(out, out + take, kGsysMissing);
      }
      out += take;
      n -= take;
      at_ += static_cast<int32_t>(take);
    }
  }

 private:
  // A block with values left, moving to the next block or column when the
  // present one is used up; false at the end of the last column.
  bool Ready() {
    // This loops instead of stepping once, because a block may be empty and a column may have
    // none.
    while (!locked_ || at_ >= length_) {
      // Release also moves block_ on, so it has to come before the next block is looked up.
      Release();
      if (column_ >= columns_.size()) return false;
      const COL* col = columns_[column_];
      if (!col || block_ >= DsGetBlockCount(col)) {
        ++column_;
        block_ = 0;
        continue;
      }
      length_ = DsGetBlockLength(col, block_);
      // Only float blocks are locked, and Release uses cells_ to tell whether there is a lock to
      // undo.
      cells_ = col->type == 'F' ? static_cast<const float*>(DsLockBlockForReading(col, block_)) : nullptr;
      locked_ = true;
      at_ = 0;
    }
    return true;
  }
  void Release() {
    if (!locked_) return;
    // The unlock needs the block's own number, so block_ may be raised only afterwards.
    if (cells_) DsUnlockBlock(columns_[column_], block_);
    cells_ = nullptr;
    locked_ = false;
    ++block_;
  }

  std::vector<const COL*> columns_;
  size_t column_ = 0;
  // length_ and at_ count values within the present block. block_ is the block's index in the
  // present column and starts again at 0 with each column.
  int32_t block_ = 0, length_ = 0, at_ = 0;
  const float* cells_ = nullptr;
  bool locked_ = false;
};

}  // namespace

// Unlike ReadVectorRows this keeps incomplete rows, so the rows handed over are consecutive. The
// buffers are refilled from the front for each chunk, and the sink must be done with them when it
// returns.
int CQkPlotBase::ReadVectorsInChunks(CQkVectorChunkSink* sink, void* record, int32_t chunkSize, int,
                                     std::span<const QkVectorBuffer> vectors) {
  if (!sink || vectors.empty()) return 0;
  size_t chunk = static_cast<size_t>(std::max(chunkSize, 0));
  std::vector<std::unique_ptr<VectorCursor>> cursors;
  size_t rows = 0;
  for (const QkVectorBuffer& v : vectors) {
    // Must come before Columns, because computing the vector can change which columns it has.
    MakeCurrent(v.vector);
    std::vector<const COL*> columns;
    size_t length = 0;
    for (const ColumnRef& r : Columns(v.vector)) {
      const COL* col = DsGetColumn(r.sheet, r.column);
      columns.push_back(col);
      length += col ? static_cast<size_t>(col->length) : 0;
    }
    cursors.push_back(std::make_unique<VectorCursor>(std::move(columns)));
    rows = std::max(rows, length);
    // A chunk must fit the smallest buffer, whatever size was asked for.
    chunk = std::min(chunk, v.values.size());
  }
  // With a chunk of 0 the loop below would not advance.
  if (chunk == 0) return 0;
  for (size_t at = 0; at < rows; at += chunk) {
    // The last chunk may be shorter: 10 rows in chunks of 4 arrive as 4, 4 and 2.
    size_t n = std::min(chunk, rows - at);
    for (size_t i = 0; i < cursors.size(); ++i) cursors[i]->Read(vectors[i].values.data(), n);
    // A zero from the sink ends the reading and is passed on as 0. If there are no rows, the sink
    // is not called and the result is 1.
    if (!sink->OnVectorChunk(static_cast<int32_t>(n), record)) return 0;
  }
  return 1;
}

int CQkPlotBase::StoreDerivedVector(int16_t vector, std::span<const float> values) {
  // Input vectors belong to the data sheet and cannot be stored here. Empty values for a derived
  // vector do not fail but empty it.
  if (vector < kGsysInputVectors) return 0;
  if (values.empty()) return StoreColumns(vector, {});
  COL* col = FloatColumn(values);
  return col ? StoreColumns(vector, {col}) : 0;
}

int CQkPlotBase::StoreDerivedColumn(int16_t vector, const COL* column) {
  if (vector < kGsysInputVectors) return 0;
  if (!column || column->length <= 0) return StoreColumns(vector, {});
  COL* copy = DsCopyColumn(column);
  return copy ? StoreColumns(vector, {copy}) : 0;
}

int CQkPlotBase::StoreDerivedColumns(int16_t vector, const ColumnList* list) {
  if (vector < kGsysInputVectors || !list) return 0;
  std::vector<COL*> copies;
  for (int16_t i = 0; i < list->count; ++i) {
    const COL* column = list->columns[i];
    // Empty columns are passed over, so the stored vector may have fewer columns than the list. If
    // none is left, the vector is emptied.
    if (!column || column->length <= 0) continue;
    COL* copy = DsCopyColumn(column);
    if (!copy) {
      // StoreColumns has not taken these copies yet, so they are released here.
      for (COL*& c : copies) DsReleaseObject(&c);
      return 0;
    }
    copies.push_back(copy);
  }
  return StoreColumns(vector, std::move(copies));
}

// Takes over the columns passed in, on failure too. The first goes to the place named after the
// vector; the others go to unnamed places recorded in moreColumns_.
int CQkPlotBase::StoreColumns(int16_t vector, std::vector<COL*> columns) {
  // Uses not yet handed to the sheet go with any failure.
  auto fail = [&columns](size_t from) {
    // Columns before from already belong to the sheet and must not be released again.
    for (size_t i = from; i < columns.size(); ++i) DsReleaseObject(&columns[i]);
    return 0;
  };
  if (!derivedSheet_) {
    // A name of the plot's own; one that exists already is passed over.
    static int serial = 0;
    for (int tries = 0; tries < 1000 && !derivedSheet_; ++tries)
      derivedSheet_ = static_cast<int16_t>(CmdNewInvisibleSheet(("PlotData" + std::to_string(++serial)).c_str()));
    if (!derivedSheet_) return fail(0);
  }
  std::string name = DerivedColumnName(vector);
  int first = DsFindColumnByName(derivedSheet_, name.c_str());
  MoreColumns& more = moreColumns_[vector];
  // The old further columns are emptied first, or a shorter new list would leave their values
  // behind. The places themselves stay for reuse: after three columns and then one, used is 0 but
  // two places remain.
  for (size_t i = 0; i < more.used; ++i) DsClearColumnValues(derivedSheet_, more.places[i]);
  more.used = 0;
  if (columns.empty()) {
    if (first > 0) DsClearColumnValues(derivedSheet_, first);
    // An emptied vector is up to date, so the next read does not compute it again.
    stale_.erase(vector);
    return 1;
  }
  if (first <= 0) {
    first = DsAppendColumn(derivedSheet_, 'F');
    if (first <= 0) return fail(0);
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    int32_t place = first;
    if (i > 0) {
      // Column i uses places[i - 1], so a new place is appended only when fewer than i exist.
      if (more.places.size() < i) {
        int made = DsAppendColumn(derivedSheet_, 'F');
        if (made <= 0) return fail(i);
        more.places.push_back(made);
      }
      place = more.places[i - 1];
    }
    if (DsReplaceColumn(derivedSheet_, place, columns[i]) != 0) return fail(i);
    // Raised only after the column is in place, so Columns does not list a place that was not
    // filled, even if a later one fails.
    if (i > 0) more.used = i;
  }
  // The name goes on after the new column is in place. Columns finds the vector by this name.
  DsSetColumnName(derivedSheet_, first, name.c_str());
  // Stored values count as current, so MakeCurrent will not compute over them until the vector is
  // invalidated.
  stale_.erase(vector);
  return 1;
}

// The column returned is one the caller must release. A vector without values gives null; one of
// several columns, or of another type, is built anew as a single float column.
COL* CQkPlotBase::ReadVectorAsColumn(int16_t vector) {
  MakeCurrent(vector);
  std::vector<ColumnRef> refs = Columns(vector);
  // A float vector of one column is shared, not copied.
  if (refs.size() == 1) {
    const COL* only = DsGetColumn(refs[0].sheet, refs[0].column);
    if (only && only->type == 'F' && only->length > 0) return DsCopyColumn(only);
  }
  std::vector<float> values = ReadVector(vector);
  return values.empty() ? nullptr : FloatColumn(values);
}

ColumnList* CQkPlotBase::ReadVectorAsColumnList(int16_t vector) {
  MakeCurrent(vector);
  std::vector<ColumnRef> refs = Columns(vector);
  return ListOfColumns(refs);
}

// Only the first column is reported, even when the vector has more.
int CQkPlotBase::GetVectorReference(int16_t vector, int16_t* sheet, int16_t* column) {
  MakeCurrent(vector);
  std::vector<ColumnRef> refs = Columns(vector);
  if (refs.empty()) return 0;
  if (sheet) *sheet = static_cast<int16_t>(refs[0].sheet);
  if (column) *column = static_cast<int16_t>(refs[0].column);
  return 1;
}

std::string CQkPlotBase::GetVectorSheetName(int16_t vector) {
  // Derived vectors name the plot's own sheet, input vectors the data sheet. A negative vector
  // gives 0 and so an empty name.
  int sheet = vector >= kGsysInputVectors ? derivedSheet_ : vector >= 0 ? SheetByName(dataSheet_) : 0;
  char text[64] = {};
  return sheet && DsSheetNameByNumber(sheet, text) == 0 ? std::string(text) : std::string();
}

// Resolves the sheet and column texts passed in, not those of the plot, by the same rules as the
// plot's input vectors.
ColumnList* CQkPlotBase::GetVectorColumnList(const CString& sheet, const CString& columns, int16_t) {
  struct Place {
    int32_t sheet, column;
  };
  std::vector<Place> places = NamedColumns<Place>(SheetByName(sheet), columns);
  return ListOfColumns(places);
}

void CQkPlotBase::UpdateStaleVectors() {
  Prime();
  // MakeCurrent erases from stale_, so the walk goes over a copy.
  std::set<int16_t> stale = stale_;
  for (int16_t v : stale) MakeCurrent(v);
}

void CQkPlotBase::RequestRecompute() {
  if (!update_) update_ = UtlRef<CQkDeferredCall>(UtlNewDeferredCall(0, 0));
  // One pending call is enough, since it updates whatever is stale when it runs. Returning before
  // the reference is taken keeps references and posted calls equal in number.
  if (update_->IsPending()) return;
  AddReference();  // the posted call holds the plot
  update_->Post(RunUpdate, this);
}

// Works as all or nothing: matrix column j extends the holder's column j, and columns beyond the
// holder's count are added. With 2 columns held, a matrix of 2 rows by 3 columns lengthens both by
// 2 and adds a third of length 2.
int QkAppendMatrixToHolder(DsResultHolder** holder, const FLOATMAT* matrix) {
  if (!holder || !matrix || matrix->rows < 0 || matrix->cols < 0) return 0;
  bool made = false;
  if (!*holder) {
    *holder = DsNewResultHolder(nullptr);
    if (!*holder) return 0;
    made = true;
  }
  // A matrix without rows succeeds, and the holder then exists even if it had to be made here.
  if (matrix->rows == 0) return 1;
  ColumnList* own = (*holder)->columns;
  // The count before any change separates the columns to extend from those to add, and tells the
  // undoing below where to stop.
  const int16_t before = own->count;
  std::vector<int32_t> lengths;  // of the holder's columns that grew
  std::vector<float> values(static_cast<size_t>(matrix->rows));
  bool ok = true;
  for (int32_t j = 0; ok && j < matrix->cols; ++j) {
    // Column j of the matrix, read down its rows.
    for (size_t i = 0; i < values.size(); ++i) values[i] = matrix->Values()[i * static_cast<size_t>(matrix->cols) + j];
    COL* part = FloatColumn(values);
    if (!part) {
      ok = false;
    } else if (j < before) {
      // The length is noted before the column grows. It is dropped again if the growth fails, so
      // lengths lists just the columns that have to be cut back.
      lengths.push_back(own->columns[j]->length);
      ok = DsConcatColumns(own->columns[j], part) == 0;
      if (!ok) lengths.pop_back();
      // The values have been joined to the held column, so the part is released in either case. A
      // part appended to the list below stays with the list instead.
      DsReleaseObject(&part);
    } else if (DsAppendToColumnList(own, part) != 0) {
      DsReleaseObject(&part);
      ok = false;
    }
  }
  if (ok) return 1;
  // As it was: no column made here, the others at their lengths.
  while (own->count > before) DsReleaseObject(&own->columns[--own->count]);
  // Columns are extended in order from the first, so entry j of lengths belongs to column j.
  for (size_t j = 0; j < lengths.size(); ++j) DsSetColumnLength(own->columns[j], lengths[j], 1);
  // A holder the caller passed in stays; one made in this call is freed again.
  if (made) DsFreeResultHolder(holder);
  return 0;
}
