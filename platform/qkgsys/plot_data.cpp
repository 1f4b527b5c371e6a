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

namespace {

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
template <int N>
int SetColumn(CQkCmdTarget* t, void* v) {
  return static_cast<CQkPlotBase*>(t)->SetColumnText(N, static_cast<CString*>(v));
}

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
    out.insert(out.end(), static_cast<size_t>(col->length), kGsysMissing);
    return;
  }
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

int RunUpdate(void* argument, intptr_t) {
  auto* plot = static_cast<CQkPlotBase*>(argument);
  plot->UpdateStaleVectors();
  if (CQkCmdObject* owner = plot->GetOwner(); owner) {
    for (CQkCmdObject* o = owner; o; o = o->GetOwner())
      if (auto* sheet = dynamic_cast<CQkGraphSheet*>(o)) {
        sheet->ReportChange(plot);
        break;
      }
  }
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
  if (derivedSheet_) CmdRemoveInvisibleSheet(derivedSheet_);
}

void CQkPlotBase::CopyPlotBase(const CQkPlotBase& other) {
  dataSheet_ = other.dataSheet_;
  for (int i = 0; i < kGsysInputVectors; ++i) columns_[i] = other.columns_[i];
  locked_ = other.locked_;
}

std::string CQkPlotBase::GetDerivedColumnName(int16_t vector) {
  if (vector >= 0 && vector < kGsysInputVectors) return columns_[vector];
  return "_V" + std::to_string(vector);
}

std::string CQkPlotBase::DerivedColumnName(int16_t vector) {
  std::string name = GetObjectName() + GetDerivedColumnName(vector);
  if (name.size() > kDsNameSize - 1) name.resize(kDsNameSize - 1);
  return name;
}

std::vector<CQkPlotBase::ColumnRef> CQkPlotBase::Columns(int16_t vector) {
  std::vector<ColumnRef> refs;
  if (vector < 0) return refs;
  if (vector >= kGsysInputVectors) {
    if (!derivedSheet_) return refs;
    int column = DsFindColumnByName(derivedSheet_, DerivedColumnName(vector).c_str());
    if (column > 0) refs.push_back({derivedSheet_, column});
    return refs;
  }
  int sheet = dataSheet_.empty() ? CmdGetCurrentDataSheet() : CmdFindDataSheet(dataSheet_.c_str());
  if (!sheet) return refs;
  std::istringstream words(columns_[vector]);
  for (std::string w; words >> w;) {
    int column = 0;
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

void CQkPlotBase::MakeCurrent(int16_t vector) {
  if (computing_ || !stale_.count(vector)) return;
  stale_.erase(vector);
  computing_ = true;
  ComputeDerivedData(vector, 0, 0, 0, 0);
  computing_ = false;
}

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

int32_t CQkPlotBase::GetVectorColumnLength(int16_t vector, int32_t column) {
  MakeCurrent(vector);
  std::vector<ColumnRef> refs = Columns(vector);
  if (column < 0 || column >= static_cast<int32_t>(refs.size())) return 0;
  return ColumnLength(refs[column].sheet, refs[column].column);
}

std::vector<float> CQkPlotBase::ReadVector(int16_t vector) {
  MakeCurrent(vector);
  std::vector<float> values;
  for (const ColumnRef& r : Columns(vector)) AppendColumn(r.sheet, r.column, values);
  return values;
}

int32_t CQkPlotBase::ReadVectorRows(int32_t* first, int32_t* last, int32_t maximum, int,
                                    std::span<const QkVectorBuffer> vectors) {
  int32_t start = first ? std::max(*first, 0) : 0;
  std::vector<std::vector<float>> data;
  size_t rows = 0;
  size_t room = static_cast<size_t>(std::max(maximum, 0));
  for (const QkVectorBuffer& v : vectors) {
    data.push_back(ReadVector(v.vector));
    rows = std::max(rows, data.back().size());
    room = std::min(room, v.values.size());
  }
  size_t copied = 0, row = static_cast<size_t>(start);
  for (; row < rows && copied < room; ++row) {
    bool missing = false;
    for (const auto& d : data) missing = missing || row >= d.size() || GsysIsMissingValue(d[row]);
    if (missing) continue;
    for (size_t i = 0; i < data.size(); ++i) vectors[i].values[copied] = data[i][row];
    ++copied;
  }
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
  constexpr uint32_t kMissingBits = 0x7149F2CAu;  // 1.0e30f
  static_assert(std::bit_cast<uint32_t>(kGsysMissing) == kMissingBits);
  for (size_t k = 0; k < n; ++k) {
    uint32_t bits;
    std::memcpy(&bits, in + k, sizeof bits);
    uint32_t missing = (bits & 0x7fffffffu) >= kMissingBits ? 0xffffffffu : 0u;
    bits = (bits & ~missing) | (kMissingBits & missing);
    std::memcpy(out + k, &bits, sizeof bits);
  }
}

// Walks a vector's columns block by block, so chunks copy straight from the
// data system's cells.
class VectorCursor {
 public:
  explicit VectorCursor(std::vector<const COL*> columns) : columns_(std::move(columns)) {}
  VectorCursor(const VectorCursor&) = delete;
  VectorCursor& operator=(const VectorCursor&) = delete;
  ~VectorCursor() { Release(); }
  // Copies n values (1.0e30 for missing ones and past the end) to out.
  void Read(float* out, size_t n) {
    while (n > 0) {
      if (!Ready()) {
        std::fill(out, out + n, kGsysMissing);
        return;
      }
      size_t take = std::min(n, static_cast<size_t>(length_ - at_));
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
    while (!locked_ || at_ >= length_) {
      Release();
      if (column_ >= columns_.size()) return false;
      const COL* col = columns_[column_];
      if (!col || block_ >= DsGetBlockCount(col)) {
        ++column_;
        block_ = 0;
        continue;
      }
      length_ = DsGetBlockLength(col, block_);
      cells_ = col->type == 'F' ? static_cast<const float*>(DsLockBlockForReading(col, block_)) : nullptr;
      locked_ = true;
      at_ = 0;
    }
    return true;
  }
  void Release() {
    if (!locked_) return;
    if (cells_) DsUnlockBlock(columns_[column_], block_);
    cells_ = nullptr;
    locked_ = false;
    ++block_;
  }

  std::vector<const COL*> columns_;
  size_t column_ = 0;
  int32_t block_ = 0, length_ = 0, at_ = 0;
  const float* cells_ = nullptr;
  bool locked_ = false;
};

}  // namespace

int CQkPlotBase::ReadVectorsInChunks(CQkVectorChunkSink* sink, void* record, int32_t chunkSize, int,
                                     std::span<const QkVectorBuffer> vectors) {
  if (!sink || vectors.empty()) return 0;
  size_t chunk = static_cast<size_t>(std::max(chunkSize, 0));
  std::vector<std::unique_ptr<VectorCursor>> cursors;
  size_t rows = 0;
  for (const QkVectorBuffer& v : vectors) {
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
    chunk = std::min(chunk, v.values.size());
  }
  if (chunk == 0) return 0;
  for (size_t at = 0; at < rows; at += chunk) {
    size_t n = std::min(chunk, rows - at);
    for (size_t i = 0; i < cursors.size(); ++i) cursors[i]->Read(vectors[i].values.data(), n);
    if (!sink->OnVectorChunk(static_cast<int32_t>(n), record)) return 0;
  }
  return 1;
}

int CQkPlotBase::StoreDerivedVector(int16_t vector, std::span<const float> values) {
  if (vector < kGsysInputVectors) return 0;
  if (!derivedSheet_) {
    // A name of the plot's own; one that exists already is passed over.
    static int serial = 0;
    for (int tries = 0; tries < 1000 && !derivedSheet_; ++tries)
      derivedSheet_ = static_cast<int16_t>(CmdNewInvisibleSheet(("PlotData" + std::to_string(++serial)).c_str()));
    if (!derivedSheet_) return 0;
  }
  std::string name = DerivedColumnName(vector);
  int column = DsFindColumnByName(derivedSheet_, name.c_str());
  if (values.empty()) {
    if (column > 0) DsClearColumn(derivedSheet_, column);
    stale_.erase(vector);
    return 1;
  }
  if (column <= 0) {
    column = DsAppendColumn(derivedSheet_, 'F');
    if (column <= 0) return 0;
  }
  COL* col = DsNewUnfilledColumn(static_cast<int32_t>(values.size()), 'F');
  if (!col) return 0;
  for (int32_t b = 0, at = 0, blocks = DsGetBlockCount(col); b < blocks; ++b) {
    auto* cells = static_cast<float*>(DsLockBlock(col, b));
    int32_t n = DsGetBlockLength(col, b);
    std::memcpy(cells, values.data() + at, sizeof(float) * static_cast<size_t>(n));
    DsUnlockBlock(col, b);
    at += n;
  }
  if (DsReplaceColumn(derivedSheet_, column, col) != 0) {
    DsReleaseObject(&col);
    return 0;
  }
  DsSetColumnName(derivedSheet_, column, name.c_str());
  stale_.erase(vector);
  return 1;
}

void CQkPlotBase::UpdateStaleVectors() {
  std::set<int16_t> stale = stale_;
  for (int16_t v : stale) MakeCurrent(v);
}

void CQkPlotBase::RequestRecompute() {
  if (!update_) update_ = UtlRef<CQkDeferredCall>(UtlNewDeferredCall(0, 0));
  if (update_->IsPending()) return;
  AddReference();  // the posted call holds the plot
  update_->Post(RunUpdate, this);
}
