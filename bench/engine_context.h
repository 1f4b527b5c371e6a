// The interpreter started once for a benchmark program: a context made
// current, with a current data sheet "Bench" in its data set.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/call_frame.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/executor.h"
#include "qkdsys.h"
#include "qkint.h"

inline InterpContext* BenchContext() {
  static InterpContext* context = [] {
    QKINTINIT();
    InterpContext* made = nullptr;
    NewInterpContext(&made);
    SetCurrentContext(made);
    int16_t sheet = 0;
    DsNewDataSheet(made->dataSet, "Bench", &sheet, -1);
    return made;
  }();
  return context;
}

// The same context with its sheet made current once, for BenchScript.
inline InterpContext* BenchScriptContext() {
  static InterpContext* context = [] {
    InterpContext* made = BenchContext();
    made->currentSheet = static_cast<int16_t>(FetchCurrentDataSheet());
    return made;
  }();
  return context;
}

// A program compiled once whose code runs as often as asked: what is timed
// is the executor on the statements, not the making of a run's frame.
class BenchScript {
 public:
  explicit BenchScript(const std::string& text) { CompileString(BenchScriptContext(), text.c_str(), &program_); }
  ~BenchScript() {
    if (BenchScriptContext()->currentFrame->unit == program_) UnwindCallFrames(BenchScriptContext());
    FreeProgram(BenchScriptContext(), &program_);
  }
  BenchScript(const BenchScript&) = delete;
  BenchScript& operator=(const BenchScript&) = delete;
  void Run() {
    InterpContext* context = BenchScriptContext();
    CallFrame* frame = context->currentFrame;
    if (frame->unit != program_) PrepareProgram(context, program_);
    frame->ip = frame->codeStart;
    if (Exec(context) != 1) std::abort();
  }

 private:
  CodeUnit* program_ = nullptr;
};
