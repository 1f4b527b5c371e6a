// gprobe's lines of trackers and drops:
//
//   tracker PATH           the object's drawer makes its tracker, which the
//                          probe keeps with a listener: "dir D attr A value V
//                          length L origin X Y line X1 Y1 X2 Y2 handle X Y"
//                          for a position tracker, "rect W A B C D F part P Q"
//                          for the graph's (its arguments and the graph's
//                          tracked part), "none" when it makes none
//   trackby PATH DX DY     the kept tracker (made first when there is none)
//                          moves by the device offset
//   route PATH ID VALUE    the set command of ID with the float VALUE goes to
//                          the kept tracker: "result R value V"
//   dragdata KIND PATH...  the dragged data from now on: one entry of the
//                          kind, resolving into the first object given
//   querydrop G            the graph's answer to the data: "effect E result R"
//   feedbacks G            the feedbacks the graph's drawer offers for the
//                          data: "square X0 Y0 X1 Y1 axes I J" or "rect X0 Y0
//                          X1 Y1", "none" for none
//   acceptdrop G ACTION    the data dropped on the graph (1 copy, 2 move):
//                          the inserted object's path, or "none"
//   trackpoint PATH X Y    the object takes the point: its answer
//
// The listener of a kept tracker applies each record to the object and
// routes the set command 20000 + id back to the tracker, as the editing
// side does.
#include "track_commands.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "axis_commands.h"
#include "drops.h"
#include "graph2d.h"
#include "probe_words.h"
#include "plugin_commands.h"
#include "tracker.h"

namespace {

using namespace probe;

// Applies what a tracker gives it to the object, and echoes it back.
class Listener : public CQkCmdObject {
 public:
  explicit Listener(CQkCmdObject* object) : object_(object) {}
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* originator, int get) override {
    if (get) return record->Fill(object_.get());
    int taken = record->Apply(object_.get(), nullptr);
    if (auto* tracker = dynamic_cast<CQkCmdTarget*>(originator)) {
      QkCommandRecord echo{static_cast<uint16_t>(kCmdSetAttribute + record->GetAttributeId()), record->GetValue()};
      tracker->ExecuteCommand(&echo);
    }
    return taken;
  }

 private:
  UtlRef<CQkCmdObject> object_;
};

struct State {
  std::map<CQkGraphObject*, UtlRef<CQkCmdItem>> trackers;
  UtlRef<CQkDragMap> data{new CQkDragMap};
};

State& S() {
  static State* state = new State;  // kept to the end, as the probe's objects are
  return *state;
}

CQkCmdItem* Drawer(CQkGraphObject* object) {
  CQkCmdItem* drawer = ProbeDrawerOf(object);
  if (!drawer) throw Bad{"no drawer for " + object->GetObjectName()};
  return drawer;
}

CQkCmdItem* MakeTracker(CQkGraphObject* object) {
  CQkCmdItem* made = Drawer(object)->CreateTracker();
  if (!made) {
    S().trackers.erase(object);
    return nullptr;
  }
  UtlRef<CQkCmdItem> hold(made);
  if (auto* tracker = dynamic_cast<CQkCmdTracker*>(made)) {
    UtlRef<CQkCmdObject> listener(new Listener(object));
    tracker->SetListener(listener.get());
  }
  S().trackers[object] = hold;
  return made;
}

CQkCmdItem* KeptTracker(CQkGraphObject* object) {
  auto it = S().trackers.find(object);
  if (it != S().trackers.end()) return it->second.get();
  CQkCmdItem* made = MakeTracker(object);
  if (!made) throw Bad{"no tracker for " + object->GetObjectName()};
  return made;
}

void ShowTracker(CQkGraphObject* object, CQkCmdItem* tracker) {
  if (auto* p = dynamic_cast<CQkPositionTracker*>(tracker)) {
    float x = 0, y = 0;
    p->GetOrigin(&x, &y);
    POINT* h = p->GetHandlePoint(0);
    return Print("dir " + std::to_string(p->GetDirection()) + " attr " + std::to_string(p->GetAttribute()) +
                 " value " + G(p->GetValue()) + " length " + G(p->GetLength()) + " origin " + G(x) + " " + G(y) +
                 " line " + std::to_string(p->GetStart().x) + " " + std::to_string(p->GetStart().y) + " " +
                 std::to_string(p->GetEnd().x) + " " + std::to_string(p->GetEnd().y) + " handle " +
                 std::to_string(h->x) + " " + std::to_string(h->y));
  }
  if (auto* r = dynamic_cast<CQkGraph2DRectTracker*>(tracker)) {
    int16_t first = 0, second = 0;
    if (auto* graph = dynamic_cast<CQkGraphBase*>(object)) graph->GetTrackedPart(&first, &second);
    return Print("rect " + std::to_string(r->GetValueWord()) + " " + std::to_string(r->GetId(0)) + " " +
                 std::to_string(r->GetId(1)) + " " + std::to_string(r->GetId(2)) + " " + std::to_string(r->GetId(3)) +
                 " " + std::to_string(r->GetInnerMode()) + " part " + std::to_string(first) + " " +
                 std::to_string(second));
  }
  Print(tracker ? "tracker" : "none");
}

std::string PathOf(CQkCmdObject* object) {
  std::string path;
  for (CQkCmdObject* o = object; o && o->GetOwner(); o = o->GetOwner())
    path = path.empty() ? o->GetObjectName() : o->GetObjectName() + "\\" + path;
  return path;
}

void ShowFeedbacks(CQkGcGraph2D* graph) {
  CQkFeedbackList list;
  Drawer(graph)->CreateDragFeedback(S().data.get(), &list);
  if (list.empty()) Print("none");
  auto corners = [](POINT a, POINT b) {
    return std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(b.x) + " " + std::to_string(b.y);
  };
  for (CQkFeedback* feedback : list) {
    if (auto* square = dynamic_cast<CQkGraph2DFeedback*>(feedback))
      Print("square " + corners(square->GetFirst(), square->GetSecond()) + " axes " +
            std::to_string(square->GetXAxis()) + " " + std::to_string(square->GetYAxis()));
    else if (auto* shape = dynamic_cast<CQkShapeFeedback*>(feedback))
      Print("rect " + corners(shape->GetPoints()[1], shape->GetPoints()[0]));
    delete feedback;
  }
}

}  // namespace

std::string RunTrackCommand(const std::vector<std::string>& w, const GraphObjectFinder& find, bool* handled) {
  *handled = true;
  const std::string& c = w[0];
  try {
    if (c == "tracker" && w.size() == 2) {
      auto* object = As<CQkGraphObject>(find, w[1], "a graph object");
      return ShowTracker(object, MakeTracker(object)), "";
    }
    if (c == "trackby" && w.size() == 4) {
      auto* object = As<CQkGraphObject>(find, w[1], "a graph object");
      POINT offset{static_cast<int16_t>(Whole(w[2], -32768, 32767)), static_cast<int16_t>(Whole(w[3], -32768, 32767))};
      auto* tracker = dynamic_cast<CQkCmdTracker*>(KeptTracker(object));
      if (!tracker) throw Bad{"no tracker for " + w[1]};
      tracker->MoveBy(offset);
      return "";
    }
    if (c == "route" && w.size() == 4) {
      auto* object = As<CQkGraphObject>(find, w[1], "a graph object");
      auto id = static_cast<uint16_t>(Whole(w[2], 1, 9999));
      float value = static_cast<float>(Real(w[3]));
      CQkCmdItem* tracker = KeptTracker(object);
      QkCommandRecord command{static_cast<uint16_t>(kCmdSetAttribute + id), &value};
      int result = tracker->ExecuteCommand(&command);
      auto* position = dynamic_cast<CQkPositionTracker*>(tracker);
      return Print("result " + std::to_string(result) + " value " + (position ? G(position->GetValue()) : "-")), "";
    }
    if (c == "dragdata" && w.size() >= 2) {
      auto kind = static_cast<uint16_t>(Whole(w[1], 0, 65535));
      UtlRef<CQkDragMap> data(new CQkDragMap);
      data->Add(kind, w.size() > 2 ? find(w[2]) : nullptr);
      for (size_t i = 3; i < w.size(); ++i) find(w[i]);  // the others must exist too
      S().data = data;
      return "";
    }
    if (c == "querydrop" && w.size() == 2) {
      auto* graph = As<CQkGcGraph2D>(find, w[1], "a 2D graph");
      int32_t effect = 0;
      int32_t result = graph->GetDropEffect(reinterpret_cast<intptr_t>(S().data.get()), 0,
                                            reinterpret_cast<intptr_t>(&effect));
      return Print("effect " + std::to_string(effect) + " result " + std::to_string(result)), "";
    }
    if (c == "feedbacks" && w.size() == 2) return ShowFeedbacks(As<CQkGcGraph2D>(find, w[1], "a 2D graph")), "";
    if (c == "acceptdrop" && w.size() == 3) {
      auto* graph = As<CQkGcGraph2D>(find, w[1], "a 2D graph");
      long action = Whole(w[2], -32768, 32767);
      CQkCmdObject* inserted = nullptr;
      QkAcceptGraphDrop(graph, action, S().data.get(), nullptr, &inserted);
      return Print(inserted ? PathOf(inserted) : "none"), "";
    }
    if (c == "trackpoint" && w.size() == 4) {
      auto* object = As<CQkGraphObject>(find, w[1], "a graph object");
      QkPointValue point{static_cast<float>(Real(w[2])), static_cast<float>(Real(w[3]))};
      return Print(std::to_string(object->TrackPoint(&point, 0, 0))), "";
    }
  } catch (const Bad& bad) {
    return bad.text;
  }
  *handled = false;
  return "";
}
