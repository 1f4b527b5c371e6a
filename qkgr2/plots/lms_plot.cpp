/*
 * Fits a straight line to vectors 0 and 1 with the help of a statistics server and keeps the
 * result in the plot as two derived vectors, 14 for x and 15 for y. A computation first stores the
 * data themselves in both vectors, then asks the server for an intercept and slope, and on success
 * replaces the data with the two end points of the line. The equation text is kept beside them and
 * serves as the annotation. The drawer does no fitting of its own: it reads the data and the
 * stored line back by vector number and hands both to the line drawer it derives from.
 */
#include "plots/lms_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "graph2d/entry_points.h"
#include "qkdde.h"
#include "qkgrc.h"
#include "qkutl.h"

namespace {

using P = CQkLMSRegPlot;
// The ids here return in kOwnIds, in AttributeMember and, as members, in CopyFrom and
// SyncFitSettings, so a new setting has to be entered in each of those places.
const QKCMDMAP_ENTRY kEntries[] = {QK_ATTRIBUTE(143, P, CString, LegendText),
                                   QK_ATTRIBUTE(1291, P, int16_t, NoConstant), QK_END_OF_MAP};
// The count 6 in kParams includes the closing 0: five ids and the end mark.
const uint16_t kParamIds[] = {143, 1291, 1751, 1749, 6001, 0};
const QKPARAMLIST kParams = {6, kParamIds};
const uint16_t kOwnIds[] = {143, 1291, 0};

const int16_t kLineVectors[] = {14, 15};
const char* const kParents[] = {"Graph2D", "Graph3D", nullptr};

// Must accept the same numbers as kLineVectors, because the column queries go by this test and the
// refresh after a fit goes by the array.
bool IsLineVector(int16_t vector) { return vector == 14 || vector == 15; }

void Report(int number, const std::string& text) {
  UtlReportMessage(number, text, kUtlNoPosition, kUtlNoPosition);
}

// The conversation with the statistics server, through the plug-in's DDE
// table; every entry is checked before it is called.
class ServerConversation {
 public:
  ServerConversation() : procs_(QkGr2DdeProcs()) {}
  ~ServerConversation() {
    // A handle of 0 or less means that no conversation was opened, so there is nothing to end.
    if (conversation_ > 0)
      if (auto end = Entry<QkDdeTerminateProc>(kQkDdeTerminateEntry)) end(conversation_);
  }

  bool Available() {
    auto support = Entry<QkDdeIsClientSupportOnProc>(kQkDdeIsClientSupportOnEntry);
    // The order matters: the plug-in's support function is called last, once DDE is known to be
    // there and the entry was found.
    return UtlIsDdeAvailable() && support && support() != 0;
  }
  bool Initiate(const char* service, const char* topic) {
    auto initiate = Entry<QkDdeInitiateProc>(kQkDdeInitiateEntry);
    conversation_ = initiate ? initiate(service, topic) : 0;
    return conversation_ > 0;
  }
  bool Execute(const char* command) {
    auto execute = Entry<QkDdeExecuteProc>(kQkDdeExecuteEntry);
    return execute && execute(conversation_, command) != 0;
  }
  bool Poke(std::span<const float> values, const char* item) {
    auto poke = Entry<QkDdePokeFloatArrayProc>(kQkDdePokeFloatArrayEntry);
    return poke && poke(conversation_, values.data(), static_cast<int32_t>(values.size()), item) != 0;
  }
  // A missing entry gives 0 values, which the caller treats like a server that sent too few.
  int32_t Request(const char* item, float* buffer, int32_t capacity) {
    auto request = Entry<QkDdeRequestFloatArrayProc>(kQkDdeRequestFloatArrayEntry);
    return request ? request(conversation_, item, buffer, capacity) : 0;
  }

 private:
  template <class Proc>
  Proc Entry(int place) const {
    // Gives null both without a table and for an empty place in it. The cast is unchecked, so the
    // Proc type named by the caller has to match the function at that place.
    return procs_ ? reinterpret_cast<Proc>(procs_[place]) : nullptr;
  }

  void* const* procs_;
  int32_t conversation_ = 0;
};

// The server's intercept and slope for the points: false when no server
// answered with two finite numbers.
bool FitByServer(std::span<const float> x, std::span<const float> y, float* intercept, float* slope) {
  ServerConversation server;
  if (!server.Available() || !server.Initiate("Korvel", "SCommand")) return false;
  float coefficients[2] = {0, 0};
  // The chain stops at the first step that fails. scan() takes numbers until it meets an empty
  // line, which is why a "\n" follows each poke: it ends the input of x before y is started, and
  // that of y before lmsreg is called. Both coefficients must arrive, the intercept first.
  const bool talked = server.Execute("\n") && server.Execute("x<-scan()") && server.Poke(x, "x") &&
                      server.Execute("\n") && server.Execute("y<-scan()") && server.Poke(y, "y") &&
                      server.Execute("\n") && server.Execute("stacklms<-lmsreg(x, y)") &&
                      server.Request("stacklms$coef", coefficients, 2) >= 2;
  // The outputs are written after this test, so a failed fit leaves the caller's values untouched.
  // The destructor of server ends the conversation on this return as well.
  if (!talked || !std::isfinite(coefficients[0]) || !std::isfinite(coefficients[1])) return false;
  *intercept = coefficients[0];
  *slope = coefficients[1];
  return true;
}

}  // namespace

QK_CLASS_RECORDS(CQkLMSRegPlot, "LMSRegPlot", "SetLMSRegPlot", "LMS Regression Plot", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(LMSRegPlot, &CQkLMSRegPlot::classRecord)

std::string QkLineEquationText(float intercept, float slope, bool slopeOnly) {
  // The sign is printed as a character of its own and the slope without it: 1.5 and -2 give "1.5 -
  // 2*x", or "-2*x" when the constant is left out.
  char text[80];
  if (slopeOnly)
    std::snprintf(text, sizeof text, "%0.4G*x", double(slope));
  else
    std::snprintf(text, sizeof text, "%0.4G %c %0.4G*x", double(intercept), slope >= 0 ? '+' : '-',
                  std::fabs(double(slope)));
  return text;
}

CQkCmdObject* CQkLMSRegPlot::Create() {
  auto* plot = new CQkLMSRegPlot;
  int16_t one = 1;
  plot->SetLineStyle(&one);
  plot->SetSymbolFrequency(&one);
  return plot;
}

CQkCmdItem* CQkLMSRegPlot::CreateDrawer(CQkSheetController* host) {
  if (IsDrawerSuppressed()) return nullptr;
  return new CQkLMSRegPlotDrawer(this, host);
}

const char* const* CQkLMSRegPlot::GetAllowedParents() { return kParents; }

CQkGraphObject* CQkLMSRegPlot::TakeOverAttributes(CQkGraphObject* other) {
  // A plot of this same class is refused along with null; the result is then null and nothing has
  // been changed.
  if (!other || dynamic_cast<CQkLMSRegPlot*>(other)) return nullptr;
  try {
    CQkAttrValue style(1236), frequency(1398);
    // The kind is tested before Short() is used, so an attribute of another kind is passed over
    // and the current setting stays.
    if (style.Fill(other) && style.GetKind() == CQkAttrValue::kShort) SetLineStyle(&style.Short());
    if (frequency.Fill(other) && frequency.GetKind() == CQkAttrValue::kShort) SetSymbolFrequency(&frequency.Short());
    return QkGraphClass::TakeOverAttributes(other);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int CQkLMSRegPlot::GetAnnotationText(std::string* text) {
  // An empty equation is the mark for "no fit"; text may be null when the caller wants just the
  // answer.
  if (equation_.empty()) return 0;
  if (text) *text = equation_;
  return 1;
}

int16_t CQkLMSRegPlot::GetDerivedColumnKind(int16_t vector) {
  return IsLineVector(vector) ? 2 : QkGraphClass::GetDerivedColumnKind(vector);
}

int16_t CQkLMSRegPlot::GetDerivedColumnInfo(int16_t vector, std::vector<int16_t>* sources, int16_t* count) {
  if (!IsLineVector(vector)) return QkGraphClass::GetDerivedColumnInfo(vector, sources, count);
  // Both line vectors depend on x and y together, so the same two sources are named for 14 and 15.
  // Either output pointer may be null.
  if (sources) *sources = {0, 1};
  if (count) *count = 2;
  return 1;
}

std::string CQkLMSRegPlot::GetDerivedColumnName(int16_t vector) {
  if (vector == 14) return "_SMOOTHX";
  if (vector == 15) return "_SMOOTHY";
  return QkGraphClass::GetDerivedColumnName(vector);
}

std::span<const int16_t> CQkLMSRegPlot::GetOwnDerivedVectors() { return kLineVectors; }

int16_t CQkLMSRegPlot::SyncFitSettings(int16_t request) {
  QkSettingsCheck check(*this);
  check.CompareLegend(cachedLegend_, legend_);
  check.Compare(cachedNoConstant_, noConstant_);
  return check.Finish(kLineVectors, request);
}

int16_t CQkLMSRegPlot::FitThroughServer() {
  // One conversation a computation: both vectors are current afterwards.
  struct Current {
    // The destructor runs on each way out, failures included, so both vectors are refreshed
    // whatever the result was.
    CQkLMSRegPlot* plot;
    ~Current() {
      for (int16_t v : kLineVectors) plot->RefreshVector(v);
    }
  } current{this};
  try {
    const int32_t lengthX = GetVectorLength(0), lengthY = GetVectorLength(1);
    if (lengthX <= 0 && lengthY <= 0) return 0;
    // With both vectors bound the shorter one sets the row count, so lengths 10 and 7 give 7. With
    // one of them unbound its length drops out: 0 and 7 also give 7.
    const int32_t n = lengthX > 0 && lengthY > 0 ? std::min(lengthX, lengthY) : std::max(lengthX, lengthY);
    if (n >= kQkPlotPointLimit) return 0;
    std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    std::vector<QkVectorBuffer> buffers;
    if (lengthX > 0) buffers.push_back({0, x});
    if (lengthY > 0) buffers.push_back({1, y});
    int32_t first = 0, last = 0;
    const int32_t m = ReadVectorRows(&first, &last, n, 1, buffers);
    x.resize(size_t(m));
    y.resize(size_t(m));
    // An unbound vector counts the rows.
    std::vector<float>& numbers = lengthX > 0 ? y : x;
    // With y alone bound, x becomes 1, 2, 3 and so on; with x alone bound, y does.
    if (lengthX <= 0 || lengthY <= 0)
      for (int32_t i = 0; i < m; ++i) numbers[size_t(i)] = static_cast<float>(i + 1);
    // Until a fit succeeds the line joins the data points.
    if (!StoreDerivedVector(14, x) || !StoreDerivedVector(15, y)) return 0;
    // Cleared before the server is asked, so that a failed fit does not leave the equation of an
    // earlier one as the annotation.
    equation_.clear();
    float intercept = 0, slope = 0;
    // The test for no rows also protects the minimum and maximum below, which may not be taken of
    // an empty range. A missing fit still returns 1, because the data stored above are a valid
    // result.
    if (m == 0 || !FitByServer(x, y, &intercept, &slope)) {
      Report(10246, "No LMS fit was made: no statistics server answered over DDE. The line joins the data points.");
      return 1;
    }
    // The rows just read give the first estimate of the ends; for a bound x the vector's own
    // minimum and maximum may then replace it.
    float lineX[2] = {*std::min_element(x.begin(), x.end()), *std::max_element(x.begin(), x.end())};
    if (lengthX > 0) {
      GetVectorMinimum(0, &lineX[0], 1);
      GetVectorMaximum(0, &lineX[1], 1);
    }
    // Two points are enough for a straight line: intercept 1 and slope 2 over x from 0 to 5 give y
    // values 1 and 11.
    const float lineY[2] = {lineX[0] * slope + intercept, lineX[1] * slope + intercept};
    if (!StoreDerivedVector(14, lineX) || !StoreDerivedVector(15, lineY)) return 0;
    equation_ = QkLineEquationText(intercept, slope, noConstant_ != 0);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int16_t CQkLMSRegPlot::GetRangeVector(int16_t axis) {
  // Changed settings are taken note of before the range is answered, provided there are data at
  // all.
  if (GetVectorLength(0) > 0 || GetVectorLength(1) > 0) SyncFitSettings(0);
  return axis == 1 || axis == 2 ? axis : 0;
}

void* CQkLMSRegPlot::AttributeMember(uint16_t id) {
  switch (id) {
    case 143: return &legend_;
    case 1291: return &noConstant_;
    default: return CQkBasicLinePlot::AttributeMember(id);
  }
}

void CQkLMSRegPlot::CopyFrom(const CQkLMSRegPlot& other) {
  // Settings are copied here, but not the equation or the cached values: those describe the
  // target's own last fit and check.
  QkGraphClass::CopyFrom(other);
  legend_ = other.legend_;
  noConstant_ = other.noConstant_;
}

// ---------------------------------------------------------------- the drawer
int CQkLMSRegPlotDrawer::Paint(CQkDrawingSurface*) {
  auto* plot = dynamic_cast<CQkLMSRegPlot*>(GetPlot());
  if (!plot) return 1;
  int16_t hidden = 0;
  plot->GetHidden(&hidden);
  if (!QkBeginPlotPaint(plot, hidden)) return 1;
  const int32_t lengthX = plot->GetVectorLength(0), lengthY = plot->GetVectorLength(1);
  if (lengthX <= 0 && lengthY <= 0) return 1;
  const int32_t n = lengthX > 0 && lengthY > 0 ? std::min(lengthX, lengthY) : std::max(lengthX, lengthY);
  QKLINEPLOTCHUNK record{};
  QkReadLineSettings(plot, &record);
  record.kind = 1;  // the stored line, never the line through the data
  // FitThroughServer gives up silently at the same limit; the user is told of it here, when the
  // plot is painted.
  if (n >= kQkPlotPointLimit) {
    Report(10246, "Too much data for smoothing. The maximum is " + std::to_string(kQkPlotPointLimit) +
                      " data points.");
    return 1;
  }
  try {
    std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), lineX(2), lineY(2);
    const QkVectorBuffer data[] = {{0, x}, {1, y}};
    int32_t first = 0, last = 0;
    const int32_t m = plot->ReadVectorRows(&first, &last, n, 1, data);
    const QkVectorBuffer line[] = {{14, lineX}, {15, lineY}};
    // Both were passed by address to the first read, which may have changed them, so the second
    // read starts from 0 again.
    first = last = 0;
    record.curveCount = plot->ReadVectorRows(&first, &last, 2, 0, line);
    record.x = x.data();
    record.y = y.data();
    record.curveX = lineX.data();
    record.curveY = lineY.data();
    record.capacity = n;
    DrawCurveChunk(m, 0, &record);
  } catch (const std::bad_alloc&) {
    Report(45502, "data for smoothing");
  }
  return 1;
}
