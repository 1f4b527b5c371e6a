// The export notice: the exported sheet and its record go to the hook.
#include <utility>

#include "qkcmd.h"

namespace {
CmdExportNoticeHook g_exportNotice = nullptr;
}  // namespace

void CmdExportNotice(CQkObject* sheet, const CmdExportNoticeRecord* record) {
  if (g_exportNotice && record) g_exportNotice(sheet, record);
}

CmdExportNoticeHook CmdSetExportNoticeHook(CmdExportNoticeHook hook) { return std::exchange(g_exportNotice, hook); }
