// The editor mode's drop lines: dropmime V X Y MIME FILE [EFFECT], a drag
// from another program offering one format with the file's bytes, played
// on view V's drop target at client point (X, Y) with the effect word
// (default 1); and with --trace, the drop target's lines (sheetdrag calls,
// effect, activate, candidate) for every drag.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "play.h"
#include "qkdrop.h"

namespace sheetplay {

namespace {

void PrintDropTrace(const std::string& line) { std::printf("%s\n", line.c_str()); }

std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read: " + path);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void Play::StartDrops() { QkSetDropTraceHook(options_.trace ? PrintDropTrace : nullptr); }

void Play::EndDrops() { QkSetDropTraceHook(nullptr); }

bool Play::RunDrops(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "dropmime") {
    if (t.size() < 6) Fail("missing argument");
    if (t.size() > 7) Fail("unexpected argument: " + t[7]);
    View& view = ViewNumbered(t[1]);
    POINT at = Point(t, 2);
    const std::string& mime = t[4];
    if (mime.empty() || mime.find('/') == std::string::npos) Fail("a MIME type expected: " + mime);
    DWORD effect = t.size() == 7 ? static_cast<DWORD>(Whole(t[6], 0, 7)) : DROPEFFECT_COPY;
    std::vector<BYTE> bytes = FileBytes(t[5]);
    CQkOleDropTarget* target = view.view->GetController()->GetDropTarget();
    if (!target) Fail("the view takes no drops");
    auto* data = new COleDataSource;
    data->AddRef();
    data->CacheData(mime.c_str(), bytes.data(), bytes.size());
    ClientToScreen(view.view->GetWindow(), &at);
    DWORD word = effect;
    target->DragEnter(data, 0, at, &word);
    word = effect;
    target->Drop(data, 0, at, &word);
    data->Release();
    return true;
  }
  return false;
}

}  // namespace sheetplay
