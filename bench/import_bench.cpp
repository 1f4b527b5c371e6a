// IMPORT of a delimited file of 100 MB (QUVA_IMPORT_BENCH_MB changes it): a
// names line, then rows of 10 comma-separated floats of 1 to 7 significant
// digits, signs and exponents mixed. The baseline parses the same bytes in
// memory, split at commas and line ends, each field by fast_float into a
// float array; the import reads the file (counting its rows, then reading
// them into columns made at their length) and should keep at least half of
// that throughput. A file with 2 text fields a row is measured beside it.
// The files are written once, in a private directory under the temporary
// directory, removed at exit.
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

constexpr int kFields = 10;

BenchFiles& Files() {
  static BenchFiles files("quva_import_bench");
  return files;
}

size_t TargetBytes() {
  const char* text = std::getenv("QUVA_IMPORT_BENCH_MB");
  long megabytes = text ? std::atol(text) : 100;
  return size_t(megabytes > 0 ? megabytes : 100) << 20;
}

// A float of 1 to 7 significant digits, written as an integer, a decimal or
// with an exponent, a third of them negative.
void AppendNumber(std::string& out, std::mt19937& random) {
  int digits = 1 + int(random() % 7);
  uint32_t mantissa = 1 + random() % 9;
  for (int k = 1; k < digits; ++k) mantissa = mantissa * 10 + random() % 10;
  if (random() % 3 == 0) out += '-';
  char text[16];
  char* end = std::to_chars(text, text + sizeof text, mantissa).ptr;
  switch (random() % 3) {
    case 0: out.append(text, end); break;
    case 1: {
      size_t length = size_t(end - text);
      size_t point = length == 1 ? 0 : 1 + random() % (length - 1);
      out.append(point == 0 ? "0" : std::string(text, point));
      out += '.';
      out.append(text + point, end);
      break;
    }
    default: {
      out.append(text, 1);
      if (end - text > 1) {
        out += '.';
        out.append(text + 1, end);
      }
      int exponent = int(random() % 41) - 20;
      out += 'e';
      out += std::to_string(exponent);
    }
  }
}

// The file's path and its bytes after the names line, written on first use.
struct BenchFile {
  std::string path;
  std::string body;
};

BenchFile MakeFile(const char* name, int textFields) {
  BenchFile file;
  file.path = (Files().Dir() / name).string();
  std::mt19937 random(20240613u + unsigned(textFields));
  std::string header;
  for (int k = 0; k < kFields; ++k) header += (k ? ",v" : "v") + std::to_string(k);
  header += '\n';
  const size_t target = TargetBytes();
  file.body.reserve(target + 256);
  while (header.size() + file.body.size() < target) {
    for (int k = 0; k < kFields; ++k) {
      if (k) file.body += ',';
      if (k >= kFields - textFields)
        file.body += "t" + std::to_string(random() % 100000);
      else
        AppendNumber(file.body, random);
    }
    file.body += '\n';
  }
  std::ofstream(file.path, std::ios::binary) << header << file.body;
  return file;
}

const BenchFile& FloatFile() {
  static BenchFile file = MakeFile("floats.csv", 0);
  return file;
}

const BenchFile& TextFile() {
  static BenchFile file = MakeFile("texts.csv", 2);
  return file;
}

void BaselineParse(benchmark::State& state) {
  const std::string& body = FloatFile().body;
  std::vector<float> values(body.size() / 2);
  for (auto _ : state) {
    const char* p = body.data();
    const char* end = p + body.size();
    size_t n = 0;
    while (p < end) {
      const char* field = p;
      while (p < end && *p != ',' && *p != '\n') ++p;
      float value = 0;
      fast_float::from_chars(field, p, value);
      values[n++] = value;
      ++p;
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
    if (n % kFields != 0) state.SkipWithError("the fields do not make whole rows");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BaselineParse)->Name("import/baseline_parse")->Unit(benchmark::kMillisecond);

void Import(benchmark::State& state, const BenchFile& (*file)()) {
  const BenchFile& bench = file();
  BenchContext();
  for (auto _ : state) {
    int sheet = ImportDataFile(0, bench.path.c_str(), "Imported", -1, nullptr, nullptr, 1, 0, -1, 1, 0, ",", 0, 1, 0,
                               1, 1);
    if (sheet < 0 || DsGetColumnCount(sheet) != kFields) state.SkipWithError("the import failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.body.size()));
}
void ImportFloats(benchmark::State& state) { Import(state, FloatFile); }
void ImportTexts(benchmark::State& state) { Import(state, TextFile); }
BENCHMARK(ImportFloats)->Name("import/ascii_floats")->Unit(benchmark::kMillisecond);
BENCHMARK(ImportTexts)->Name("import/ascii_two_text_fields")->Unit(benchmark::kMillisecond);

}  // namespace
