/*
 * Checks how a callback fills the handler registry on a bind and how the registry is released,
 * then how named handlers, tool tips and window messages are looked up. The callback and its
 * handlers leave their traces in file-level globals, which the fixture clears before a test; after
 * it, the fixture unbinds whatever is still bound. The tests without the fixture work on tables
 * shared by the whole process, so those that add handlers or tool tips take them out again at
 * their end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qkged.h"
#include "qkview.h"
#include "win/win.h"

namespace {

int g_destroyed = 0;

class CountedHandler : public CQkExtensionHandler {
 public:
  ~CountedHandler() override { ++g_destroyed; }
};

std::vector<std::string> g_log;
// Set by a test that wants the callback to look for 41260 on entry; the answer lands in
// g_seenInside.
bool g_lookInside = false;
CQkObject** g_seenInside = nullptr;

// Logs what it is told and, on a bind, fills the registry as an extension would.
int LoggingCallback(const char* name, CQkExtensionRegistry* registry) {
  g_log.push_back(std::string("callback ") + name + " registry=" + (registry ? "yes" : "null"));
  if (registry && std::string(name) == "BINDGEDEXTENSIONS") {
    // This must come before the SetAt calls, or it would find the handler just added. 41260 does
    // not fit in 16 signed bits and becomes -24276, so a lookup needs the same cast as the
    // insertion.
    if (g_lookInside) g_seenInside = UtlLookupEntry(registry, static_cast<int16_t>(41260));
    // Nothing here keeps the pointers: the handlers go with the registry, and g_destroyed shows
    // when.
    registry->SetAt(static_cast<int16_t>(41260), new CountedHandler);
    registry->SetAt(static_cast<int16_t>(28050), new CountedHandler);
    return 1;
  }
  return 0;
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_destroyed = 0;
    g_lookInside = false;
    g_seenInside = nullptr;
  }
  // A null callback is accepted, so the registry is released without another log entry, even when
  // a test stopped early at a failed ASSERT.
  void TearDown() override { UNBINDEXTENSIONS(nullptr); }
};

// The answers of bind and unbind, 1 and 0, are those of the callback. At the unbind the callback
// is still handed a registry, and both handlers are gone once the call returns.
TEST_F(Binding, BindFillsTheRegistryAndUnbindReleasesEachHandlerOnce) {
  EXPECT_EQ(BINDEXTENSIONS(LoggingCallback), 1);
  ASSERT_NE(QkGetExtensionRegistry(), nullptr);
  EXPECT_NE(UtlLookupEntry(QkGetExtensionRegistry(), static_cast<int16_t>(41260)), nullptr);
  EXPECT_EQ(UtlLookupEntry(QkGetExtensionRegistry(), static_cast<int16_t>(41261)), nullptr);
  EXPECT_EQ(UNBINDEXTENSIONS(LoggingCallback), 0);
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(QkGetExtensionRegistry(), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"callback BINDGEDEXTENSIONS registry=yes",
                                             "callback UNBINDGEDEXTENSIONS registry=yes"}));
}

TEST_F(Binding, UnbindFirstTellsTheCallbackOfNoRegistryAndFreesNothing) {
  EXPECT_EQ(UNBINDEXTENSIONS(LoggingCallback), 0);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"callback UNBINDGEDEXTENSIONS registry=null"});
}

TEST_F(Binding, ASecondBindReleasesTheFirstRegistryBeforeTheCallback) {
  BINDEXTENSIONS(LoggingCallback);
  g_lookInside = true;
  // An address that no lookup returns: if the callback skipped its lookup, this value would stay
  // and the check for null would fail.
  g_seenInside = reinterpret_cast<CQkObject**>(1);
  EXPECT_EQ(g_destroyed, 0);
  BINDEXTENSIONS(LoggingCallback);
  EXPECT_EQ(g_seenInside, nullptr);  // a fresh, empty registry
  // Two handlers of the first registry are gone and two of the second live on, so the last unbind
  // brings the count to 4.
  EXPECT_EQ(g_destroyed, 2);
  UNBINDEXTENSIONS(nullptr);
  EXPECT_EQ(g_destroyed, 4);
}

long Sum(long a, long b) { return a + b; }
long Product(long a, long b) { return a * b; }
long Seven(long, long) { return 7; }

TEST(NamedHandlers, NewestWinsNamesIgnoreOnlyAsciiCaseAndReRegisteringStaysFinite) {
  // The list links the caller's own nodes, so they must outlive their registration; static storage
  // sees to that.
  static QkNamedHandlerNode n1, n2, n3;
  EXPECT_EQ(QkRegisterNamedHandler("BINDGEDEXTENSIONS", Sum, &n1), &n1);
  QkRegisterNamedHandler("BINDGEDEXTENSIONS", Product, &n2);
  QkRegisterNamedHandler("\xC3\x84x", Seven, &n3);
  // 2 and 3 give 6 because Product, registered later, hides Sum. The bytes C3 84 and C3 A4 are the
  // UTF-8 forms of a capital and a small letter outside ASCII, which do not match, while x and X
  // do. A name one letter short finds nothing.
  struct Case {
    const char* name;
    long a, b, result;
  } cases[] = {
      {"bindgedextensions", 2, 3, 6},
      {"\xC3\x84X", 0, 0, 7},
      {"\xC3\xA4x", 0, 0, 0},
      {"nosuch", 1, 1, 0},
      {"BINDGEDEXTENSION", 2, 3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QkCallNamedHandler(c.name, c.a, c.b), c.result) << c.name;
  // n1 is in the list already: it moves to the front instead of looping.
  QkRegisterNamedHandler("BINDGEDEXTENSIONS", Sum, &n1);
  EXPECT_EQ(QkCallNamedHandler("bindgedextensions", 2, 3), 5);
  // An unknown name makes the search walk to the end of the list, so a node linked to itself or
  // into a ring would hang here.
  EXPECT_EQ(QkCallNamedHandler("nosuch", 1, 1), 0);
  QkRegisterNamedHandler("BINDGEDEXTENSIONS", Sum, &n1);  // already the head
  EXPECT_EQ(QkCallNamedHandler("nosuch", 1, 1), 0);
  EXPECT_EQ(QkGedReservedEntry(), 0);
  // The nodes are taken out so that no later test finds these handlers.
  for (auto* node : {&n1, &n2, &n3}) QkUnregisterNamedHandler(node);
  EXPECT_EQ(QkCallNamedHandler("bindgedextensions", 2, 3), 0);
}

TEST(FormatToolTips, TheFormatBarsCommandsHaveTheirTexts) {
  QkRegisterFormatToolTips();
  struct Case {
    uint16_t id;
    const char* text;
  } cases[] = {{41302, "Bold"}, {42237, "Bring to Top"}, {41310, "Line Weight"}, {41314, "Symbol Palette"}, {41305, nullptr}};
  for (const Case& c : cases) {
    const char* text = UtlGetToolTip(c.id);
    // A null text stands for a command without a tool tip, which needs a pointer comparison.
    if (c.text)
      EXPECT_STREQ(text, c.text) << c.id;
    else
      EXPECT_EQ(text, nullptr) << c.id;
  }
  UtlUnregisterToolTips(QkFormatToolTipTable);
}

TEST(LibraryLoad, RegistersTheEditorsMessagesByName) {
  struct Case {
    QkGedMessage which;
    const char* name;
  } cases[] = {{kQkMessageHelpContext, "GETOBJECTHELPCONTEXT"},
               {kQkMessageSnapToGridSize, "SETSNAPTOGRIDSIZE"},
               {kQkMessageFullScreenView, "DISPLAYCURRENTGRAPHVIEWFULLSCREEN"},
               {kQkMessageRenderDelay, "GRAPHSHEETRENDERDELAY"},
               {kQkMessageCopyToClipboard, "COPYGSTOCLIPBOARD"}};
  for (const Case& c : cases) {
    // RegisterWindowMessage gives numbers from 0xC000 up and the same number for the same name, so
    // equality shows which name the editor registered.
    EXPECT_GE(QkGetGedMessage(c.which), 0xC000u) << c.name;
    EXPECT_EQ(QkGetGedMessage(c.which), RegisterWindowMessage(c.name)) << c.name;
  }
  // The count is one past the last message and answers 0, which is no registered number.
  EXPECT_EQ(QkGetGedMessage(kQkGedMessageCount), 0u);
}

}  // namespace
