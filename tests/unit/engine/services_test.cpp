/*
 * Tests built-ins that reach beyond the script language: pauses, DDE conversations, message
 * handlers, application documents and directories, and functions in shared libraries. Most cases
 * run script text and compare what it prints or reports, while some call a handler or a library
 * function directly. The pause clock and the program starter are replaced by hooks that record
 * into file-level variables; the fixtures reset these in SetUp and put the earlier hooks back in
 * TearDown. Much of the other state touched is process-wide too, so the fixtures clear it before
 * the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "column_support.h"
#include "engine/arguments.h"
#include "engine/dde.h"
#include "engine/opcode_handlers.h"
#include "engine_support.h"
#include "information_model.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

// ---------------------------------------------------------------- pause

int64_t g_now = 0;
// The hook lambdas capture nothing, so what they record has to live at file level. Here it is the
// milliseconds of each sleep asked for.
std::vector<int64_t> g_slices;
int g_breakAfter = -1;  // slices before a user break; -1 never

// Counts both ends of a pause, so a test can see that a begun pause was also ended.
class CountingPause : public CQkPauseTarget {
 public:
  void BeginPause() override { ++begun; }
  void EndPause() override { ++ended; }
  int begun = 0, ended = 0;
};

// Time is simulated: a sleep only moves g_now forward, so a pause of two seconds costs no real
// time.
class Pauses : public ScriptRun {
 protected:
  void SetUp() override {
    ScriptRun::SetUp();
    g_now = 1000;
    g_slices.clear();
    g_breakAfter = -1;
    // The first function reads the time and the second sleeps. The slice is logged before the
    // comparison, so the size is at least 1 there and a g_breakAfter of -1 can never match.
    clock_ = UtlSetPauseClock({[] { return g_now; }, [](int64_t ms) {
                                 g_slices.push_back(ms);
                                 g_now += ms;
                                 if (static_cast<int>(g_slices.size()) == g_breakAfter) UtlRequestUserBreak();
                               }});
  }
  void TearDown() override {
    UtlSetPauseClock(clock_);
    UtlSetPauseTarget(nullptr);
    // Takes up a break that a test left pending, so that it does not end a run in the next test.
    UtlPollUserBreak();
    ScriptRun::TearDown();
  }
  // The sum of the slices is also the simulated time that has passed.
  int64_t Slept() const {
    int64_t total = 0;
    for (int64_t slice : g_slices) total += slice;
    return total;
  }
  UtlPauseClock clock_;
};

TEST_F(Pauses, WaitInSlicesWhileTheHostHasAPauseObject) {
  ExpectRuns(std::vector<RunCase>{{"pause(2); Print \"done\" .;", "done\n"}});
  EXPECT_TRUE(g_slices.empty());  // no pause object: no wait

  UtlRef<CountingPause> target(new CountingPause);
  UtlSetPauseTarget(target.get());
  // Only the first call sleeps, for 2 * 1000 ms. The pause of 0 begins and ends without adding to
  // the total, and -3 does not even begin.
  ExpectRuns(std::vector<RunCase>{{"pause(2); pause(0); pause(-3);", ""}});
  EXPECT_EQ(Slept(), 2000);
  for (int64_t slice : g_slices) EXPECT_LE(slice, kUtlPauseSlice);
  EXPECT_EQ(target->begun, 2);  // 2 and 0 seconds; a negative count ends at once
  EXPECT_EQ(target->ended, 2);
}

// The longest count neither wraps nor overflows; a user break ends it.
TEST_F(Pauses, AUserBreakEndsALongPause) {
  UtlRef<CountingPause> target(new CountingPause);
  UtlSetPauseTarget(target.get());
  // The break arrives during the third slice, so the pause gives up after 150 ms and returns 0
  // instead of 1.
  g_breakAfter = 3;
  // The count is widened before it is multiplied, because 2147483647 * 1000 does not fit in 32
  // bits.
  EXPECT_EQ(UtlPauseFor(int64_t{2147483647} * 1000), 0);
  EXPECT_EQ(g_slices, (std::vector<int64_t>{50, 50, 50}));
  EXPECT_TRUE(UtlUserBreakPending());  // left for the run to see
  UtlPollUserBreak();
  g_slices.clear();
  g_breakAfter = -1;
  // The clock stands 70 ms before the largest 64-bit value. Adding INT64_MAX to it would wrap to a
  // time in the past, so the wait has to stop at the clock's end, after 70 ms.
  g_now = INT64_MAX - 70;
  EXPECT_EQ(UtlPauseFor(INT64_MAX), 1);  // a deadline past the clock's end
  EXPECT_EQ(Slept(), 70);
}

// ---------------------------------------------------------------- DDE

class DdeLibrary : public EnvironmentVariable {
 public:
  // The base sets the variable before this body runs, so the load happens with the new path in
  // place. A library loaded earlier is dropped first. With a null path the load is skipped and DDE
  // is marked unavailable.
  explicit DdeLibrary(const char* path) : EnvironmentVariable("QUVA_DDE_LIBRARY", path) {
    FreeQKDDEPROCS();
    UtlSetDdeAvailable(path && LoadQKDDEPROCS() == 0);
  }
  // This body runs before the base's destructor, so the library is let go before the environment
  // variable is dealt with.
  ~DdeLibrary() {
    FreeQKDDEPROCS();
    UtlSetDdeAvailable(0);
  }
};

// One entry for each program start, holding the text and the three numbers, for example "/opt/srv
// 1 0 0".
std::vector<std::string> g_programs;
// What the hook answers; 0 plays a program that could not be started.
int g_programResult = 1;

// Catches program starts in a hook and gives the DDE library a log file of its own, so a test can
// compare the calls that arrived there.
class Dde : public ColumnScripts {
 protected:
  void SetUp() override {
    ColumnScripts::SetUp();
    g_programs.clear();
    g_programResult = 1;
    hook_ = UtlSetRunProgramHook([](const char* text, int show, int mode, int nowait) {
      g_programs.push_back(std::string(text) + " " + std::to_string(show) + " " + std::to_string(mode) + " " +
                           std::to_string(nowait));
      return g_programResult;
    });
    // mkstemp writes the final name into this array, so it must be writable. The file is created
    // at once, and only its name is needed afterwards, so the descriptor is closed.
    char pattern[] = "/tmp/dde_log_XXXXXX";
    int file = mkstemp(pattern);
    ASSERT_GE(file, 0);
    close(file);
    log_ = pattern;
  }
  void TearDown() override {
    UtlSetRunProgramHook(hook_);
    std::remove(log_.c_str());
    ColumnScripts::TearDown();
  }
  // A frame with an empty stack for handlers called directly.
  void EmptyStack() {
    // Running this one instruction through Execute sets up the frame that the push and argument
    // functions work on.
    code_.Op(Instruction::CLEAR_STACK);
    ASSERT_EQ(Execute(code_), 1);
  }
  // The file is opened afresh at each call, so the text holds what has been written up to that
  // moment.
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  CodeAssembler code_;
  UtlRunProgramHook hook_ = nullptr;
  std::string log_;
};

TEST_F(Dde, WithoutTheLibraryInitiateGivesZeroAndTheOthersNothing) {
  DdeLibrary none(nullptr);
  const std::string text =
      " is not supported because either the QKDDE.DLL module was not loaded or DDE client support is not available.";
  EmptyStack();
  ASSERT_EQ(PushSTRINGResult("srv"), 1);
  ASSERT_EQ(PushSTRINGResult("topic"), 1);
  // The two strings are taken off and a 0 is pushed in their place, which brings the depth from
  // two to one.
  fn_DDEINITIATEss();
  ASSERT_EQ(StackCount(), 1u);
  EXPECT_EQ(GetLONGArg(1), 0);
  ASSERT_EQ(PushLONGResult(5), 1);
  fn_DDETERMINATEl();
  ASSERT_EQ(StackCount(), 2u);  // its argument stays
  EXPECT_EQ(GetLONGArg(1), 5);
  // Called without pushing arguments for it: the refusal leaves the two numbers already on the
  // stack alone.
  fn_DDEEXECUTEls();
  EXPECT_EQ(StackCount(), 2u);
  EXPECT_EQ(Reported(), (std::vector<std::string>{"346 ERROR: The function DDEInitiate" + text,
                                                  "346 ERROR: The function DDETerminate" + text,
                                                  "346 ERROR: The function DDEExecute" + text}));
  EXPECT_TRUE(g_programs.empty());
}

TEST_F(Dde, TheLoopLibraryAnswersEveryBuiltIn) {
  DdeLibrary loop(QUVA_DDE_LOOP);
  EnvironmentVariable logTo("QVDDE_LOG", log_.c_str());
  ExpectRuns(std::vector<RunCase>{
      {"LONG h = DDEInitiate(\"loop\", \"t\"); Print h, \" \", DDEAdvise(h, \"a\", \"b\"), \" \", "
       "DDERequest(h, \"c\", \"d\"), \" \", DDEExecute(h, \"four\") .; DDEEnable(65537); DDETerminate(h);",
       "4660 1 3 4\n"},
  });
  // DDEEnable was given 65537, which is 65536 + 1. The library sees only the low 16 bits, so the
  // log shows 1.
  EXPECT_EQ(Log(), "DDEINITIATE loop|t\nDDEADVISE 4660|a|b\nDDEREQUEST 4660|c|d\nDDEEXECUTE 4660|four\n"
                   "DDEENABLE 1\nDDETERMINATE 4660\n");
  EXPECT_TRUE(g_programs.empty());  // the first attempt opened it
}

// A conversation refused at first starts the program (show 1 for 0 or
// less) and is tried once more.
TEST_F(Dde, ARefusedConversationStartsTheProgram) {
  // The library refuses every other attempt here. The first three calls take two attempts each and
  // get 4660 on the second. The last names no program, so its single refusal is final and gives 0.
  DdeLibrary loop(QUVA_DDE_LOOP);
  EnvironmentVariable refuse("QVDDE_REFUSE_FIRST", "1");
  ExpectRuns(std::vector<RunCase>{
      {"Print DDEInitiate(\"loop\", \"t\", \"/opt/srv\"), \" \", DDEInitiate(\"loop\", \"t\", \"/opt/srv\", -5), \" \", "
       "DDEInitiate(\"loop\", \"t\", \"/opt/srv\", 3), \" \", DDEInitiate(\"other\", \"t\") .;",
       "4660 4660 4660 0\n"},
  });
  // The omitted show value and -5 both become 1, while 3 is passed on. The fourth call adds no
  // entry.
  EXPECT_EQ(g_programs, (std::vector<std::string>{"/opt/srv 1 0 0", "/opt/srv 1 0 0", "/opt/srv 3 0 0"}));

  // From here a program start fails, which turns the refusal into an error that names the path and
  // ends the run.
  g_programResult = 0;
  Clear();
  // The 8th call opens; the 9th is refused again.
  EXPECT_EQ(Run("LONG x = DDEInitiate(\"loop\", \"t\"); LONG h = DDEInitiate(\"loop\", \"t\", \"/no/such\");"), -1);
  EXPECT_EQ(Reported(), (std::vector<std::string>{
                            "346 ERROR: The path /no/such could not be found or does not specify the path name of a "
                            "valid COM, EXE, or PIF file to run."}));
}

// The library loads, but without client support the built-in reports the same error number as when
// there is no library.
TEST_F(Dde, ClientSupportOffIsNoDde) {
  DdeLibrary loop(QUVA_DDE_LOOP);
  EnvironmentVariable off("QVDDE_CLIENT_OFF", "1");
  EXPECT_EQ(Run("DDEEnable(1);"), -1);
  EXPECT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 346);
}

// ---------------------------------------------------------------- message handlers

class MessageHandlers : public ColumnScripts {
 protected:
  // Gives message id 5 a name, so handlers can be registered under either the name or the number.
  void SetUp() override {
    ColumnScripts::SetUp();
    ASSERT_EQ(CmdRegisterMessageType("DataChanged", 5), 0);
  }
  void TearDown() override {
    CmdClearMessageTypes();
    ColumnScripts::TearDown();
  }
};

TEST_F(MessageHandlers, RegisterAndRemove) {
  ExpectRuns(std::vector<RunCase>{
      {"Print RegisterMessageHandler(\"DataChanged\", \"onData\"), RegisterMessageHandler(5, \"ONDATA\"), "
       "RegisterMessageHandler(5, \"other\") .;",
       "111\n"},
  });
  // "ONDATA" matches "onData" without regard to case: the call still answers 1, and the first
  // spelling is the one kept.
  EXPECT_EQ(CmdGetMessageHandlers(5), (std::vector<std::string>{"onData", "other"}));  // a repeat is kept once
  ExpectRuns(std::vector<RunCase>{
      {"Print UnRegisterMessageHandler(5, \"onData\"), UnRegisterMessageHandler(\"datachanged\", \"other\") .;",
       "11\n"}});
  EXPECT_TRUE(CmdGetMessageHandlers(5).empty());

  struct Case {
    const char* text;
    const char* message;
  };
  // The wording follows how the script named the message, as an id or as a type. The first two
  // cases fail because the handlers were removed just above.
  const Case cases[] = {
      {"Print UnRegisterMessageHandler(5, \"onData\") .;",
       "346 ERROR: The message id 5 did not have a function named onData registered. The function was not removed."},
      {"Print UnRegisterMessageHandler(\"DataChanged\", \"f\") .;",
       "346 ERROR: The message type DataChanged did not have a function named f registered. The function was not "
       "removed."},
      {"Print RegisterMessageHandler(\"Nope\", \"f\") .;",
       "346 ERROR: The message type Nope is not supported or it cannot be registered correctly."},
      {"Print RegisterMessageHandler(-77, \"f\") .;",
       "346 ERROR: The message id -77 is not supported or it cannot be registered correctly."},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(Run(c.text), -1) << c.text;
    EXPECT_EQ(Reported(), std::vector<std::string>{c.message}) << c.text;
  }
}

// ---------------------------------------------------------------- application services

struct CommandCall {
  int column;
  std::string text, name;
  bool operator==(const CommandCall&) const = default;
};
// Calls received by the registered test command, emptied in SetUp.
std::vector<CommandCall> g_commands;

// Stands in for an open document and keeps each graph update as its value and text, such as "7 x".
class LinkedDocument : public CQkDocument {
 public:
  void UpdateLinkedGraph(int32_t value, const char* text) override {
    updates.push_back(std::to_string(value) + " " + text);
  }
  std::vector<std::string> updates;
};

class Services : public ColumnScripts {
 protected:
  void SetUp() override {
    ColumnScripts::SetUp();
    g_commands.clear();
  }
  // The information model, the current document and the two directories outlast a single script,
  // so they are reset here to keep later tests independent.
  void TearDown() override {
    CmdClearInformationModel();
    CmdSetCurrentDocument(nullptr);
    for (int d : {kProjDataDir, kProjUtilityDir}) ProjSetDirectory(d, nullptr);
    ColumnScripts::TearDown();
  }
};

TEST_F(Services, ExecuteCommandRunsAnApplicationCommand) {
  CmdRegisterCommand("Foo", [](int column, const char* text, const char* name) {
    g_commands.push_back({column, text, name});
    return 1;
  });
  // The command returns 1, but the script gets an empty string from ExecuteCommand; the result is
  // not passed through.
  ExpectRuns(std::vector<RunCase>{{"STRING r = ExecuteCommand(\"Foo\", \"a b\"); Print \"[\", r, \"]\" .;", "[]\n"}});
  EXPECT_EQ(g_commands, (std::vector<CommandCall>{{1, "a b", "Foo"}}));
}

TEST_F(Services, InvisibleSheetsAreMadeAndRemovedByName) {
  // The four answers print without separators. The first creation gives 1; the same name in
  // another case, the visible sheet's name and an empty name give 0.
  ExpectRuns(std::vector<RunCase>{
      {"Print CreateInvisibleDataSheet(\"Hidden\"), CreateInvisibleDataSheet(\"hidden\"), "
       "CreateInvisibleDataSheet(\"S\"), CreateInvisibleDataSheet(\"\") .;",
       "1000\n"}});
  int sheet = CmdGetInvisibleSheetId("Hidden");
  // Ids of invisible sheets lie in a range of their own, starting at this constant.
  EXPECT_GE(sheet, kDsFirstSecondSheet);
  EXPECT_TRUE(DsSheetExists(sheet));
  EXPECT_EQ(DsFindSheetByName(context_->dataSet, "Hidden"), kDsNoSuchSheet);  // not among the visible ones
  ExpectRuns(std::vector<RunCase>{{"RemoveInvisibleDataSheet(\"Hidden\"); RemoveInvisibleDataSheet(\"S\");", ""}});
  EXPECT_FALSE(DsSheetExists(sheet));
  EXPECT_GT(DsFindSheetByName(context_->dataSet, "S"), 0);  // only recorded sheets go
}

TEST_F(Services, DocumentsHearOfUpdatesAndModifications) {
  RegisterInformationModel();
  UtlRef<LinkedDocument> document(new LinkedDocument);
  // Ties the name GS9 to the document. MarkDocumentAsModified finds it by that name, while
  // UpdateNumoraGraph goes to the current document, which is not set yet.
  CmdAddObject(new CQkInfoObject(100, "GS9", document.get()));
  ExpectRuns(std::vector<RunCase>{{"UpdateNumoraGraph(7, \"x\"); MarkDocumentAsModified(\"GS9\", 1);", ""}});
  EXPECT_TRUE(document->updates.empty());  // no current document
  EXPECT_TRUE(document->modified);

  CmdSetCurrentDocument(document.get());
  ExpectRuns(std::vector<RunCase>{
      {"UpdateNumoraGraph(7, \"x\"); UpdateNumoraGraph(0, \"y\"); MarkDocumentAsModified(\"GS9\", 0); "
       "MarkDocumentAsModified(\"Nobody\", 1);",
       ""}});
  // The update with value 0 is not passed on, and the unknown name "Nobody" is ignored without a
  // message.
  EXPECT_EQ(document->updates, std::vector<std::string>{"7 x"});
  EXPECT_FALSE(document->modified);
  GraphUpdateRequest request{3, nullptr, 0};
  // Both calls answer 0, with a request and with null, and neither reaches the document, whose
  // list stays at one entry.
  EXPECT_EQ(UpdateGraphSheets(&request, 0), 0);
  EXPECT_EQ(UpdateGraphSheets(nullptr, 0), 0);
  EXPECT_EQ(document->updates.size(), 1u);
}

TEST_F(Services, SetQuvaPathSetsADirectoryByItsWord) {
  // The directory word is matched in any case, and "utility tools" still selects Utility. A
  // missing final slash is added: "/tmp/qv" reads back as "/tmp/qv/", while "/opt/u/" is
  // unchanged.
  ExpectRuns(std::vector<RunCase>{
      {"setquvapath(\"DATA\", \"/tmp/qv\"); setquvapath(\"utility tools\", \"/opt/u/\"); "
       "Print GetQuvaPath(\"Data\"), \"|\", GetQuvaPath(\"Utility\") .;",
       "/tmp/qv/|/opt/u/\n"}});
  Clear();
  EXPECT_EQ(Run("setquvapath(\"Temp\", \"/tmp\");"), -1);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 75);
  EXPECT_NE(messages_.Last().argument.find("Temp"), std::string::npos);
}

// They take their arguments and give the empty value of their type.
TEST_F(Services, BuiltInsWithoutFunctionGiveEmptyValues) {
  // The string results print as nothing between the brackets and the dialog gives 0. The STRINGCOL
  // result prints as a bare line break between "<" and ">".
  ExpectRuns(std::vector<RunCase>{
      {"STRINGCOL s[2] = \"a\"; Print \"[\", GetUserStrings(\"a\"), GetUserStrings(s, \"b\"), "
       "LoadFileIntoString(\"f\", \"g\"), \"]\", DisplayDialog(\"t\", s, s), \"|\" .; "
       "STRINGCOL u = GetUserStrings(s); Print \"<\", u, \">\" .;",
       "[]0|\n<\n>\n"}});
}

// ---------------------------------------------------------------- calls into other libraries

class LibraryCalls : public ColumnScripts {
 protected:
  void TearDown() override {
    // Null for both the library and the prototype takes the entry out of the table.
    ProjRegisterInterfaceFunction("twice", nullptr, nullptr, 0);
    ColumnScripts::TearDown();
  }
  // Builds only the expression, without a semicolon, so a call can stand alone, in an assignment
  // or among the items of a Print. The rest begins with the function name and ends with the
  // arguments.
  std::string Call(const std::string& rest) {
    return std::string("CallDLLFunction(\"") + QUVA_CALL_FIXTURE + "\", " + rest + ")";
  }
};

// "p" hands over a variable's own cell and a column's first block, locked
// only for the call.
TEST_F(LibraryCalls, PointersReachTheCallersValues) {
  // v starts at 1 and prints as 42 because set42 writes through the pointer it is given.
  // sum_floats adds the four cells of c to 10, and the whole number 2 reaches tenfold as a float
  // and comes back as 20.
  const std::string text = "LONG v = 1; " + Call("\"set42\", 0, \"v(p)\", v") + "; FLOATCOL c = addseq(4); Print v, \" \", " +
                           Call("\"sum_floats\", 0, \"l(pl)\", c, 4") + ", \" \", " +
                           Call("\"is_null\", 0, \"l(V)\", c") + ", \" \", " + Call("\"tenfold\", 0, \"l(f)\", 2") +
                           " .;";
  ExpectRuns(std::vector<RunCase>{{text.c_str(), "42 10 0 20\n"}});
  // The column blocks locked for the calls have been released again by the end of the run.
  EXPECT_EQ(DsLockedBlockCount(), 0);
  // Loaded once, kept until the library's last exit.
  EXPECT_EQ(ProjLoadedLibraryCount(), 1);
}

TEST_F(LibraryCalls, RefusedCallsReportAndCallNothing) {
  struct Case {
    std::string text;
    int number;
    std::string contains;
  };
  // The number must match exactly, but only part of the text is compared. The cases cover
  // arguments, prototype, return letter, function, library and registered name, so a refusal is
  // checked at each of these steps.
  const Case cases[] = {
      {"LONG r = " + Call("\"add16\", 0, \"l(l)\", \"text\"") + ";", 75, "Args don't match"},
      {"LONG r = " + Call("\"add16\", 0, \"l l\", 1") + ";", 75, "l l"},
      {"LONG r = " + Call("\"add16\", 0, \"q(l)\", 1") + ";", 75, "Illegal return value."},
      {"LONG r = " + Call("\"missing_fn\", 0, \"l()\"") + ";", 75, "missing_fn"},
      {"LONG r = CallDLLFunction(\"libnosuch.so\", \"f\", 0, \"l()\");", 75, "libnosuch.so"},
      {"LONG r = CallDLLFunction(\"a\");", 346, "Not enough args"},
      {"LONG r = CallInterfaceFunction(\"nothing\");", 75, "can't find interface function"},
      {"LONG r = CallInterfaceFunction(3);", 141, "CallInterfaceFunction"},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(Run(c.text), -1) << c.text;
    ASSERT_EQ(messages_.Count(), 1u) << c.text;
    EXPECT_EQ(messages_.Last().number, c.number) << c.text;
    EXPECT_NE(messages_.Last().argument.find(c.contains), std::string::npos) << messages_.Last().argument;
  }
}

// A bare name is looked for in the utility directory when one is
// configured, never in the current directory.
TEST_F(LibraryCalls, BareNamesComeFromTheUtilityDirectory) {
  const std::string fixtures = std::filesystem::path(QUVA_CALL_FIXTURE).parent_path();
  const std::string here = std::filesystem::current_path();
  const char* text = "Print CallDLLFunction(\"libqvcall.so\", \"add16\", 0, \"i(ii)\", 1, 2) .;";
  {
    EnvironmentVariable none("QUVA_UTILITY_DIR", nullptr);
    // Moving into the library's own directory makes the point: the bare name would be found there
    // if the current directory were searched.
    std::filesystem::current_path(fixtures);
    EXPECT_EQ(Run(text), -1);
    // The old directory is restored before the ASSERT below, which leaves the test at once when it
    // fails.
    std::filesystem::current_path(here);
    ASSERT_EQ(messages_.Count(), 1u);
    EXPECT_NE(messages_.Last().argument.find("cannot load library libqvcall.so"), std::string::npos);
    // A load that failed leaves no entry among the loaded libraries.
    EXPECT_EQ(ProjLoadedLibraryCount(), 0);
  }
  // The same script text now succeeds, because the variable names the directory that holds the
  // library.
  EnvironmentVariable utility("QUVA_UTILITY_DIR", fixtures.c_str());
  ExpectRuns(std::vector<RunCase>{{text, "3\n"}});
}

TEST_F(LibraryCalls, InterfaceFunctionsNameTheirLibrary) {
  // The name is the library's function; the table finds it in any case.
  ProjRegisterInterfaceFunction("ADD16", QUVA_CALL_FIXTURE, "i(ii)", 0);
  // The script gives neither library nor prototype; both come from the registered entry, and 40 +
  // 2 prints 42.
  ExpectRuns(std::vector<RunCase>{{"Print CallInterfaceFunction(\"add16\", 40, 2) .;", "42\n"}});
  ProjRegisterInterfaceFunction("add16", nullptr, nullptr, 0);
  EXPECT_EQ(ProjFindInterfaceFunction("add16", nullptr), 0);
}

// Blanks are dropped, so "l(d d p)" gives the codes "ddp", and an empty pair of parentheses is
// valid. A missing return letter, an open parenthesis, text after the end or a digit as a code is
// refused. The parser does not judge the letters themselves: "x(Q)" passes here, whereas a call
// with return letter q is refused.
TEST(Prototypes, ParseAReturnLetterAndCodes) {
  struct Case {
    const char* text;
    int ok;
    char letter;
    const char* codes;
  };
  const Case cases[] = {
      {"i(ii)", 1, 'i', "ii"}, {" v ( ) ", 1, 'v', ""}, {"l(d d p)", 1, 'l', "ddp"}, {"x(Q)", 1, 'x', "Q"},
      {"l", 0, 0, ""},         {"(l)", 0, 0, ""},       {"l(l", 0, 0, ""},          {"l(l)x", 0, 0, ""},
      {"l(1)", 0, 0, ""},      {"", 0, 0, ""},
  };
  for (const Case& c : cases) {
    ProjPrototype prototype;
    EXPECT_EQ(ProjParsePrototype(c.text, &prototype), c.ok) << c.text;
    // The parsed fields are compared only after success; a refused text promises nothing about
    // them.
    if (!c.ok) continue;
    EXPECT_EQ(prototype.returnLetter, c.letter) << c.text;
    EXPECT_EQ(prototype.codes, c.codes) << c.text;
  }
}

}  // namespace
