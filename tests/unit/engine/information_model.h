// A small command model for the information built-ins: classes GraphSheet
// (id 100; objects GS0, the default, and GS1), Axis (101; default AX1),
// Secret (102, hidden) and Lonely (103, no default); commands ExportGraph,
// Modify (a property command) and Undo (no definition); value sets Percent
// and Colors. Registered in an order the name lists must sort.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qkcmd.h"

// Replaces the holder's whole list and ignores the number it is given. Style gets its options from
// this call and stores none itself.
inline int FillStyles(CQkOptionHolder* holder, int32_t) {
  holder->options = {"Solid", "Dash"};
  return 1;
}

inline CmdValueSet RangeOf(float low, float high) {
  CmdValueSet values;
  values.kind = kCmdRangeValues;
  values.low = low;
  values.high = high;
  return values;
}

inline CmdValueSet OptionsOf(std::vector<std::string> options) {
  CmdValueSet values;
  values.kind = kCmdOptionListValues;
  values.options = std::move(options);
  return values;
}

// The flags and the value set are passed separately and are not checked against each other, so a
// caller has to pair them, for example kCmdSubRange with RangeOf.
inline CmdSubcommand Subcommand(int16_t number, const char* name, uint8_t flags = 0, CmdValueSet values = {},
                                bool required = false, const char* value = "") {
  CmdSubcommand subcommand;
  subcommand.number = number;
  subcommand.name = name;
  subcommand.flags = flags;
  subcommand.values = std::move(values);
  subcommand.required = required;
  subcommand.value = value;
  return subcommand;
}

inline CmdClassInfo ClassOf(int32_t id, const char* name, bool hidden = false) {
  CmdClassInfo info;
  info.id = id;
  info.name = name;
  info.displayName = name;
  info.hidden = hidden;
  return info;
}

// The first value goes to subcommand 1, the second to 2 and so on, so a list must follow the
// numbering of its class. The new object is handed to CmdAddObject and not released here.
inline void AddInfoObject(int32_t classId, const char* name, bool isDefault, const std::vector<std::string>& values) {
  auto* object = new CQkInfoObject(classId, name);
  for (size_t i = 0; i < values.size(); ++i) object->SetValue(static_cast<int16_t>(i + 1), values[i]);
  CmdAddObject(object, isDefault);
}

inline void RegisterInformationModel() {
  CmdValueSet styles;
  styles.kind = kCmdOptionFunctionValues;
  styles.function = FillStyles;

  CmdClassInfo graphSheet = ClassOf(100, "GraphSheet");
  graphSheet.subcommands = {
      Subcommand(1, "Name"),
      Subcommand(2, "Width", kCmdSubRange, RangeOf(0, 100)),
      Subcommand(3, "Color", kCmdSubOptionList, OptionsOf({"Red", "Green", "Blue"})),
      Subcommand(4, "Style", kCmdSubOptionFunction, styles),
      Subcommand(5, "Size", kCmdSubSynonym),
      Subcommand(6, "OldScale", kCmdSubNoLongerUsed),
      Subcommand(7, "Title", 0, {}, true),
  };
  CmdClassInfo axis = ClassOf(101, "Axis");
  axis.subcommands = {Subcommand(1, "Name")};
  CmdRegisterClass(graphSheet);
  CmdRegisterClass(ClassOf(102, "Secret", true));
  CmdRegisterClass(axis);
  CmdRegisterClass(ClassOf(103, "Lonely"));
  // Seven values for subcommands 1 to 7. Size is a synonym and repeats the Width, 50 here and 75
  // in GS1, and the required Title is left empty in the default object, so that tests see an empty
  // value.
  AddInfoObject(100, "GS0", true, {"GS0", "50", "Red", "Solid", "50", "1", ""});
  AddInfoObject(100, "GS1", false, {"GS1", "75", "Blue", "Dash", "75", "1", "Sales"});
  AddInfoObject(101, "AX1", true, {"AX1"});

  auto exportGraph = std::make_shared<CmdCommandDefinition>();
  exportGraph->name = "ExportGraph";
  exportGraph->subcommands = {
      Subcommand(1, "File", 0, {}, true, ""),
      Subcommand(2, "Format", kCmdSubOptionList, OptionsOf({"EPS", "PNG", "WMF"}), false, "PNG"),
  };
  // Undo and Modify both have no definition. The flag tells them apart: Modify is a property
  // command, whose subcommands come from the class of the object it works on.
  CmdCommandInfo undo{"Undo", false, nullptr};
  CmdCommandInfo modify{"Modify", true, nullptr};
  CmdCommandInfo exporting{"ExportGraph", false, exportGraph};
  CmdRegisterCommandInfo(undo);
  CmdRegisterCommandInfo(exporting);
  CmdRegisterCommandInfo(modify);

  CmdRegisterValueSet("Percent", RangeOf(0, 100));
  CmdRegisterValueSet("Colors", OptionsOf({"Red", "Green", "Blue"}));
}
