// A DDE library for the LMS plot's tests that plays the statistics server.
// Client support is on unless QVDDE_CLIENT_OFF is set. DDEINITIATE opens
// conversation 7 for ("Korvel", "SCommand") and none for any other. The
// request gives the two numbers of QVDDE_COEF. Under QVDDE_FAIL=N the N-th
// call after the initiate fails. Each call appends a line to the file
// QVDDE_LOG names: "INITIATE s t", "EXECUTE text" (a line feed as \n),
// "POKE item n v...", "REQUEST item" or "TERMINATE c".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qkdde.h"

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("QVDDE_LOG");
  if (!path || !*path) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::string Text(const char* text) {
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) out += *c == '\n' ? std::string("\\n") : std::string(1, *c);
  return out;
}

int g_calls = 0;  // since the last initiate

// False for the call QVDDE_FAIL names.
bool Answers() {
  const char* fail = std::getenv("QVDDE_FAIL");
  return !(fail && std::atoi(fail) == ++g_calls);
}

}  // namespace

// Every other entry answers 0.
#define QK_DDE_UNUSED_ENTRY(name) \
  extern "C" int name() { return 0; }
QK_DDE_NON_CONVERSATION_ENTRIES(QK_DDE_UNUSED_ENTRY)

extern "C" int16_t ISDDECLIENTSUPPORTON() { return std::getenv("QVDDE_CLIENT_OFF") ? 0 : 1; }

extern "C" int32_t DDEINITIATE(const char* service, const char* topic) {
  Log("INITIATE " + Text(service) + " " + Text(topic));
  g_calls = 0;
  return service && topic && std::strcmp(service, "Korvel") == 0 && std::strcmp(topic, "SCommand") == 0 ? 7 : 0;
}

extern "C" void DDETERMINATE(int32_t conversation) { Log("TERMINATE " + std::to_string(conversation)); }

extern "C" int16_t DDEEXECUTE(int32_t, const char* command) {
  Log("EXECUTE " + Text(command));
  return Answers() ? 1 : 0;
}

extern "C" int16_t DDEPOKEQUVAFLOATARRAYASASCII(int32_t, const float* values, int32_t count, const char* item) {
  std::string line = "POKE " + Text(item) + " " + std::to_string(count);
  char number[32];
  for (int32_t i = 0; values && i < count; ++i) {
    std::snprintf(number, sizeof number, " %g", double(values[i]));
    line += number;
  }
  Log(line);
  return Answers() ? 1 : 0;
}

extern "C" int32_t DDEREQUESTQUVAFLOATARRAY(int32_t, const char* item, float* buffer, int32_t capacity) {
  Log("REQUEST " + Text(item));
  if (!Answers()) return 0;
  const char* text = std::getenv("QVDDE_COEF");
  int32_t written = 0;
  char* end = nullptr;
  for (const char* at = text ? text : ""; written < capacity && buffer; at = end) {
    const float value = std::strtof(at, &end);
    if (end == at) break;
    buffer[written++] = value;
  }
  return written;
}
