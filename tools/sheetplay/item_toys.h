// sheetplay's plots, lines and the edit command every object listens
// through. Their graph units are sheet units: both unit converters are the
// identity.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "qkdrawers.h"
#include "qktrackers.h"

namespace sheetplay {

// What every toy object answers: its name, and the edit command that
// listens to its trackers.
class Toy {
 public:
  virtual ~Toy() = default;
  virtual const std::string& Name() const = 0;
};

const std::string& NameOf(CQkCmdObject* object);  // "?" for a stranger

class IdentityUnits : public CQkConverter {
 public:
  int ToSystem(const QkPointValue* value, QkPointValue* system) override;
  int FromSystem(const QkPointValue* system, QkPointValue* value) override;
};

IdentityUnits* Identity();  // one for the process, never freed

// The edit command: it echoes each attribute applied to it back to the
// originator as the set command 20000 + id and keeps the value; EndTrack
// writes the kept values into the object, which then reports itself
// changed; BeginTrack and CommitTrack drop them. With trace on it prints
// "listener NAME CALL ..." lines.
class ToyEdit : public CQkCmdObject {
 public:
  ToyEdit(CQkGraphObject* object, CQkGraphSheet* sheet, bool trace) : object_(object), sheet_(sheet), trace_(trace) {}
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* originator, int get) override;
  int BeginTrack(intptr_t tracker) override;
  int TrackTo(intptr_t tracker) override;
  int EndTrack(intptr_t tracker) override;
  int CommitTrack(intptr_t tracker) override;

 private:
  void Say(const std::string& call) const;
  CQkGraphObject* object_;  // the listener lives no longer than its object
  CQkGraphSheet* sheet_;
  bool trace_;
  std::map<uint16_t, QkPointValue> kept_;
};

// plot N x0 y0 x1 y1 [colour C] [line ax ay bx by] [picture ID [cell K]]
struct PlotSpec {
  QkRect bounds{0, 0, 0, 0};
  int16_t colour = 0;
  bool hasLine = false;
  POINT a{0, 0}, b{0, 0};
  int16_t picture = 0;
  int16_t cell = 0;
};

class ToyPlot : public CQkPlotObject, public Toy {
 public:
  ToyPlot(std::string name, const PlotSpec& spec) : name_(std::move(name)), spec_(spec) {}
  const std::string& Name() const override { return name_; }
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  CQkConverter* GetUnitObject() override { return Identity(); }
  const PlotSpec& Spec() const { return spec_; }

 private:
  std::string name_;
  PlotSpec spec_;
};

class PlotDrawer : public CQkPlotDrawer {
 public:
  PlotDrawer(ToyPlot* plot, CQkSheetController* host) : CQkPlotDrawer(plot, host), plot_(plot) {}
  int GetBounds(QkRect* bounds) override;
  int Paint(CQkDrawingSurface* surface) override;
  int16_t GetPictureId() override { return plot_->Spec().picture; }
  int16_t GetAuxiliary() override { return plot_->Spec().cell; }
  CQkConverter* GetObjectContext() override { return Identity(); }

 private:
  ToyPlot* plot_;  // the graph object, held by the base
};

// line N ax ay bx by [noend]: attributes 1395 and 1124 as graph points.
class ToyLine : public CQkGraphObject, public Toy {
 public:
  ToyLine(std::string name, POINT a, POINT b, bool hasEnd);
  const std::string& Name() const override { return name_; }
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override;
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  CQkConverter* GetUnitObject() override { return Identity(); }
  QkRect Bounds() const;

 private:
  std::string name_;
  std::map<uint16_t, QkPointValue> points_;
};

class LineDrawer : public CQkDrawer {
 public:
  LineDrawer(ToyLine* line, CQkSheetController* host) : CQkDrawer(line, host), line_(line) {}
  int GetBounds(QkRect* bounds) override;
  int Paint(CQkDrawingSurface* surface) override;
  CQkCmdItem* CreateTracker() override { return new CQkLineTracker(1, this); }
  CQkConverter* GetObjectContext() override { return Identity(); }

 private:
  ToyLine* line_;
};

}  // namespace sheetplay
