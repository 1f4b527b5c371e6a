// Test types of the command model, for gprobe and the tests only:
//
//   "TestItem" / "SetTestItem": attributes 1183, 1270, 1028, 1024, 1142, 1144,
//     1236, 1366, 1283, 1341, stored in that order;
//   "TestItemSub" / "SetTestItemSub": derives from it; its offset (1028)
//     setter stores twice the value;
//   "SetTestLegacy": a command of the older command set (kind 20 page) with
//     the parameters 1165 and 3051, whose handler reports its target and
//     parameters to the observer.
#pragma once

#include <functional>
#include <string>

#include "qkcmd.h"

class CQkTestItem : public CQkCmdObject {
 public:
  CQkTestItem();
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  CQkCmdObject* Clone() override;
  void Serialize(CArchive& archive) override;
  int SerializeAttribute(CArchive& archive, uint16_t id) override;
  void CopyFrom(const CQkTestItem& other);

  // Accessor pairs, get first; both return 1.
  virtual int GetHidden(int16_t* v) { return *v = hidden_, 1; }
  virtual int SetHidden(int16_t* v) { return hidden_ = *v, 1; }
  virtual int GetSide(int16_t* v) { return *v = side_, 1; }
  virtual int SetSide(int16_t* v) { return side_ = *v, 1; }
  virtual int GetOffset(float* v) { return *v = offset_, 1; }
  virtual int SetOffset(float* v) { return offset_ = *v, 1; }
  virtual int GetMinimum(QkFloatCode* v) { return *v = minimum_, 1; }
  virtual int SetMinimum(QkFloatCode* v) { return minimum_ = *v, 1; }
  virtual int GetFillColor(int16_t* v) { return *v = fillColor_, 1; }
  virtual int SetFillColor(int16_t* v) { return fillColor_ = *v, 1; }
  virtual int GetFillPattern(int16_t* v) { return *v = fillPattern_, 1; }
  virtual int SetFillPattern(int16_t* v) { return fillPattern_ = *v, 1; }
  virtual int GetLineStyle(int16_t* v) { return *v = lineStyle_, 1; }
  virtual int SetLineStyle(int16_t* v) { return lineStyle_ = *v, 1; }
  virtual int GetResultSheet(CString* v) { return *v = resultSheet_, 1; }
  virtual int SetResultSheet(CString* v) { return resultSheet_ = *v, 1; }
  virtual int GetCurvePoints(QkCountCode* v) { return *v = curvePoints_, 1; }
  virtual int SetCurvePoints(QkCountCode* v) { return curvePoints_ = *v, 1; }
  virtual int GetPlotOrigin(QkPointValue* v) { return *v = plotOrigin_, 1; }
  virtual int SetPlotOrigin(QkPointValue* v) { return plotOrigin_ = *v, 1; }

  static CQkCmdObject* Create();
  static void* CreateObject();
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;

 protected:
  float offset_;

 private:
  int16_t hidden_;
  int16_t side_;
  QkFloatCode minimum_;
  int16_t fillColor_;
  int16_t fillPattern_;
  int16_t lineStyle_;
  CString resultSheet_;
  QkCountCode curvePoints_;
  QkPointValue plotOrigin_;
};

class CQkTestItemSub : public CQkTestItem {
 public:
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const QKCMDMAP* GetCommandMap() const override;
  CQkCmdObject* Clone() override;
  void Serialize(CArchive& archive) override;
  int SetOffset(float* v) override { return offset_ = 2 * *v, 1; }

  static CQkCmdObject* Create();
  static void* CreateObject();
  static const CRuntimeClass runtimeClass;
  static const QKCMDMAP commandMap;
};

// Registers and unregisters all three; nested calls are counted.
void QkRegisterTestTypes();
void QkUnregisterTestTypes();
CQkTypeDefinition* QkTestItemType();
CQkTypeDefinition* QkTestItemSubType();
CQkTypeDefinition* QkTestLegacyType();

// Told of every call of SetTestLegacy's handler: the target and what the
// command was given. The default observer writes "legacy PATH ID=TEXT ..."
// to the script output.
using QkLegacyObserver = std::function<void(CQkCmdObject* target, const std::vector<CmdParameterPair>& parameters)>;
void QkSetLegacyObserver(QkLegacyObserver observer);  // empty: the default
