// A DDE library for tests that talks to itself: it exports every entry the
// interpreter binds and answers the client entries from fixed rules.
// Client support is on unless QVDDE_CLIENT_OFF is set. DDEINITIATE opens
// conversation 4660 for the application "loop" and none for any other;
// under QVDDE_REFUSE_FIRST it refuses its 1st, 3rd, 5th ... call.
// DDEEXECUTE gives its command's byte length, DDEADVISE 1, DDEPOKE 2,
// DDEREQUEST 3, DDEWARM -1. Every call but ISDDECLIENTSUPPORTON appends a
// line "NAME arg|arg" to the file QVDDE_LOG names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Log(const char* name, const std::string& arguments = "") {
  const char* path = std::getenv("QVDDE_LOG");
  if (!path || !*path) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s%s%s\n", name, arguments.empty() ? "" : " ", arguments.c_str());
    std::fclose(file);
  }
}

std::string Text(const char* text) { return text ? text : "(null)"; }

int g_initiates = 0;

}  // namespace

#define QK_DDE_UNUSED_ENTRY(name) \
  extern "C" int name() {         \
    Log(#name);                   \
    return 0;                     \
  }

QK_DDE_UNUSED_ENTRY(ISDDESERVERSUPPORTON)
QK_DDE_UNUSED_ENTRY(ISDDESERVEROPTIONON)
QK_DDE_UNUSED_ENTRY(GETCURRENTDDESERVERPOINTER)
QK_DDE_UNUSED_ENTRY(GETCURRENTDDECLIENTPOINTER)
QK_DDE_UNUSED_ENTRY(C_DDESERVERCREATESTRINGHANDLE)
QK_DDE_UNUSED_ENTRY(C_DDESERVERPOSTADVISE)
QK_DDE_UNUSED_ENTRY(C_DDESERVERGETCONVTOPIC)
QK_DDE_UNUSED_ENTRY(C_DDESERVERCREATEDATAHANDLE)
QK_DDE_UNUSED_ENTRY(C_DDESERVERFROMHANDLE)
QK_DDE_UNUSED_ENTRY(C_DDESERVERADDDATA)
QK_DDE_UNUSED_ENTRY(C_DDESERVERFREESTRINGHANDLE)
QK_DDE_UNUSED_ENTRY(C_DDECLIENTCREATESTRINGHANDLE)
QK_DDE_UNUSED_ENTRY(C_DDECLIENTCREATEDATAHANDLE)
QK_DDE_UNUSED_ENTRY(C_DDECLIENTADDDATA)
QK_DDE_UNUSED_ENTRY(C_DDECLIENTFREESTRINGHANDLE)
QK_DDE_UNUSED_ENTRY(C_DDECLIENTFROMHANDLE)
QK_DDE_UNUSED_ENTRY(PARSEQUVAITEMMONIKER)
QK_DDE_UNUSED_ENTRY(DDEPOKEQUVAFLOATARRAYASASCII)
QK_DDE_UNUSED_ENTRY(DDEREQUESTQUVAFLOATARRAY)
QK_DDE_UNUSED_ENTRY(DDECHANGECLIENTDSNAMEFORCONV)
QK_DDE_UNUSED_ENTRY(C_DDESERVERDDEINITIALIZE)

extern "C" int16_t ISDDECLIENTSUPPORTON() { return std::getenv("QVDDE_CLIENT_OFF") ? 0 : 1; }

extern "C" int32_t DDEINITIATE(const char* application, const char* topic) {
  Log("DDEINITIATE", Text(application) + "|" + Text(topic));
  ++g_initiates;
  if (std::getenv("QVDDE_REFUSE_FIRST") && g_initiates % 2 == 1) return 0;
  return application && std::strcmp(application, "loop") == 0 ? 4660 : 0;
}

extern "C" void DDETERMINATE(int32_t conversation) { Log("DDETERMINATE", std::to_string(conversation)); }

extern "C" void DDEENABLE(int16_t flag) { Log("DDEENABLE", std::to_string(flag)); }

extern "C" int16_t DDEEXECUTE(int32_t conversation, const char* command) {
  Log("DDEEXECUTE", std::to_string(conversation) + "|" + Text(command));
  return static_cast<int16_t>(command ? std::strlen(command) : 0);
}

namespace {

int16_t Transaction(const char* name, int32_t conversation, const char* first, const char* second, int16_t answer) {
  Log(name, std::to_string(conversation) + "|" + Text(first) + "|" + Text(second));
  return answer;
}

}  // namespace

extern "C" int16_t DDEADVISE(int32_t c, const char* a, const char* b) { return Transaction("DDEADVISE", c, a, b, 1); }
extern "C" int16_t DDEPOKE(int32_t c, const char* a, const char* b) { return Transaction("DDEPOKE", c, a, b, 2); }
extern "C" int16_t DDEREQUEST(int32_t c, const char* a, const char* b) { return Transaction("DDEREQUEST", c, a, b, 3); }
extern "C" int16_t DDEWARM(int32_t c, const char* a, const char* b) { return Transaction("DDEWARM", c, a, b, -1); }
