// sheetplay's editing lines: the mouse, the selection and its commands,
// the tools, the views, and the OLE drag that the queued drag events play.
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "play.h"

namespace sheetplay {

namespace {

// Every mouse line first lets the deferred calls run, as an event loop would.
void Pump() {
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
}

// Gives the names in list order with single spaces, or "-" for an empty list, so that an output
// line does not end in nothing.
std::string Names(const std::vector<CQkGraphObject*>& objects) {
  std::string text;
  for (CQkGraphObject* object : objects) text += (text.empty() ? "" : " ") + NameOf(object);
  return text.empty() ? "-" : text;
}

// %g drops trailing zeros and keeps six significant digits: 2.5 prints as "2.5", 3 as "3" and
// 1234567 as "1.23457e+06".
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

// Two digits make a byte, high digit first, in either case: "0aFF" gives 10 and 255. An odd count
// fails before anything is read, and an empty text gives no bytes.
std::vector<uint8_t> HexBytes(const std::string& t) {
  if (t.size() % 2 != 0) Fail("hex bytes expected: " + t);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < t.size(); i += 2) {
    // There is no return after Fail, so the lambda depends on Fail leaving by other means than
    // returning.
    auto digit = [&](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      Fail("hex bytes expected: " + t);
    };
    bytes.push_back(static_cast<uint8_t>(digit(t[i]) * 16 + digit(t[i + 1])));
  }
  return bytes;
}

// ---------------------------------------------------------------- mouse lines

// press|move|release|dblclick|rpress X Y [shift] [ctrl]; click X Y [...];
// drag X0 Y0 X1 Y1 [...]: in sheet units, sent to the view at their device
// positions.
bool Play::RunMouse(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  static const std::set<std::string> kinds = {"press", "move", "release", "dblclick", "rpress", "click", "drag"};
  // Checked before any argument, so a line of another kind gets false and no error about its
  // arguments.
  if (!kinds.count(op)) return false;
  // A drag needs 1 + 2 * 2 = 5 tokens, the others 1 + 2 * 1 = 3. The same sum gives the index
  // where the shift and ctrl words begin.
  size_t points = op == "drag" ? 2 : 1;
  if (t.size() < 1 + 2 * points) Fail("missing argument");
  UINT keys = 0;
  for (size_t i = 1 + 2 * points; i < t.size(); ++i) {
    if (t[i] == "shift")
      keys |= MK_SHIFT;
    else if (t[i] == "ctrl")
      keys |= MK_CONTROL;
    else
      Fail("unexpected argument: " + t[i]);
  }
  // The editor mode passes the numbers on as given, and the plain mode converts them from sheet
  // units. Both points are worked out before the first message is sent, so a press that changes
  // the view's mapping does not move the end of the drag.
  POINT first = options_.editor ? Point(t, 1) : view_->ToDevice(Point(t, 1));
  POINT second = points == 2 ? (options_.editor ? Point(t, 3) : view_->ToDevice(Point(t, 3))) : first;
  auto send = [&](const std::string& kind, POINT at) {
    // Runs before each message, so calls that the press of a click or drag deferred are done by
    // the time its release arrives.
    Pump();
    if (options_.editor) {
      SendPointer(kind, at, keys);
      return;
    }
    // Puts the cursor at the same point first, for code that asks for the cursor position and does
    // not use the message's.
    SetCursorPos(at.x, at.y);
    // The flags follow the Windows messages: the button is part of them on a press but no longer
    // on its release. A move is sent with the left button held, so it acts as part of a drag.
    if (kind == "press")
      view_->OnLButtonDown(keys | MK_LBUTTON, at);
    else if (kind == "move")
      view_->OnMouseMove(keys | MK_LBUTTON, at);
    else if (kind == "release")
      view_->OnLButtonUp(keys, at);
    else if (kind == "dblclick")
      view_->OnLButtonDblClk(keys | MK_LBUTTON, at);
    else
      view_->OnRButtonDown(keys | MK_RBUTTON, at);
  };
  if (op == "click") {
    send("press", first);
    send("release", first);
  } else if (op == "drag") {
    send("press", first);
    send("move", second);
    send("release", second);
  } else {
    send(op, first);
  }
  return true;
}

// ---------------------------------------------------------------- selection and tool lines

bool Play::RunSelection(const std::vector<std::string>& t) {
  // Each branch checks its own token count, so a known command with wrong arguments fails, while
  // an unknown one falls through to false and is left for another handler.
  const std::string& op = t[0];
  if (op == "select" || op == "deselect" || op == "highlight" || op == "unhighlight") {
    Need(t, 2);
    CQkDrawer* drawer = DrawerOf(t[1]);
    if (op == "select")
      controller_->Select(drawer);
    else if (op == "deselect")
      controller_->Deselect(drawer);
    else if (op == "highlight")
      controller_->Highlight(drawer);
    else
      controller_->Unhighlight(drawer);
  } else if (op == "clearselection" || op == "selectall" || op == "showhandles" || op == "hidehandles" ||
             op == "delete" || op == "clearhighlights") {
    Need(t, 1);
    if (op == "clearselection")
      controller_->ClearSelection();
    else if (op == "selectall")
      controller_->SelectAll();
    else if (op == "showhandles")
      controller_->ShowHandles();
    else if (op == "hidehandles")
      controller_->HideHandles();
    else if (op == "delete")
      controller_->DeleteCommand();
    else
      controller_->ClearHighlights();
  } else if (op == "undeletable") {
    Need(t, 2);
    // Called for its check alone: an unknown name fails here. What is kept is the name and not the
    // object, and DeleteToy compares it with the name of the object to be deleted.
    Object(t[1]);
    undeletable_.insert(t[1]);
  } else if (op == "tool") {
    Need(t, 2);
    controller_->SelectTool(static_cast<uint16_t>(Whole(t[1], 1, 65535)));
  } else if (op == "toolid") {
    Need(t, 1);
    std::printf("toolid: %d\n", controller_->GetToolId());
  } else if (op == "label") {
    if (t.size() < 3) Fail("missing argument");
    auto* toy = dynamic_cast<Toy*>(Object(t[1]));
    std::string text;
    for (size_t i = 2; i < t.size(); ++i) text += (i > 2 ? " " : "") + t[i];
    toy->SetLabel(text);
  } else if (op == "common") {
    Need(t, 1);
    UtlRef<ToyLabelCommand> command(new ToyLabelCommand);
    // The result and the value come separately: the call returns a code, and the text is then read
    // from the controller. An empty value prints the code without a trailing space.
    int result = controller_->QueryCommonValue(command.get());
    const CString& value = controller_->GetCommonValue();
    std::printf("common: %d%s%s\n", result, value.empty() ? "" : " ", value.c_str());
  } else if (op == "apply") {
    if (t.size() < 2) Fail("missing argument");
    std::string text;
    for (size_t i = 1; i < t.size(); ++i) text += (i > 1 ? " " : "") + t[i];
    UtlRef<ToyLabelCommand> command(new ToyLabelCommand(text));
    controller_->ApplyToSelection(command.get());
  } else if (op == "snap") {
    Need(t, 3);
    SIZE steps{static_cast<int16_t>(Whole(t[1], -32768, 32767)), static_cast<int16_t>(Whole(t[2], -32768, 32767))};
    controller_->SetSnapGrid(&steps);
  } else if (op == "snappoint") {
    Need(t, 3);
    POINT p = Point(t, 1);
    // SnapPoint changes the point in place, so the line prints the snapped position and not the
    // one given.
    controller_->SnapPoint(&p);
    std::printf("snappoint: %d %d\n", p.x, p.y);
  } else if (op == "entry") {
    Need(t, 2);
    // Negative indexes are passed on too. An index without an entry is expected to give null,
    // which prints as "none".
    CQkTracker* entry = controller_->GetSelectionEntry(static_cast<int>(Whole(t[1], -32768, 32767)));
    std::printf("entry: %s\n", entry ? NameOf(entry->GetGraphObject()).c_str() : "none");
  } else if (op == "first") {
    Need(t, 1);
    CQkGraphObject* first = controller_->GetFirstSelected();
    std::printf("first: %s\n", first ? NameOf(first).c_str() : "none");
  } else if (op == "foreach") {
    Need(t, 2);
    std::vector<CQkGraphObject*> seen;
    // The callback captures nothing, so that it converts to a plain function pointer. The list
    // travels as the void pointer and must be cast back to the very type passed in.
    controller_->ForEachSelected(
        static_cast<int>(Whole(t[1], 0, 2)),
        [](CQkCmdItem* tracker, void* list) {
          static_cast<std::vector<CQkGraphObject*>*>(list)->push_back(tracker->GetGraphObject());
          return 1;
        },
        &seen);
    std::printf("foreach: %s\n", Names(seen).c_str());
  } else if (op == "dump" && t.size() == 2 && (t[1] == "objects" || t[1] == "selection")) {
    if (t[1] == "objects")
      DumpObjects();
    else
      DumpSelection();
  } else {
    // Other dump lines also end here, such as dump grid and dump resolution, which RunCommands
    // takes.
    return false;
  }
  return true;
}

// "KIND NAME in PARENT|sheet at X Y size W H", in drawing order.
void Play::DumpObjects() {
  sheet_->Visit(
      0,
      [](CQkGraphObject* object, void*) {
        // The values for an object that is none of the toys below: it still gets a line, as
        // "object" at 0 0 with size 0 0.
        std::string kind = "object", place;
        QkPointValue at{0, 0}, size{0, 0};
        if (auto* box = dynamic_cast<ToyBox*>(object)) {
          kind = box->KindText();
          at = box->Position();
          size = box->Size();
        } else if (auto* line = dynamic_cast<ToyLine*>(object)) {
          kind = "line";
          at = line->Start();
          // The size is the signed way from start to end, so a line from (5, 5) to (2, 9) prints
          // "at 5 5 size -3 4".
          size = {line->End().x - at.x, line->End().y - at.y};
        } else if (auto* plot = dynamic_cast<ToyPlot*>(object)) {
          kind = "plot";
          const QkRect& b = plot->Spec().bounds;
          // The plot keeps its bounds as two corners; they are turned into a corner and a size to
          // match the other kinds.
          at = {static_cast<float>(b.x0), static_cast<float>(b.y0)};
          size = {static_cast<float>(b.x1 - b.x0), static_cast<float>(b.y1 - b.y0)};
        }
        // A parent that is not a graph object, or no parent, prints as "sheet".
        auto* parent = dynamic_cast<CQkGraphObject*>(object->GetParentObject());
        std::printf("%s %s in %s at %s %s size %s %s\n", kind.c_str(), NameOf(object).c_str(),
                    parent ? NameOf(parent).c_str() : "sheet", Number(at.x).c_str(), Number(at.y).c_str(),
                    Number(size.x).c_str(), Number(size.y).c_str());
        return 1;
      },
      nullptr);
}

// "selected: ..." and "highlighted: ...", oldest first.
void Play::DumpSelection() {
  std::vector<CQkGraphObject*> selected, highlighted;
  controller_->ForEachSelected(
      1,
      [](CQkCmdItem* tracker, void* list) {
        static_cast<std::vector<CQkGraphObject*>*>(list)->push_back(tracker->GetGraphObject());
        return 1;
      },
      &selected);
  controller_->ForEachHighlighted(
      1,
      [](CQkCmdItem* tracker, int16_t, int16_t) {
        // This callback gets two 16-bit values in place of a list pointer, so it reaches the play
        // through current and gathers the objects in highlights_.
        Play::current->DumpHighlight(tracker);
        return 1;
      },
      0, 0);
  std::printf("selected: %s\n", Names(selected).c_str());
  std::printf("highlighted: %s\n", Names(highlights_).c_str());
  // The member outlives the call, so without this the next dump would list these objects again.
  highlights_.clear();
}

void Play::DumpHighlight(CQkCmdItem* tracker) { highlights_.push_back(tracker->GetGraphObject()); }

// ---------------------------------------------------------------- views and drags

View& Play::ViewNumbered(const std::string& t) {
  // Uses find so that an unknown number fails; an index into views_ would quietly make an empty
  // view.
  int number = static_cast<int>(Whole(t, 1, 99));
  auto it = views_.find(number);
  if (it == views_.end()) Fail("unknown view: " + t);
  return it->second;
}

// view N [new]: another view of the current sheet, or of a new one;
// use N; dnd enter|over V X Y; dnd drop V X Y EFFECT; dnd leave V;
// dropdata V X Y HEX|self TOKEN.
bool Play::RunViews(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "view") {
    if (t.size() < 2) Fail("missing argument");
    if (t.size() > 3 || (t.size() == 3 && t[2] != "new")) Fail("unexpected argument: " + t.back());
    int number = static_cast<int>(Whole(t[1], 1, 99));
    if (views_.count(number)) Fail("view exists: " + t[1]);
    View made;
    if (options_.editor) {
      // The editor's own view, of the current document or of a new one.
      MakeEditorView(made, t.size() == 3 ? nullptr : document_.get());
      views_[number] = std::move(made);
      // Selects the number already in use again, so the view just made does not become the current
      // one; a use line does that.
      Use(current_);
      return true;
    }
    made.window = CreateClientWindow(options_.width, options_.height);
    if (!made.window) Fail("cannot make the window");
    made.view = std::make_unique<ProbeView>(made.window, options_.dpi, options_.height, options_.trace);
    made.view->GetController()->SetHandlesShown(1);
    made.ownsSheet = t.size() == 3;
    // With new the view gets a fresh sheet of its own, otherwise it shares the current sheet
    // through another reference.
    made.sheet = made.ownsSheet ? UtlRef<ToySheet>(new ToySheet) : UtlRef<ToySheet>(sheet_);
    View& view = views_[number] = std::move(made);
    // Attach gets the view stored in views_, as the local one has been moved from by now.
    Attach(view);
  } else if (op == "use") {
    Need(t, 2);
    // Checks the number first, so an unknown view fails before Use changes anything.
    ViewNumbered(t[1]);
    Use(static_cast<int>(Whole(t[1], 1, 99)));
  } else if (op == "dnd") {
    if (t.size() < 3) Fail("missing argument");
    DragEvent event{DragEvent::kEnter, 0, {0, 0}, 0};
    // Fails on an unknown view while the line is read, because PlayEvents looks the view up later,
    // in the middle of a drag.
    ViewNumbered(t[2]);
    event.view = static_cast<int>(Whole(t[2], 1, 99));
    if (t[1] == "enter" || t[1] == "over") {
      Need(t, 5);
      event.kind = t[1] == "enter" ? DragEvent::kEnter : DragEvent::kOver;
      event.point = Point(t, 3);
    } else if (t[1] == "drop") {
      Need(t, 6);
      event.kind = DragEvent::kDrop;
      event.point = Point(t, 3);
      event.effect = static_cast<uint32_t>(Whole(t[5], 0, 0xFFFFFFFFL));
    } else if (t[1] == "leave") {
      Need(t, 3);
      event.kind = DragEvent::kLeave;
    } else {
      Fail("enter, over, drop or leave expected: " + t[1]);
    }
    // Nothing happens yet: the events wait here until a drag starts and PlayEvents takes them, so
    // dnd lines must come before the line that starts the drag.
    dragEvents_.push_back(event);
  } else if (op == "dropdata") {
    if (t.size() < 5) Fail("missing argument");
    View& target = ViewNumbered(t[1]);
    POINT at = Point(t, 2);
    std::vector<uint8_t> bytes;
    if (t[4] == "self") {
      Need(t, 6);
      std::vector<uint8_t> token = HexBytes(t[5]);
      if (token.size() != 8) Fail("8 token bytes expected: " + t[5]);
      uint64_t value = 0;
      // The lowest byte comes first, so the loop starts from the last one: "0001000000000000"
      // gives 1 after byte 1 and 1 * 256 + 0 = 256 after byte 0.
      for (int i = 7; i >= 0; --i) value = value << 8 | token[static_cast<size_t>(i)];
      // Built with this process's id, so that the lookup below can match the payload to a drag of
      // this same process; the token says which one.
      QkSheetDragPayload payload = QkMakeSheetDragPayload(static_cast<uint32_t>(getpid()), value);
      bytes.assign(payload.bytes, payload.bytes + sizeof payload.bytes);
    } else {
      Need(t, 5);
      bytes = HexBytes(t[4]);
    }
    IQkSheetDrag* drag = QkFindSheetDrag(bytes.data(), bytes.size());
    std::printf("dropdata: %s\n", drag ? "own" : "foreign");
    if (drag) {
      UtlRef<CQkDrawingSurface> surface(target.view->GetController()->GetSheetSurface());
      // The drag is entered and then finished with effect 0, so it is not left open after the
      // line. Both calls are made with or without --trace.
      SayDrag("DragEnter " + std::to_string(at.x) + " " + std::to_string(at.y), drag->DragEnter(0, &at, surface.get()));
      POINT none{0, 0};
      SayDrag("DropFinished 0 0", drag->DropFinished(0, &none, 0, 0, nullptr));
    }
  } else {
    return false;
  }
  return true;
}

// The call has already been made when this runs, since its result is an argument. Without --trace
// just the printing is left out.
void Play::SayDrag(const std::string& call, HRESULT result) {
  if (options_.trace) std::printf("sheetdrag %s %d\n", call.c_str(), static_cast<int>(result));
}

// The form a callback needs: the play comes back as the untyped pointer, which must be the Play
// itself.
HRESULT Play::PlayDrag(COleDataSource* source, DROPEFFECT allowed, DROPEFFECT* effect, void* play) {
  return static_cast<Play*>(play)->PlayEvents(source, allowed, effect);
}

// The events queued so far, played on the views' drop targets (points in
// sheet units, as the other lines give them): each enter
// goes to its view's target (a second enter there ends the first drag as a
// leave would), moves and the drop to the target entered, and the drag
// ends with the drop or the last event.
HRESULT Play::PlayEvents(COleDataSource* source, DROPEFFECT allowed, DROPEFFECT* effect) {
  // The target that was entered and not yet left, or null. The leave lambda clears it, so a target
  // does not get a second DragLeave for the same entry.
  CQkOleDropTarget* inside = nullptr;
  auto leave = [&]() {
    if (inside) inside->DragLeave();
    inside = nullptr;
  };
  while (!dragEvents_.empty()) {
    DragEvent event = dragEvents_.front();
    dragEvents_.pop_front();
    View& view = views_.at(event.view);
    CQkOleDropTarget* target = view.view->GetController()->GetDropTarget();
    // The lines give sheet units; the target takes screen points.
    POINT at = event.point;
    UtlRef<CQkDrawingSurface> surface(view.view->GetController()->GetSheetSurface());
    // Two steps lead from sheet units to the screen: the view's surface gives client points, and
    // ClientToScreen adds the window's place. Without a surface the first step is skipped.
    if (surface) surface->LogicalToDevice(&at, 1);
    ClientToScreen(view.view->GetWindow(), &at);
    // Each event starts from the allowed effects again, as the target may overwrite the word. What
    // it leaves there after an enter or a move is not used.
    DWORD word = allowed;
    if (event.kind == DragEvent::kEnter) {
      // Entering another view first ends the drag in the old one. Entering a view without a target
      // does so too, and then no target is inside.
      if (inside != target) leave();
      if (!target) continue;
      inside = target;
      target->DragEnter(source, 0, at, &word);
    } else if (event.kind == DragEvent::kOver) {
      // A move over a view that was not entered is dropped.
      if (target && inside == target) target->DragOver(MK_LBUTTON, at, &word);
    } else if (event.kind == DragEvent::kDrop) {
      if (inside != target) leave();
      // A drop offers the effect of its own line in place of the allowed ones. The word the target
      // leaves decides the result: nonzero counts as a drop, 0 as cancelled.
      word = event.effect;
      if (target) target->Drop(source, 0, at, &word);
      dragEvents_.clear();  // the drag is over
      *effect = word;
      return word ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    } else {
      // Goes to the target last entered, whichever view the line names; with none inside it does
      // nothing.
      leave();
    }
  }
  // The events ran out without a drop. A target still inside is told to leave, and the drag counts
  // as cancelled with *effect as the caller set it.
  leave();
  return DRAGDROP_S_CANCEL;
}

// ---------------------------------------------------------------- the toys' insertion and delete

std::string Play::NextName() const {
  // Tries 1, 2, 3 and so on until a number is free: with 1, 2 and 4 taken the name is 3.
  for (int n = 1;; ++n)
    if (!objects_.count(std::to_string(n))) return std::to_string(n);
}

// A new object gets the first free number as its name and joins the sheet
// (or the graph) it was inserted into.
int Play::InsertToy(CQkCmdObject* object, CQkCmdObject* parent, int16_t position) {
  // Reaches the play through current, as no Play is passed in. Returning 0 means that nothing was
  // inserted here.
  Play* play = current;
  auto* toy = dynamic_cast<Toy*>(object);
  auto* joining = dynamic_cast<CQkGraphObject*>(object);
  // The graph system's own objects join as the graph system joins them.
  if (play && !toy && joining && play->options_.editor && play->previousInsert_)
    return play->previousInsert_(object, parent, position);
  if (!play || !toy || !joining) return 0;
  auto* graph = dynamic_cast<CQkGraphObject*>(parent);
  auto* sheet = dynamic_cast<ToySheet*>(parent);
  if (!sheet) sheet = dynamic_cast<ToySheet*>(GsysFindSheetOf(graph));
  // Refuses a sheet other than the current one, such as that of a view made with new while another
  // is in use, because the name is chosen from the current play's objects.
  if (!sheet || sheet != play->sheet_) return 0;
  std::string name = play->NextName();
  toy->SetName(name);
  play->AddObject(name, joining, graph);
  return 1;
}

// The delete command, which leaves the undeletable in place.
int Play::DeleteToy(CQkCmdObject* object, const int16_t* words) {
  Play* play = current;
  // Compares eight words, so the caller must pass at least that many. A command other than delete
  // gives 0 and leaves the object alone.
  if (!play || !std::equal(words, words + 8, kCmdDeleteWords)) return 0;
  auto* graphObject = dynamic_cast<CQkGraphObject*>(object);
  if (!graphObject) return 0;
  // Returns 1 although nothing is removed: the command counts as handled, and the object stays in
  // the sheet.
  if (play->undeletable_.count(NameOf(graphObject))) return 1;
  play->RemoveObject(graphObject);
  return 1;
}

}  // namespace sheetplay
