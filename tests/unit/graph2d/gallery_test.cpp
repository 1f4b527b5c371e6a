// The gallery creators over stand-in types of the plot and line classes:
// which attributes each command id sets, in which order, and what an id a
// creator does not handle leaves behind.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "entry_points.h"
#include "gallery.h"
#include "qkgsys.h"

namespace {

// Counts on through all tests and is not reset, so a test compares the values before and after a
// call.
int g_destroyed = 0;
std::map<uint16_t, int16_t> g_start;  // the values a new stand-in starts with

// Answers the 16-bit attributes it was made with and logs every set.
class StandIn : public CQkGraphObject {
 public:
  // An id without an entry in g_start starts at 0. The values are read once, here, so a test has
  // to fill g_start before the creator runs.
  explicit StandIn(std::vector<uint16_t> ids) {
    for (uint16_t id : ids) values[id] = g_start.count(id) ? g_start[id] : 0;
  }
  ~StandIn() override { ++g_destroyed; }
  // A command id is a base plus the attribute id, and anything above kCmdSetAttribute is taken as
  // a set. This holds only while the get ids stay at or below that base. An attribute the object
  // was not made with answers 0 and leaves the caller's value alone.
  int ExecuteCommand(const QkCommandRecord* command) override {
    bool set = command->id > kCmdSetAttribute;
    auto id = static_cast<uint16_t>(command->id - (set ? kCmdSetAttribute : kCmdGetAttribute));
    auto it = values.find(id);
    if (it == values.end()) return 0;
    if (set) {
      it->second = *static_cast<int16_t*>(command->value);
      // Logged even when the value stays the same, so a set to 0 can be told from no set at all.
      sets.push_back(id);
    } else {
      *static_cast<int16_t*>(command->value) = it->second;
    }
    return 1;
  }
  std::map<uint16_t, int16_t> values;
  std::vector<uint16_t> sets;
};

template <int N>
CQkCmdObject* Make();
const std::vector<uint16_t> kIds[] = {
    {1398, 1236, 1386}, {1031, 1109, 1032}, {1344, 1086}, {1131}, {1391, 1143}, {}, {1299},
};
template <int N>
CQkCmdObject* Make() {
  // The factory gets no argument, so the template parameter carries the row. The caller takes over
  // an object without references.
  return new StandIn(kIds[N]);
}

// Runs the creators against the type registry. SetUp lists a StandIn type for each name that has
// no definition yet and notes the others in real_, so that a test can choose between checking
// logged sets and checking the values a real object answers.
class Gallery : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    const struct {
      const char* name;
      QkObjectFactory factory;
    } types[] = {{"LinePlot", Make<0>},     {"BarPlot", Make<1>},  {"LinearCFPlot", Make<2>},
                 {"ErrorBarPlot", Make<3>}, {"ContourPlot", Make<4>}, {"AreaPlot", Make<5>},
                 {"ReferenceLine", Make<6>}};
    for (const auto& t : types) {
      // A type of its own now is made as it is; its rows check what it answers.
      if (CmdGetTypeDefinition(CmdGetTypeId(t.name))) {
        real_.insert(t.name);
        continue;
      }
      std::string command = std::string("SetStandIn") + t.name;
      auto type = std::make_unique<CQkTypeDefinition>(t.name, command.c_str(), &kNoParams, nullptr, 0, t.factory, 0,
                                                      CmdRunSetCommand, 1);
      // The registry gets a bare pointer while types_ keeps the ownership, so the definition stays
      // alive until TearDown.
      ASSERT_EQ(CmdListType(type.get()), 0);
      types_.push_back(std::move(type));
    }
  }
  // The order matters: the objects go before the definitions they were made from, and both go
  // before UtlExit. Clearing g_start keeps one test's starting values out of the next.
  void TearDown() override {
    held_.clear();
    types_.clear();
    g_start.clear();
    UtlExit();
  }

  bool Real(const char* type) const { return real_.count(type) != 0; }
  // A 16-bit attribute through the object's get command.
  static int16_t Get(CQkGraphObject* object, uint16_t id) {
    // Stays -1 when a StandIn does not have the attribute, which differs from the values the tests
    // expect.
    int16_t value = -1;
    QkCommandRecord record{static_cast<uint16_t>(kCmdGetAttribute + id), &value};
    object->ExecuteCommand(&record);
    return value;
  }

  // The creator's object, held for the test; null when it made none.
  StandIn* Run(QkGalleryCreator creator, uint16_t id) {
    CQkGraphObject* made = creator(id);
    if (!made) return nullptr;
    // held_ keeps a reference until TearDown, so the bare pointer returned below stays valid for
    // the whole test.
    held_.emplace_back(made);
    auto* standIn = dynamic_cast<StandIn*>(made);
    // An object of another class is reported here and comes back as null, which the callers then
    // assert on.
    EXPECT_NE(standIn, nullptr);
    return standIn;
  }

  // Static, because the type definitions are given the address of kNoParams.
  static constexpr uint16_t kNoIds[] = {0};
  static constexpr QKPARAMLIST kNoParams = {1, kNoIds};
  std::vector<std::unique_ptr<CQkTypeDefinition>> types_;
  std::set<std::string> real_;
  std::vector<UtlRef<CQkGraphObject>> held_;
};

// Each row gives the starting values of 1398 and 1236, the values afterwards and the exact order
// of sets. A value that is already on is kept: 28052 turns 0 and 0 into 1 and 1, but starting from
// 3 and 4 it sets 1386 alone. Id 100 gets a plot too, with 1398 switched off and 1236 kept at 2,
// the pattern of 28051.
TEST_F(Gallery, LinePlotsSwitchSymbolsAndLinesOnOnlyWhereTheyWereOff) {
  if (Real("LinePlot")) GTEST_SKIP() << "LinePlot is a type of its own now";
  const struct {
    uint16_t id;
    int16_t symbols, line;  // 1398 and 1236 as made
    std::map<uint16_t, int16_t> after;
    std::vector<uint16_t> sets;
  } cases[] = {
      {28050, 0, 0, {{1398, 1}, {1236, 0}, {1386, 0}}, {1236, 1398, 1386}},
      {28050, 2, 3, {{1398, 2}, {1236, 0}, {1386, 0}}, {1236, 1386}},
      {28051, 0, 0, {{1398, 0}, {1236, 1}, {1386, 0}}, {1398, 1236, 1386}},
      {100, 5, 2, {{1398, 0}, {1236, 2}, {1386, 0}}, {1398, 1386}},
      {28052, 0, 0, {{1398, 1}, {1236, 1}, {1386, 0}}, {1398, 1236, 1386}},
      {28052, 3, 4, {{1398, 3}, {1236, 4}, {1386, 0}}, {1386}},
      {28053, 0, 0, {{1398, 0}, {1236, 1}, {1386, 1}}, {1236, 1386}},
      {28054, 0, 2, {{1398, 0}, {1236, 2}, {1386, 2}}, {1386}},
      {28055, 1, 0, {{1398, 1}, {1236, 1}, {1386, 3}}, {1236, 1386}},
  };
  for (const auto& c : cases) {
    // Must come before Run, since the object copies these values as it is constructed.
    g_start = {{1398, c.symbols}, {1236, c.line}};
    StandIn* plot = Run(QkCreateGalleryLinePlot, c.id);
    ASSERT_NE(plot, nullptr) << c.id;
    EXPECT_EQ(plot->values, c.after) << c.id;
    // The full list is compared, so an additional, repeated or reordered set fails even when the
    // final values are right.
    EXPECT_EQ(plot->sets, c.sets) << c.id;
  }
}

// The attributes start at 0 here, so the values alone can't show which were written; the list of
// sets does. 28057 never touches 1031 while 28061 sets it to 0, and 28060 writes 1032 before 1109,
// unlike the other bar ids.
TEST_F(Gallery, BarsFitsErrorBarsAndContoursSetTheirVariantInOrder) {
  const struct {
    QkGalleryCreator creator;
    uint16_t id;
    std::map<uint16_t, int16_t> after;
    std::vector<uint16_t> sets;
  } cases[] = {
      {QkCreateGalleryBarPlot, 28056, {{1031, 1}, {1109, 0}, {1032, 0}}, {1031, 1109, 1032}},
      {QkCreateGalleryBarPlot, 28057, {{1031, 0}, {1109, 0}, {1032, 2}}, {1109, 1032}},
      {QkCreateGalleryBarPlot, 28058, {{1031, 0}, {1109, 0}, {1032, 1}}, {1109, 1032}},
      {QkCreateGalleryBarPlot, 28059, {{1031, 0}, {1109, 1}, {1032, 0}}, {1109, 1032}},
      {QkCreateGalleryBarPlot, 28060, {{1031, 0}, {1109, 1}, {1032, 2}}, {1032, 1109}},
      {QkCreateGalleryBarPlot, 28061, {{1031, 0}, {1109, 0}, {1032, 0}}, {1031, 1109, 1032}},
      {QkCreateGalleryLinearCFPlot, 28062, {{1344, 1}, {1086, 1}}, {1344, 1086}},
      {QkCreateGalleryLinearCFPlot, 28063, {{1344, 2}, {1086, 1}}, {1344, 1086}},
      {QkCreateGalleryLinearCFPlot, 28064, {{1344, 1}, {1086, 4}}, {1344, 1086}},
      {QkCreateGalleryLinearCFPlot, 28065, {{1344, 1}, {1086, 2}}, {1344, 1086}},
      {QkCreateGalleryLinearCFPlot, 28066, {{1344, 1}, {1086, 5}}, {1344, 1086}},
      {QkCreateGalleryLinearCFPlot, 28067, {{1344, 1}, {1086, 3}}, {1344, 1086}},
      {QkCreateGalleryPlot, 28070, {{1131, 0}}, {1131}},
      {QkCreateGalleryPlot, 28071, {{1131, 1}}, {1131}},
      {QkCreateGalleryPlot, 28151, {{1391, 0}, {1143, 0}}, {1391, 1143}},
      {QkCreateGalleryPlot, 28156, {{1391, 0}, {1143, 1}}, {1391, 1143}},
      {QkCreateGalleryPlot, 28068, {}, {}},
      {QkCreateGalleryAxisObject, 41260, {{1299, 0}}, {1299}},
      {QkCreateGalleryAxisObject, 41266, {{1299, 1}}, {1299}},
  };
  for (const auto& c : cases) {
    if (c.creator == QkCreateGalleryAxisObject && Real("ReferenceLine")) continue;  // ReferenceLinesAreMadeInTheirOrientation
    if (c.creator == QkCreateGalleryLinearCFPlot && Real("LinearCFPlot")) continue;  // LinearFitsAreMadeWithTheirKind
    if ((c.id == 28151 || c.id == 28156) && Real("ContourPlot")) continue;  // ContourAndAreaPlotsAreThemselves
    if (c.id == 28068 && Real("AreaPlot")) continue;
    // QkCreateGalleryPlot serves several types, so the id has to tell which type a row depends on.
    const bool errorBars = c.creator == QkCreateGalleryPlot && (c.id == 28070 || c.id == 28071);
    if ((c.creator == QkCreateGalleryBarPlot && Real("BarPlot")) || (errorBars && Real("ErrorBarPlot"))) {
      // The plot itself: its values after the creator ran.
      UtlRef<CQkGraphObject> plot(c.creator(c.id));
      ASSERT_NE(plot.get(), nullptr) << c.id;
      // A real plot keeps no log, so only its values can be compared, read through its get
      // command.
      for (const auto& [id, value] : c.after) EXPECT_EQ(Get(plot.get(), id), value) << c.id << " " << id;
      // The one reference is that of the local UtlRef; a higher count would mean that the creator
      // kept one and the plot would never be freed.
      EXPECT_EQ(plot->ReferenceCount(), 1) << c.id;
      continue;
    }
    StandIn* made = Run(c.creator, c.id);
    ASSERT_NE(made, nullptr) << c.id;
    EXPECT_EQ(made->values, c.after) << c.id;
    EXPECT_EQ(made->sets, c.sets) << c.id;
    EXPECT_EQ(made->ReferenceCount(), 1) << c.id;  // the test's: the creator holds none
  }
}

// The expected count shows how a creator works. With 1 it made its object before it looked at the
// id and had to destroy it again; with 0 it turned the id down before making anything.
TEST_F(Gallery, AnIdACreatorDoesNotHandleGivesNullAndLeavesNothing) {
  const struct {
    QkGalleryCreator creator;
    uint16_t id;
    int destroyed;  // the object made for it, then destroyed
  } cases[] = {
      {QkCreateGalleryLinePlot, 28056, 1}, {QkCreateGalleryBarPlot, 28050, 1},
      {QkCreateGalleryLinearCFPlot, 28061, 1}, {QkCreateGalleryLinearCFPlot, 28068, 1},
      {QkCreateGalleryPlot, 28050, 0},    {QkCreateGalleryAxisObject, 28050, 0},
      {QkCreateGalleryAxisObject, 41261, 0},
  };
  for (const auto& c : cases) {
    if (c.creator == QkCreateGalleryLinePlot && Real("LinePlot")) continue;  // no stand-in to count
    // A real type does not raise g_destroyed, so only the null answer can be checked.
    if (c.creator == QkCreateGalleryLinearCFPlot && Real("LinearCFPlot")) {
      EXPECT_EQ(c.creator(c.id), nullptr) << c.id;
      continue;
    }
    // Read anew for each row, because the counter runs on.
    int before = g_destroyed;
    EXPECT_EQ(c.creator(c.id), nullptr) << c.id;
    if (c.creator == QkCreateGalleryBarPlot && Real("BarPlot")) continue;  // the plot itself, not counted
    EXPECT_EQ(g_destroyed - before, c.destroyed) << c.id;
  }
  // A type that is not registered gives no object either.
  const struct {
    uint16_t id;
    const char* type;
  } unregistered[] = {{28068, "AreaPlot"}, {28069, "NonlinearCFPlot"}, {28151, "ContourPlot"}, {28153, "BoxPlot"}};
  // A row runs only while its type has no definition; for a registered type the same id may
  // rightly give an object.
  for (const auto& u : unregistered)
    if (!CmdGetTypeDefinition(CmdGetTypeId(u.type))) EXPECT_EQ(QkCreateGalleryPlot(u.id), nullptr) << u.type;
}

// The counterpart of the fit rows above for the real type. The kinds do not rise with the ids:
// 28064 gives 4, 28065 gives 2, 28066 gives 5 and 28067 gives 3. Only 28063 has order 2.
TEST_F(Gallery, LinearFitsAreMadeWithTheirKind) {
  if (!Real("LinearCFPlot")) GTEST_SKIP() << "no LinearCFPlot type";
  const struct {
    uint16_t id;
    int16_t kind, order;
  } cases[] = {{28062, 1, 1}, {28063, 1, 2}, {28064, 4, 1}, {28065, 2, 1}, {28066, 5, 1}, {28067, 3, 1}};
  for (const auto& c : cases) {
    UtlRef<CQkGraphObject> made(QkCreateGalleryLinearCFPlot(c.id));
    ASSERT_NE(made.get(), nullptr) << c.id;
    EXPECT_EQ(Get(made.get(), 1086), c.kind) << c.id;
    EXPECT_EQ(Get(made.get(), 1344), c.order) << c.id;
    // The fit answers the very command id it was made from as its icon, so the two numberings have
    // to stay equal.
    EXPECT_EQ(made->GetIconId(0), c.id) << c.id;
  }
}

// The handler passes its stored command id to its creator: 41266 must arrive unchanged for 1299 to
// come out as 1, since 41260 would give 0.
TEST_F(Gallery, AHandlerAnswersItsCreatorsObject) {
  CQkGr2ExtensionHandler handler(41266, QkCreateGalleryAxisObject);
  UtlRef<CQkGraphObject> made(handler.CreateObject());
  ASSERT_NE(made.get(), nullptr);
  EXPECT_EQ(Get(made.get(), 1299), 1);
}

// Works with a StandIn as well as with the real type, because the value is read through the get
// command that both answer.
TEST_F(Gallery, ReferenceLinesAreMadeInTheirOrientation) {
  for (uint16_t id : {41260, 41266}) {
    UtlRef<CQkGraphObject> made(QkCreateGalleryAxisObject(id));
    ASSERT_NE(made.get(), nullptr) << id;
    EXPECT_EQ(made->GetTypeDefinition()->GetTypeName(), "ReferenceLine");
    EXPECT_EQ(Get(made.get(), 1299), id == 41266 ? 1 : 0) << id;
    EXPECT_EQ(made->ReferenceCount(), 1) << id;  // the test's: the creator holds none
  }
}

// A filled value of -1 marks a type for which the two contour attributes are not read.
TEST_F(Gallery, ContourAndAreaPlotsAreThemselves) {
  const struct {
    uint16_t id;
    const char* type;
    int16_t filled;
  } cases[] = {{28151, "ContourPlot", 0}, {28156, "ContourPlot", 1}, {28068, "AreaPlot", -1}};
  for (const auto& c : cases) {
    // A StandIn is passed over: its values are checked in the table test, and the icon below is an
    // answer of the real type.
    if (!Real(c.type)) continue;
    UtlRef<CQkGraphObject> made(QkCreateGalleryPlot(c.id));
    ASSERT_NE(made.get(), nullptr) << c.id;
    EXPECT_EQ(made->GetTypeDefinition()->GetTypeName(), c.type);
    EXPECT_EQ(made->GetIconId(0), c.id);
    if (c.filled >= 0) {
      EXPECT_EQ(Get(made.get(), 1143), c.filled) << c.id;
      EXPECT_EQ(Get(made.get(), 1391), 0) << c.id;
    }
    EXPECT_EQ(made->ReferenceCount(), 1) << c.id;
  }
}

}  // namespace
