// The editor mode's drop and picture lines: dropmime V X Y MIME FILE
// [EFFECT], a drag from another program offering one format with the file's
// bytes, played on view V's drop target at client point (X, Y) with the
// effect word (default 1); answer picture FILE [type N] [set ID TEXT]...
// [page N], which fills the next Insert Picture dialog (the file, the type
// list's entry N, attribute ID's control) and accepts it. With --trace, the
// drop target's lines (sheetdrag calls, effect, activate, candidate) and
// the progress captions (caption "TEXT").
#include <cstdio>
#include <fstream>
#include <iterator>

#include <deque>
#include <filesystem>

#include "play.h"
#include "qkdrop.h"
#include "qkframe.h"
#include "qkpicture.h"

namespace sheetplay {

namespace {

void PrintDropTrace(const std::string& line) { std::printf("%s\n", line.c_str()); }

struct PictureAnswer {
  std::string file;
  int type = 1;
  std::vector<std::pair<uint16_t, std::string>> sets;
  int page = 0;
};
std::deque<PictureAnswer> g_pictureAnswers;


std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read: " + path);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void Play::StartDrops() {
  QkSetDropTraceHook(options_.trace ? PrintDropTrace : nullptr);
}

void Play::EndDrops() {
  QkSetDropTraceHook(nullptr);
  g_pictureAnswers.clear();
}

// The next picture answer fills the dialog and accepts it; without one the
// next plain answer is given, and with none either the dialog is
// cancelled, so that a failing insertion cannot ask for ever.
int Play::AnswerPicture(QkModalRun* run) {
  auto* dialog = static_cast<CQkImportPictureDialog*>(run->dialog);
  if (g_pictureAnswers.empty()) return current && !current->answers_.empty() ? NextAnswer() : 2;
  PictureAnswer answer = g_pictureAnswers.front();
  g_pictureAnswers.pop_front();
  std::filesystem::path file(answer.file);
  dialog->SetDirectory(file.has_parent_path() ? file.parent_path().string() : std::string("."));
  dialog->SetFilterIndex(answer.type);
  dialog->SetFileName(file.filename().string());
  for (const auto& [id, text] : answer.sets)
    if (!dialog->SetAttributeText(id, text)) std::printf("set: %u refused\n", static_cast<unsigned>(id));
  dialog->ShowPage(answer.page);
  return 1;
}

bool Play::RunDrops(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "answer" && t.size() >= 2 && t[1] == "picture") {
    if (t.size() < 3) Fail("missing argument");
    PictureAnswer answer;
    answer.file = t[2];
    for (size_t i = 3; i < t.size(); ++i) {
      if (t[i] == "type" && i + 1 < t.size()) {
        answer.type = static_cast<int>(Whole(t[++i], 1, 23));
      } else if (t[i] == "page" && i + 1 < t.size()) {
        answer.page = static_cast<int>(Whole(t[++i], 0, 2));
      } else if (t[i] == "set" && i + 2 < t.size()) {
        uint16_t id = static_cast<uint16_t>(Whole(t[++i], 1, 65535));
        // A braced value runs to its closing brace.
        std::string text = t[++i];
        if (text.front() == '{')
          while (text.back() != '}' && i + 1 < t.size()) text += " " + t[++i];
        answer.sets.emplace_back(id, text);
      } else {
        Fail("type N, set ID TEXT or page N expected: " + t[i]);
      }
    }
    g_pictureAnswers.push_back(answer);
    return true;
  }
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
