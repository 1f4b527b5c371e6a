// The runner of the older command set: targets from parameters, fixed
// names and paths below the command's target, values through their
// conversions, applied as one undo step.
#include <charconv>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkgrc.h"
#include "qkutl.h"

namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The object's type or one it derives from has the name (case ignored).
bool OfType(CQkCmdObject* object, const char* type) {
  if (!type) return true;
  for (CQkTypeDefinition* t = object->GetTypeDefinition(); t; t = t->GetBase())
    if (SameText(t->GetTypeName(), type)) return true;
  return false;
}

bool WholeNumber(std::string_view text, int* n) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *n);
  return error == std::errc() && end == text.data() + text.size() && *n >= 1;
}

// Breadth first below the start: the object of the name ("1": the first
// object of the type), of the type when one is given.
CQkCmdObject* FindBelow(CQkCmdObject* start, std::string_view name, const char* type) {
  int wanted = 0;
  bool byNumber = WholeNumber(name, &wanted);
  std::deque<CQkCmdObject*> queue{start};
  while (!queue.empty()) {
    CQkCmdObject* o = queue.front();
    queue.pop_front();
    for (int i = 0; i < o->GetChildCount(); ++i) {
      CQkCmdObject* child = o->GetChild(i);
      if (OfType(child, type)) {
        if (byNumber ? --wanted == 0 : SameText(child->GetObjectName(), name)) return child;
      }
      queue.push_back(child);
    }
  }
  return nullptr;
}

// A path "A\1": each part found below the previous one; only the last part
// is of the type.
CQkCmdObject* FindPathBelow(CQkCmdObject* start, std::string_view path, const char* type) {
  CQkCmdObject* at = start;
  while (at) {
    size_t slash = path.find('\\');
    if (slash == std::string_view::npos) return FindBelow(at, path, type);
    at = FindBelow(at, path.substr(0, slash), nullptr);
    path.remove_prefix(slash + 1);
  }
  return nullptr;
}

// A plot or item by the parameter's text: its instance name, or n for the
// n-th child of the role (or of any role) and type.
CQkCmdObject* Select(CQkCmdObject* holder, const std::string& text, const char* role, const char* type) {
  for (int i = 0; i < holder->GetChildCount(); ++i) {
    CQkCmdObject* child = holder->GetChild(i);
    if (SameText(child->GetObjectName(), text) && OfType(child, type)) return child;
  }
  int n = 0;
  if (!WholeNumber(text, &n)) return nullptr;
  for (int i = 0; i < holder->GetChildCount(); ++i) {
    CQkCmdObject* child = holder->GetChild(i);
    if ((!role || SameText(holder->GetChildRole(i), role)) && OfType(child, type) && --n == 0) return child;
  }
  return nullptr;
}

const std::string* Parameter(uint16_t id) {
  for (const CmdParameterPair& p : CmdGetCurrentParameters())
    if (p.id == id) return &p.text;
  return nullptr;
}

void NotFound(const char* command, const std::string& target) {
  // Both go into the text as they are.
  UtlReportMessage(346, std::string("ERROR: In the command \"") + command + "\", the target \"" + target +
                            "\" was not found.");
}

}  // namespace

int16_t QkRunLegacyCommand(CQkCmdObject* target, const QKPARAMLIST*, const QKPARAMMAP* map, const char* commandName) {
  if (!map) return 0;
  const char* command = commandName ? commandName : (map->targetType ? map->targetType : "");
  CQkCmdObject* object = target;
  if (map->targetParameter) {
    CQkCmdObject* holder = target;
    if (map->parentParameter) {
      const std::string* plot = Parameter(map->parentParameter);
      holder = plot && target ? Select(target, *plot, map->parentRole, nullptr) : nullptr;
      if (!holder) return NotFound(command, plot ? *plot : ""), 0;
    }
    const std::string* which = Parameter(map->targetParameter);
    const char* role = map->parentParameter ? nullptr : map->targetName;
    object = which && holder ? Select(holder, *which, role, map->targetType) : nullptr;
    if (!object) return NotFound(command, which ? *which : ""), 0;
  } else if (map->targetName && target) {
    // A fixed target that is missing skips the command's own entries.
    object = FindPathBelow(target, map->targetName, map->targetType);
  }
  if (!target) return NotFound(command, ""), 0;

  struct Pending {
    CQkCmdObject* object;
    std::unique_ptr<CQkAttrValue> record;
  };
  std::vector<Pending> pending;
  for (uint16_t k = 0; k < map->entryCount && map->entries; ++k) {
    const QKPARAMMAP_ENTRY& e = map->entries[k];
    if (e.legacyId == 0) break;
    const std::string* value = Parameter(e.legacyId);
    if (!value) continue;
    CQkCmdObject* to = object;
    if (e.targetName) to = object ? FindPathBelow(object, e.targetName, e.targetType) : nullptr;
    if (!to) continue;
    std::string text = *value;
    if (e.conversion && !e.conversion(e.legacyId, e.attributeId, &text)) continue;
    std::unique_ptr<CQkAttrValue> record(CmdNewAttrValue(e.attributeId));
    if (!record || !record->Fill(to)) continue;
    bool legal;
    if (e.component <= 1 && record->GetKind() == CQkAttrValue::kPoint) {
      // One component: the text is a number in the C locale.
      size_t from = text.find_first_not_of(' '), to = text.find_last_not_of(' ');
      float v = 0;
      legal = from != std::string::npos &&
              std::from_chars(text.data() + from, text.data() + to + 1, v).ptr == text.data() + to + 1;
      if (legal) (e.component == 0 ? record->Point().x : record->Point().y) = v;
    } else {
      legal = record->ReadText(text) != 0;
    }
    if (!legal) {
      UtlReportMessage(346, std::string("ERROR: In the command \"") + command +
                                "\", the value specified for the parameter " + std::to_string(e.legacyId) +
                                " is illegal or unrecognizable. The value specified is: " + *value + ".");
      return 0;
    }
    pending.push_back({to, std::move(record)});
  }
  CQkCmdObject* root = target->GetRoot();
  CmdBeginChange(root, 0);
  for (Pending& p : pending) p.record->Apply(p.object, nullptr);
  CmdEndChange(root, 0);
  return 1;
}
