// IMPORT through the data-translation library: a Stata file of 10^6 records
// of 8 doubles (QUVA_TRANSLATE_BENCH_ROWS changes the count), written once by
// ReadStat's own writer. The baseline is ReadStat parsing the same file with
// handlers that only sum the values; the import should keep at least half of
// that throughput. An old-format worksheet of the same values read by the
// OLDLOTUS reader is measured beside it (reported only). The files live in a
// private directory under the temporary directory, removed at exit.
#include <benchmark/benchmark.h>
#include <readstat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "engine_context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"

namespace {

namespace fs = std::filesystem;

constexpr int kVariables = 8;
constexpr int16_t kStataType = 10, kOldLotusType = 12;

BenchFiles& Files() {
  static BenchFiles files("quva_translate_bench");
  return files;
}

int32_t Rows() {
  const char* text = std::getenv("QUVA_TRANSLATE_BENCH_ROWS");
  long rows = text ? std::atol(text) : 1000000;
  return static_cast<int32_t>(rows > 0 && rows <= 10000000 ? rows : 1000000);
}

double Value(std::mt19937& random) { return (static_cast<double>(random() % 2000001) - 1000000.0) / 64.0; }

ssize_t WriteBytes(const void* bytes, size_t n, void* file) {
  return static_cast<ssize_t>(std::fwrite(bytes, 1, n, static_cast<FILE*>(file)));
}

struct BenchFile {
  std::string path;
  size_t bytes = 0;
};

size_t FileSize(const std::string& path) {
  std::error_code ignored;
  return static_cast<size_t>(fs::file_size(path, ignored));
}

const BenchFile& StataFile() {
  static BenchFile file = [] {
    BenchFile made;
    made.path = (Files().Dir() / "values.dta").string();
    FILE* out = std::fopen(made.path.c_str(), "wb");
    if (!out) return made;
    readstat_writer_t* writer = readstat_writer_init();
    readstat_set_data_writer(writer, WriteBytes);
    readstat_variable_t* variables[kVariables];
    for (int v = 0; v < kVariables; ++v) {
      const std::string name = "v" + std::to_string(v);
      variables[v] = readstat_add_variable(writer, name.c_str(), READSTAT_TYPE_DOUBLE, 0);
    }
    const int32_t rows = Rows();
    std::mt19937 random(20261227u);
    if (readstat_begin_writing_dta(writer, out, rows) == READSTAT_OK) {
      for (int32_t r = 0; r < rows; ++r) {
        readstat_begin_row(writer);
        for (int v = 0; v < kVariables; ++v) readstat_insert_double_value(writer, variables[v], Value(random));
        readstat_end_row(writer);
      }
      readstat_end_writing(writer);
    }
    readstat_writer_free(writer);
    std::fclose(out);
    made.bytes = FileSize(made.path);
    return made;
  }();
  return file;
}

void PutWord(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// The same kind of values as NUMBER cells, row by row, in as many rows as a
// sheet of the old releases holds (8192).
const BenchFile& OldWorksheet() {
  static BenchFile file = [] {
    BenchFile made;
    made.path = (Files().Dir() / "values.wk1").string();
    std::string bytes;
    PutWord(bytes, 0);
    PutWord(bytes, 2);
    PutWord(bytes, 1030);
    const int32_t rows = std::min<int32_t>(Rows(), 8192);
    std::mt19937 random(20261227u);
    for (int32_t r = 0; r < rows; ++r) {
      for (int v = 0; v < kVariables; ++v) {
        PutWord(bytes, 14);
        PutWord(bytes, 13);
        bytes += '\xFF';
        PutWord(bytes, v);
        PutWord(bytes, r);
        const double value = Value(random);
        char raw[8];
        std::memcpy(raw, &value, 8);
        bytes.append(raw, 8);
      }
    }
    PutWord(bytes, 1);
    PutWord(bytes, 0);
    FILE* out = std::fopen(made.path.c_str(), "wb");
    if (!out) return made;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    made.bytes = bytes.size();
    return made;
  }();
  return file;
}

int KeepVariable(int, readstat_variable_t*, const char*, void*) { return READSTAT_HANDLER_OK; }

int SumValue(int, readstat_variable_t*, readstat_value_t value, void* sum) {
  *static_cast<double*>(sum) += readstat_double_value(value);
  return READSTAT_HANDLER_OK;
}

void BaselineParse(benchmark::State& state) {
  const BenchFile& file = StataFile();
  for (auto _ : state) {
    double sum = 0;
    readstat_parser_t* parser = readstat_parser_init();
    // The parser hands values over only for variables a handler has seen.
    readstat_set_variable_handler(parser, KeepVariable);
    readstat_set_value_handler(parser, SumValue);
    if (readstat_parse_dta(parser, file.path.c_str(), &sum) != READSTAT_OK) state.SkipWithError("the parse failed");
    readstat_parser_free(parser);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes));
}
BENCHMARK(BaselineParse)->Name("translate/baseline_readstat")->Unit(benchmark::kMillisecond);

void Import(benchmark::State& state, const BenchFile& file, int16_t type) {
  BenchContext();
  for (auto _ : state) {
    int sheet = ImportDataFile(type, file.path.c_str(), "Imported", -1, nullptr, nullptr, 1, 0, -1, 1, 0, nullptr, 0,
                               1, 0, 1, 1);
    if (sheet < 0 || DsGetColumnCount(sheet) != kVariables) state.SkipWithError("the import failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes));
}
void ImportStata(benchmark::State& state) { Import(state, StataFile(), kStataType); }
void ImportWorksheet(benchmark::State& state) { Import(state, OldWorksheet(), kOldLotusType); }
BENCHMARK(ImportStata)->Name("translate/import_stata")->Unit(benchmark::kMillisecond);
BENCHMARK(ImportWorksheet)->Name("translate/oldlotus_wk1")->Unit(benchmark::kMillisecond);

}  // namespace
