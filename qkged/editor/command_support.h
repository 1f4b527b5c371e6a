// What the view's command files share: kind tests, the tree walks that find
// a command's graph, object creation from a type's default, attribute reads
// and writes through the sheet's command proxy, and the insertion holder.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "qkframe.h"
#include "qkgsys.h"
#include "qkview.h"

class QComboBox;
class QWidget;

namespace qkcmds {

bool IsGraph(CQkCmdObject* object);
bool IsPlot(CQkCmdObject* object);
bool IsAxis(CQkCmdObject* object);
bool IsSheet(CQkCmdObject* object);
// Whether the object's type is the named one or derives from it.
bool IsOfType(CQkCmdObject* object, const char* typeName);

// The first graph directly in the container; *second says whether there
// is another.
CQkGraphObject* FirstGraph(CQkCmdObject* container, bool* second = nullptr);
// The first child of the type name (derived types count), or null.
CQkGraphObject* FirstChildOfType(CQkCmdObject* parent, const char* typeName);
// The graph of the current-graph rule: the one holding the only selected
// object, else the sheet's graph when it has exactly one; null otherwise.
CQkGraphObject* RuleGraph(CQkGraphSheetController* controller, CQkGraphSheet* sheet);
// Up the owner chain from the object: the graph that holds it (or is it),
// null when a sheet ends the walk first.
CQkGraphObject* OwnerGraph(CQkCmdObject* object);

// A new object of the type under the owner, made from the type's default
// object when there is one, joined to the owner's sheet (no undo step);
// null when the type is unknown.
CQkGraphObject* NewObject(const char* typeName, CQkCmdObject* owner);

// A held reference that is adopted, not added.
template <class T>
struct Adopted {
  explicit Adopted(T* object) : object(object) {}
  ~Adopted() {
    if (object) object->ReleaseReference();
  }
  Adopted(const Adopted&) = delete;
  Adopted& operator=(const Adopted&) = delete;
  T* operator->() const { return object; }
  T* object;
};

// Inserts the plot or axis into the graph as one undo step and joins it
// to the graph's sheet; 1 when it joined.
int InsertPlot(CQkGraphObject* object, CQkCmdObject* graph, int position = -1);

// Writes the records to the object as one change through the sheet's
// command proxy; 1 when the proxy took them all.
int WriteAttributes(CQkGraphSheet* sheet, CQkGraphObject* object, std::initializer_list<CQkAttrValue*> records);
// A 16-bit or point attribute read; false when the object has none.
bool ReadShort(CQkCmdObject* object, uint16_t id, int16_t* value);
bool ReadPoint(CQkCmdObject* object, uint16_t id, QkPointValue* value);
// The length unit of the nearest object up the owner chain that answers it;
// false when none does.
bool ReadUnits(CQkCmdObject* object, QkUnitsValue* units);

// The insertion holder: the new object (counted) and the undo depth before
// it, so that a take-back leaves the undo stack as it found it.
struct InsertHolder {
  CQkGraphObject* object;
  CQkCmdObject* root;
  int undoDepth;
};
InsertHolder* NewHolder(CQkGraphObject* object, int undoDepth);
int UndoDepth(CQkCmdObject* object);
// Opens the object's properties dialog with the insertion completion.
void OpenInsertedDialog(CQkGraphObject* object, int undoDepth);
// The items of the properties dialog that closed or applied last.
const std::vector<UtlRef<CQkAttrItem>>& QkGetDialogItems();
// Removes the object from its sheet and its owner.
void TakeBack(CQkGraphObject* object);

// The traces of the probe's --trace mode ("bracket NAME" and so on); the
// hook is null unless a probe installed one.
using TraceHook = void (*)(const std::string& line);
TraceHook SetTraceHook(TraceHook hook);
void Trace(const std::string& line);

// The properties dialog's editor of a listed attribute: a combo of its
// table's texts (colours with swatches) with the current text chosen (added
// when the table lacks it).
QComboBox* QkAttributeCombo(uint16_t id, const std::string& current, QWidget* parent);
void QkSetAttributeComboText(QComboBox* combo, const std::string& text);

// "couldn't ..." and the like: message 75 with the text, no position.
void Report75(const char* text);
[[noreturn]] void Raise75(const std::string& text);

}  // namespace qkcmds
