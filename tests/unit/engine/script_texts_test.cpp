#include <gtest/gtest.h>

#include <new>
#include <string_view>
#include <vector>

#include "assembler.h"
#include "engine/script_texts.h"
#include "engine/strings.h"
#include "engine_support.h"
#include "support/message_capture.h"

namespace {

class ScriptTexts : public RunningContext {
 protected:
  static void Record(void* data, int16_t success) { static_cast<std::vector<int>*>(data)->push_back(success); }
  // Posts each text and runs the deferred calls: the successes called back.
  std::vector<int> Post(std::initializer_list<const char*> texts) {
    std::vector<int> successes;
    for (const char* text : texts) EXPECT_EQ(INTERPSTRING(text, Record, &successes, nullptr, 0), 0);
    EXPECT_TRUE(successes.empty());  // nothing runs before the calls are pumped
    UtlPumpDeferredCalls();
    return successes;
  }

  MessageCapture messages_;
};

TEST_F(ScriptTexts, SynchronousRunsLeaveTheCallersState) {
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS(nullptr), -1);
  EXPECT_EQ(CurrentContext(), context_);
  {
    // The run's own context resets the compares; the caller's come back.
    NameCompares exact(true);
    EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("LONG n = 1;"), 1);
    EXPECT_TRUE(NameComparesAreExact());
    EXPECT_EQ(CurrentContext(), context_);
  }
  int32_t n = 0;
  EXPECT_EQ(GetGlobalLONG("n", &n), 1);
  EXPECT_EQ(n, 1);

  // A stop pending when the call begins stays pending, and nothing runs.
  UtlReportMessage(75, "pending");
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("LONG m = 1;"), -1);
  EXPECT_TRUE(IsRunStopped());
  ResetRunStop();
  EXPECT_LT(FindGlobalScalar("m"), 0);

  // The text's own error fails the call and is cleared with it.
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("LONG b = (2;"), -1);
  EXPECT_FALSE(IsRunStopped());
  // A text that compiles to nothing is a run that does nothing.
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS(""), 1);
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("// note"), 1);
}

TEST_F(ScriptTexts, PostedRunsShareTheCurrentContext) {
  EXPECT_EQ(Post({"LONG X = 5;", "LONG Y = X + 1;"}), (std::vector<int>{1, 1}));
  int32_t y = 0;
  EXPECT_EQ(GetGlobalLONG("Y", &y), 1);
  EXPECT_EQ(y, 6);
  // Tabs read as blanks and carriage returns are left out.
  EXPECT_EQ(Post({"LONG b = (2;", "", "LONG\tT\r = 3;\r\n"}), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(GetGlobalLONG("T", &y), 1);
  EXPECT_EQ(Post({nullptr}), std::vector<int>{});
  EXPECT_FALSE(IsRunStopped());
}

TEST_F(ScriptTexts, PostedRunWritesToItsTarget) {
  auto* sink = new CQkCaptureSink;
  UtlRef<CQkObject> hold(sink);
  OutputCapture outside;
  std::vector<int> successes;
  EXPECT_EQ(INTERPSTRING("#Show functions", Record, &successes, sink, 0), 0);
  UtlPumpDeferredCalls();
  EXPECT_EQ(successes, std::vector<int>{1});
  EXPECT_EQ(sink->Text(), "\n---------------No User Functions----------------\n");
  EXPECT_EQ(outside.Text(), "");
  EXPECT_EQ(sink->ReferenceCount(), 1);
}

TEST_F(ScriptTexts, NoCopyNoPost) {
  std::vector<int> successes;
  UtlFailAllocationAt(2);  // the request is made, its copy of the text is not
  EXPECT_EQ(INTERPSTRING("LONG z = 1;", Record, &successes, nullptr, 0), -1);
  UtlFailAllocationAt(0);
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);
  UtlPumpDeferredCalls();
  EXPECT_TRUE(successes.empty());
}

// Memory that runs out where nothing handles it ends the compile or the run
// at its edge with one 20046; the library goes on with the next text.
class NoMemoryOutput : public CQkOutputSink {
 public:
  void Write(std::string_view) override { throw std::bad_alloc(); }
};

TEST_F(ScriptTexts, MemoryRunningOutInARunEndsItWith20046) {
  UtlRef<CQkObject> before(UtlGetOutputTarget());
  UtlRef<CQkObject> output(new NoMemoryOutput);
  UtlSetOutputTarget(output.get());
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("LONG k = 1; Print k .; k = 2;"), -1);
  UtlSetOutputTarget(before.get());
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 20046);
  int32_t k = 0;
  EXPECT_EQ(GetGlobalLONG("k", &k), 1);
  EXPECT_EQ(k, 1);  // nothing after the Print ran
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("k = 3;"), 1);
  EXPECT_EQ(GetGlobalLONG("k", &k), 1);
  EXPECT_EQ(k, 3);
}

TEST_F(ScriptTexts, MemoryRunningOutInACompileEndsItWith20046) {
  static std::vector<int> numbers;
  numbers.clear();
  // The first report finds no memory, as a message's text may.
  UtlSinkBinding before = UtlSetMessageSink(
      [](const UtlMessage& message, void*) {
        numbers.push_back(message.number);
        if (numbers.size() == 1) throw std::bad_alloc();
      },
      nullptr);
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("LONG = ;\nLONG after = 1;"), -1);
  UtlSetMessageSink(before.sink, before.data);
  EXPECT_EQ(numbers, (std::vector<int>{133, 20046}));
  EXPECT_LT(FindGlobalScalar("after"), 0);
  EXPECT_EQ(INTERPSTRINGSYNCHRONOUS("LONG after = 1;"), 1);
}

}  // namespace
