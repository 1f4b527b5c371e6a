// Fuzz target: the input is a script text, compiled and run as quva runs
// a -e text. Each input starts from the same state (the library freshly
// initialised with the one sheet Data1, in a private directory that is
// emptied afterwards) and runs on a thread of its own with a 1 MB machine
// stack, so that recursion without a guard shows at small depths. A run
// that goes on for a second gets the user break, as Ctrl-C would: loops are a
// script's right, a hang despite the break is a fault. Output and messages
// go nowhere; what counts is a crash, a leak or a sanitizer report.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/code_unit.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qknum.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kStackBytes = 1u << 20;
constexpr auto kBreakAfter = std::chrono::seconds(1);
constexpr auto kHangAfter = std::chrono::seconds(30);

class Discard : public CQkOutputSink {
 public:
  void Write(std::string_view) override {}
};

std::string g_directory;
NumericsWork g_numericsWork{};

void StartLibrary() {
  QKINTINIT();
  uint16_t dataSet = 0;
  int16_t sheet = 0;
  if (DsOpenDataSet(kDsMainKind, &dataSet) != 0 || DsNewDataSheet(dataSet, "Data1", &sheet, -1) != 0) {
    std::fprintf(stderr, "fuzz_compile_run: cannot make the data sheet Data1\n");
    std::abort();
  }
}

// What an input may have left: sheets, globals, functions, a redirection,
// the TypeCheck default, files.
void ResetLibrary() {
  QKINTEXIT();
  SetTypeCheckSetting(0);
  UtlResetRunStop();
  UtlPollUserBreak();
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(g_directory, ec)) fs::remove_all(entry.path(), ec);
  StartLibrary();
}

struct Run {
  std::string text;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

void* RunText(void* argument) {
  auto* run = static_cast<Run*>(argument);
  INTERPSTRINGSYNCHRONOUS(run->text.c_str());
  UtlPumpDeferredCalls();
  std::lock_guard lock(run->mutex);
  run->done = true;
  run->ended.notify_one();
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quva_fuzz_XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) {
    std::perror("fuzz_compile_run: private directory");
    std::abort();
  }
  g_directory = pattern;
  std::atexit([] { fs::remove_all(g_directory); });
  for (int directory : {kProjDataDir, kProjScriptDir, kProjGraphDir, kProjProjectDir, kProjUtilityDir, kProjTempDir})
    ProjSetDirectory(directory, g_directory.c_str());
  unsetenv("QUVA_DDE_LIBRARY");
  UtlInit();
  UtlGetTaskData()->pSharedContext = &g_numericsWork;
  UtlSetMessageSink([](const UtlMessage&, void*) {}, nullptr);
  UtlSetOutputTarget(UtlRef<CQkObject>(new Discard).get());
  StartLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run run;
  run.text.assign(reinterpret_cast<const char*>(data), size);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, RunText, &run) != 0) std::abort();
  pthread_attr_destroy(&attributes);
  {
    std::unique_lock lock(run.mutex);
    auto start = std::chrono::steady_clock::now();
    if (!run.ended.wait_until(lock, start + kBreakAfter, [&] { return run.done; })) {
      // Asked again and again: a poll takes the request away.
      while (!run.ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return run.done; })) {
        if (std::chrono::steady_clock::now() - start > kHangAfter) {
          std::fprintf(stderr, "fuzz_compile_run: the run does not end after a user break\n");
          std::abort();
        }
        UtlRequestUserBreak();
      }
    }
  }
  pthread_join(thread, nullptr);
  ResetLibrary();
  return 0;
}
