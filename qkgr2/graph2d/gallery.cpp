// The gallery creators: each makes the object of its command id through the
// command library and sets, through the object's set accessors, the
// attributes that make it the variant chosen.
#include "gallery.h"

#include "qkcmd.h"
#include "qkgsys.h"

namespace {

// A type id found by name once, and again only after the registry moved.
struct TypeCache {
  const char* typeName;
  int32_t typeId = -1;
  uint16_t generation = 0;
  // Tells a cache that was never filled from one filled at generation 0.
  bool filled = false;

  // Whatever the lookup answers is kept, a failed one included, so a type registered later is
  // found only once the registry's generation has changed.
  int32_t Get() {
    uint16_t now = CmdGetRegistryGeneration();
    if (!filled || generation != now) {
      typeId = CmdGetTypeId(typeName);
      generation = now;
      filled = true;
    }
    return typeId;
  }
};

// A new object of the type, no reference held; null when it cannot be made
// or is no graph object.
CQkGraphObject* Make(TypeCache& cache) {
  CQkCmdObject* object = CmdCreateObject(cache.Get(), nullptr, nullptr, -1);
  if (!object) return nullptr;
  if (auto* graphObject = dynamic_cast<CQkGraphObject*>(object)) return graphObject;
  // The object has no reference yet, so taking one and letting it go at the return destroys it.
  UtlRef<CQkCmdObject> drop(object);
  return nullptr;
}

// Destroys an object made for an id the creator does not handle.
CQkGraphObject* Discard(CQkGraphObject* object) {
  UtlRef<CQkGraphObject> drop(object);
  return nullptr;
}

// The record carries the address of value for the object to fill in. Since value starts at 0, an
// attribute the object does not answer reads as 0.
int16_t Get(CQkGraphObject* object, uint16_t id) {
  int16_t value = 0;
  QkCommandRecord record{static_cast<uint16_t>(kCmdGetAttribute + id), &value};
  object->ExecuteCommand(&record);
  return value;
}

// The record points at the parameter itself, so the address is good only for the length of the
// call.
void Set(CQkGraphObject* object, uint16_t id, int16_t value) {
  QkCommandRecord record{static_cast<uint16_t>(kCmdSetAttribute + id), &value};
  object->ExecuteCommand(&record);
}

// One cache per type, shared by the creators below. Only the name is given here; the id is looked
// up at first use, so nothing is asked of the command library while these objects are initialised.
TypeCache g_linePlot{"LinePlot"}, g_barPlot{"BarPlot"}, g_linearFit{"LinearCFPlot"}, g_areaPlot{"AreaPlot"},
    g_nonlinearFit{"NonlinearCFPlot"}, g_errorBars{"ErrorBarPlot"}, g_hiLow{"HiLowPlot"}, g_histogram{"Histogram"},
    g_contour{"ContourPlot"}, g_boxPlot{"BoxPlot"}, g_vectorPlot{"VectorPlot"}, g_xAxis{"Axis2dX"},
    g_yAxis{"Axis2dY"}, g_refLine{"ReferenceLine"}, g_graph{"Graph2D"};

// A copy of the axis type's default object, made an object of its own.
CQkGraphObject* MakeAxis(TypeCache& cache) {
  int32_t typeId = cache.Get();
  if (typeId < 0) return nullptr;
  // The reference covers the default object only while it is being duplicated. The attributes a
  // creator sets afterwards go to the copy and leave the default as it was.
  UtlRef<CQkCmdObject> prototype(CmdGetDefaultObject(typeId, 1));
  if (!prototype) return nullptr;
  CQkCmdObject* copy = prototype->Duplicate();
  if (!copy) return nullptr;
  auto* axis = dynamic_cast<CQkGraphObject*>(copy);
  if (!axis) {
    UtlRef<CQkCmdObject> drop(copy);
    return nullptr;
  }
  // Set on the copy alone, and only once it is known to be a graph object.
  axis->SetInstanceState(1);
  return axis;
}

}  // namespace

extern "C" {

// Works from the type's own defaults: the plot is made first, its symbol and line settings are
// read, and the switch changes what the variant needs. An id without a case costs a plot that is
// made and destroyed again.
CQkGraphObject* QkCreateGalleryLinePlot(uint16_t id) {
  CQkGraphObject* plot = Make(g_linePlot);
  if (!plot) return nullptr;
  // Symbols (1398) and line style (1236) are switched on only where they were off.
  bool symbols = Get(plot, 1398) != 0, line = Get(plot, 1236) != 0;
  switch (id) {
    case 28050:
      Set(plot, 1236, 0);
      // A symbol setting that is already on keeps its value, whatever it is; writing 1 regardless
      // would replace a default of 2, for example.
      if (!symbols) Set(plot, 1398, 1);
      Set(plot, 1386, 0);
      break;
    case 28051:
    case 100:
      Set(plot, 1398, 0);
      if (!line) Set(plot, 1236, 1);
      Set(plot, 1386, 0);
      break;
    case 28052:
      if (!symbols) Set(plot, 1398, 1);
      if (!line) Set(plot, 1236, 1);
      Set(plot, 1386, 0);
      break;
    case 28053:
    case 28054:
    case 28055:
      if (!line) Set(plot, 1236, 1);
      // Gives 1, 2 and 3 for 28053, 28054 and 28055. These variants leave the symbols at the
      // plot's default.
      Set(plot, 1386, static_cast<int16_t>(id - 28052));
      break;
    default:
      return Discard(plot);
  }
  return plot;
}

CQkGraphObject* QkCreateGalleryBarPlot(uint16_t id) {
  // Per command id, the attributes set in their order: 1031, 1109 and 1032.
  struct Step {
    uint16_t attribute;
    int16_t value;
  };
  // The count is needed because rows with two steps have a zero-filled third, which would
  // otherwise be sent as a set of attribute 0. Rows without 1031 leave it at the plot's default,
  // and 28060 sets 1032 before 1109, the reverse of the other rows.
  static constexpr struct {
    uint16_t id;
    int count;
    Step steps[3];
  } kVariants[] = {
      {28056, 3, {{1031, 1}, {1109, 0}, {1032, 0}}}, {28057, 2, {{1109, 0}, {1032, 2}}},
      {28058, 2, {{1109, 0}, {1032, 1}}},           {28059, 2, {{1109, 1}, {1032, 0}}},
      {28060, 2, {{1032, 2}, {1109, 1}}},           {28061, 3, {{1031, 0}, {1109, 0}, {1032, 0}}},
  };
  CQkGraphObject* plot = Make(g_barPlot);
  if (!plot) return nullptr;
  for (const auto& variant : kVariants) {
    if (variant.id != id) continue;
    for (int i = 0; i < variant.count; ++i) Set(plot, variant.steps[i].attribute, variant.steps[i].value);
    return plot;
  }
  return Discard(plot);
}

CQkGraphObject* QkCreateGalleryLinearCFPlot(uint16_t id) {
  // 1344 and 1086 of 28062 .. 28067.
  static constexpr int16_t kSettings[6][2] = {{1, 1}, {2, 1}, {1, 4}, {1, 2}, {1, 5}, {1, 3}};
  CQkGraphObject* plot = Make(g_linearFit);
  if (!plot) return nullptr;
  // Must come before the table is indexed, as id - 28062 is in range only for these six ids. For
  // 28064 the index is 2, which sets 1344 to 1 and 1086 to 4.
  if (id < 28062 || id > 28067) return Discard(plot);
  Set(plot, 1344, kSettings[id - 28062][0]);
  Set(plot, 1086, kSettings[id - 28062][1]);
  return plot;
}

// An object is made only inside a case that knows the id, so an unknown id returns null with
// nothing to discard.
CQkGraphObject* QkCreateGalleryPlot(uint16_t id) {
  switch (id) {
    case 28068: return Make(g_areaPlot);
    case 28069: return Make(g_nonlinearFit);
    case 28072: return Make(g_hiLow);
    case 28073: return Make(g_histogram);
    case 28153: return Make(g_boxPlot);
    case 28154: return Make(g_vectorPlot);
    case 28070:
    case 28071: {
      CQkGraphObject* plot = Make(g_errorBars);
      if (plot) Set(plot, 1131, id == 28071 ? 1 : 0);
      return plot;
    }
    case 28151:
    case 28156: {
      CQkGraphObject* plot = Make(g_contour);
      if (!plot) return nullptr;
      // Both contour variants set 1391 to 0 first and differ only in 1143: 0 for 28151, 1 for
      // 28156.
      Set(plot, 1391, 0);
      Set(plot, 1143, id == 28156 ? 1 : 0);
      return plot;
    }
  }
  return nullptr;
}

CQkGraphObject* QkCreateGalleryAxisObject(uint16_t id) {
  switch (id) {
    case 41312:
    case 28074:
    case 28075:
    case 28076:
    case 41313:
    case 28077:
    case 28078:
    case 28079: {
      // Among the ids of this case, 28074 to 28076 and 41312 are X axes. 41313 is above 28076 and
      // so falls to Y with 28077 to 28079.
      bool x = id == 41312 || id <= 28076;
      CQkGraphObject* axis = MakeAxis(x ? g_xAxis : g_yAxis);
      if (!axis) return nullptr;
      // 1270 and 1110 are the attributes QkAcceptGraphDrop reads as side and opposite when it
      // spaces a copied axis. The ids 41312, 41313, 28074 and 28077 set neither and keep the
      // default axis as it is.
      if (id == 28075 || id == 28078) Set(axis, 1270, 1);
      if (id == 28076 || id == 28079) Set(axis, 1110, 1);
      return axis;
    }
    case 41260:
    case 41266: {
      CQkGraphObject* line = Make(g_refLine);
      if (line) Set(line, 1299, id == 41266 ? 1 : 0);
      return line;
    }
    // This id has no row in kQkGalleryBindings, so it is served to direct callers of this creator
    // and not through the bound handlers.
    case 41267:
      return Make(g_graph);
  }
  return nullptr;
}

}  // extern "C"

// BINDGEDEXTENSIONS adds one handler per row in this order, which is not numeric throughout: 28055
// comes before 28054. Each id needs a case in the creator beside it, or its handler makes null.
// The size is repeated in the header and must change with the rows, since a missing row would be
// filled with id 0 and a null creator.
const QkGalleryBinding kQkGalleryBindings[38] = {
    {41312, QkCreateGalleryAxisObject},   {28074, QkCreateGalleryAxisObject},   {28075, QkCreateGalleryAxisObject},
    {28076, QkCreateGalleryAxisObject},   {41313, QkCreateGalleryAxisObject},   {28077, QkCreateGalleryAxisObject},
    {28078, QkCreateGalleryAxisObject},   {28079, QkCreateGalleryAxisObject},   {41260, QkCreateGalleryAxisObject},
    {41266, QkCreateGalleryAxisObject},   {28051, QkCreateGalleryLinePlot},     {28052, QkCreateGalleryLinePlot},
    {28050, QkCreateGalleryLinePlot},     {28053, QkCreateGalleryLinePlot},     {28055, QkCreateGalleryLinePlot},
    {28054, QkCreateGalleryLinePlot},     {28056, QkCreateGalleryBarPlot},      {28061, QkCreateGalleryBarPlot},
    {28059, QkCreateGalleryBarPlot},      {28060, QkCreateGalleryBarPlot},      {28057, QkCreateGalleryBarPlot},
    {28058, QkCreateGalleryBarPlot},      {28062, QkCreateGalleryLinearCFPlot}, {28063, QkCreateGalleryLinearCFPlot},
    {28064, QkCreateGalleryLinearCFPlot}, {28067, QkCreateGalleryLinearCFPlot}, {28065, QkCreateGalleryLinearCFPlot},
    {28066, QkCreateGalleryLinearCFPlot}, {28070, QkCreateGalleryPlot},         {28071, QkCreateGalleryPlot},
    {28072, QkCreateGalleryPlot},         {28154, QkCreateGalleryPlot},         {28068, QkCreateGalleryPlot},
    {28069, QkCreateGalleryPlot},         {28073, QkCreateGalleryPlot},         {28151, QkCreateGalleryPlot},
    {28156, QkCreateGalleryPlot},         {28153, QkCreateGalleryPlot},
};
