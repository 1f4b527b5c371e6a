// sheetplay --editor: printing. answer print FILE: the next print dialog is
// confirmed with output to FILE (a PDF file). With --trace the jobs trace
// "job CALL" and their status texts "status ID \"TEXT\"".
#include <deque>
#include <string>

#include "play.h"
#include "qkframe.h"
#include "qkprint.h"

namespace sheetplay {

namespace {

std::deque<std::string> g_printFiles;

}  // namespace

bool Play::RunPrint(const std::vector<std::string>& t) {
  if (t[0] != "answer" || t.size() < 2 || t[1] != "print") return false;
  if (t.size() != 3 || t[2].empty()) Fail("answer print FILE expected");
  g_printFiles.push_back(t[2]);
  return true;
}

int Play::AnswerPrint(QkModalRun* run) {
  if (g_printFiles.empty()) return NextAnswer();
  std::string file = g_printFiles.front();
  g_printFiles.pop_front();
  return QkAnswerPrintDialog(run->dialog, file.c_str()) ? 1 : 0;
}

}  // namespace sheetplay
