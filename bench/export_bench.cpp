// EXPORTDS of 10^6 rows of 8 float columns (QUVA_EXPORT_BENCH_ROWS changes
// the row count) shown as 'M' with precision 7, into a file in a private
// directory under the temporary directory. The baseline writes the same
// floats with std::to_chars (general, precision 7), each followed by a
// comma, into one buffer that it then writes to a file at once; the export
// should keep at least half of that throughput. Both report the bytes they
// write. The EPS assembly's cases come from eps_assemble.h.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_boxes.h"
#include "commands/sheet_text.h"
#include "engine_context.h"
#include "eps_assemble.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qksheet.h"
#include "qkview.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 8;

int32_t Rows() {
  const char* text = std::getenv("QUVA_EXPORT_BENCH_ROWS");
  const long rows = text ? std::atol(text) : 1000000;
  return int32_t(rows > 0 ? rows : 1000000);
}

// The sheet "Export" and the floats it holds, column by column; the
// directory the files go to, gone at exit.
struct ExportData {
  ExportData() {
    std::string pattern = std::string(ProjGetDirectory(kProjTempDir)) + "/quva_export_bench_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) dir = name.data();
    rows = Rows();
    InterpContext* context = BenchContext();
    DsNewDataSheet(context->dataSet, "Export", &sheet, -1);
    std::mt19937 random(20261227u);
    values.resize(size_t(rows) * kColumns);
    for (int c = 0; c < kColumns; ++c) {
      COL* column = DsNewUnfilledColumn(rows, 'F');
      for (int32_t b = 0; column && b < DsGetBlockCount(column); ++b) {
        auto* cells = static_cast<float*>(DsLockBlock(column, b));
        const int32_t first = b * int32_t(DsGetMaxBlockBytes() / 4);
        for (int32_t i = 0; i < DsGetBlockLength(column, b); ++i) {
          // 1 to 7 significant digits, a third of them negative, scaled
          // from 1e-4 to 1e4.
          const int digits = 1 + int(random() % 7);
          int32_t mantissa = 1 + int32_t(random() % 9);
          for (int k = 1; k < digits; ++k) mantissa = mantissa * 10 + int32_t(random() % 10);
          float value = float(mantissa) * std::pow(10.0f, float(int(random() % 9) - 4 - digits + 1));
          if (random() % 3 == 0) value = -value;
          cells[i] = value;
          values[size_t(first + i) * kColumns + size_t(c)] = value;
        }
        DsUnlockBlock(column, b);
      }
      DsCreateColumn(sheet, c + 1, 'F');
      DsStoreColumn(sheet, c + 1, column);
      DsReleaseObject(&column);
      DsSetColumnFormat(sheet, c + 1, 12, 'R', 'M', 7);
    }
  }
  ~ExportData() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }

  std::string dir;
  int32_t rows = 0;
  int16_t sheet = -1;
  std::vector<float> values;  // row by row
};

ExportData& Data() {
  static ExportData data;
  return data;
}

void BaselineToChars(benchmark::State& state) {
  ExportData& data = Data();
  const std::string path = data.dir + "/baseline.csv";
  std::vector<char> buffer(data.values.size() * 16 + data.values.size() / kColumns);
  size_t bytes = 0;
  for (auto _ : state) {
    char* at = buffer.data();
    for (size_t i = 0; i < data.values.size(); ++i) {
      at = std::to_chars(at, at + 16, double{data.values[i]}, std::chars_format::general, 7).ptr;
      *at++ = ',';
      if (i % kColumns == kColumns - 1) *at++ = '\n';
    }
    bytes = size_t(at - buffer.data());
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file || std::fwrite(buffer.data(), 1, bytes, file) != bytes) state.SkipWithError("the write failed");
    if (file) std::fclose(file);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BaselineToChars)->Name("export/baseline_to_chars")->Unit(benchmark::kMillisecond);

void ExportFloats(benchmark::State& state) {
  ExportData& data = Data();
  const std::string path = data.dir + "/export.csv";
  const std::string text = "datasheet = Export quotes = N to " + path;
  for (auto _ : state)
    if (PrintExportCommand(text.c_str(), -1, -1, 'E') != 1) state.SkipWithError("the export failed");
  std::error_code ignored;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path, ignored)));
}
BENCHMARK(ExportFloats)->Name("export/exportds_floats")->Unit(benchmark::kMillisecond);

}  // namespace

// BM_ExportWmf and BM_ExportBmp export a sheet of N boxes through the sheet
// controller to a Windows metafile and to a Windows bitmap; their baseline
// paints 1024 boxes straight onto a metafile surface.
namespace {

using bench_boxes::Box;
using bench_boxes::PaintBox;

// A box that gives its corners, from which the raster export takes the
// drawn bounds.
class CorneredBox : public Box {
 public:
  using Box::Box;
  int GetHandlePoint(QkPointValue* first, QkPointValue* second, QkPointValue* anchor) override {
    *first = {float(rect.x0), float(rect.y1)};
    *second = {float(rect.x1), float(rect.y0)};
    *anchor = *first;
    return 1;
  }
};

QkRect SheetBoxRect(int i) {
  auto x = static_cast<int16_t>((i * 97) % 3800), y = static_cast<int16_t>((i * 61) % 4940);
  return {x, y, static_cast<int16_t>(x + 60), static_cast<int16_t>(y + 60)};
}

void DirectSheetBoxes(benchmark::State& state) {
  for (auto _ : state) {
    CDC dc;
    dc.Attach(CreateMetaFile(nullptr));
    {
      UtlRef<CQkDCSurface> surface(new CQkDCSurface(&dc, nullptr, HWND{}));
      surface->SetSurfaceFlags(1);
      for (int i = 0; i < 1024; ++i) PaintBox(surface.get(), SheetBoxRect(i), static_cast<int16_t>(i % 16));
      surface->ReleaseDC();
    }
    HDC handle = dc.m_hDC;
    dc.Detach();
    DeleteMetaFile(CloseMetaFile(handle));
  }
}
BENCHMARK(DirectSheetBoxes)->Name("BM_ExportWmf/baseline_direct_1024")->Unit(benchmark::kMillisecond);
BENCHMARK(DirectSheetBoxes)->Name("BM_ExportBmp/baseline_direct_1024")->Unit(benchmark::kMillisecond);

// A sheet of N boxes on a view's controller, exported N times over.
void ExportSheet(benchmark::State& state, int16_t format, const char* name) {
  const auto n = static_cast<int>(state.range(0));
  const std::string path = Data().dir + "/" + name;
  HWND window = CreateClientWindow(640, 480);
  auto* view = new CGraphView(window, nullptr);
  UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
  for (int i = 0; i < n; ++i) {
    UtlRef<CorneredBox> box(new CorneredBox(SheetBoxRect(i), static_cast<int16_t>(i % 16)));
    box->SetObjectName("b" + std::to_string(i));
    sheet->AddObject(box.get());
  }
  sheet->SetReadyToDraw(0);
  CQkGraphSheetController* controller = view->GetController();
  controller->SetSheet(sheet.get());
  sheet->AttachController(controller);
  controller->SetView(view);
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  for (auto _ : state)
    if (controller->ExportThroughMetafile(path.c_str(), format) != 1) state.SkipWithError("the export failed");
  state.SetComplexityN(n);
  sheet->DetachController(controller);
  controller->SetView(nullptr);
  delete view;
  DestroyWindow(window);
}

void ExportWmf(benchmark::State& state) { ExportSheet(state, 18, "sheet.wmf"); }
void ExportBmp(benchmark::State& state) { ExportSheet(state, 1, "sheet.bmp"); }
// The tests' brief run stops at 4096 boxes: attaching a sheet is slow under
// the sanitizers.
const int kLargestSheet = std::getenv("QUVA_EXPORT_BENCH_BRIEF") ? 4096 : 65536;
BENCHMARK(ExportWmf)->Name("BM_ExportWmf")->RangeMultiplier(4)->Range(1024, kLargestSheet)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportBmp)->Name("BM_ExportBmp")->RangeMultiplier(4)->Range(1024, kLargestSheet)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
