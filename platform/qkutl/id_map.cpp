// Maps by 16-bit id, the application's private data formats and tool tips.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include <QMimeData>

#include "qkutl.h"

CQkIdMap::~CQkIdMap() {
  // Taken out first, so a handler's destructor that looks at the map sees
  // no dangling entry.
  auto entries = std::move(entries_);
  for (auto& entry : entries) entry.second->ReleaseReference();
}

// A null value removes the id, so this method never stores a null pointer.
void CQkIdMap::SetAt(int16_t id, CQkObject* value) {
  // The new reference comes before the old one is released, so setting the object already stored
  // cannot destroy it.
  if (value) value->AddReference();
  auto at = entries_.find(id);
  if (at == entries_.end()) {
    if (value) entries_.emplace(id, value);
    return;
  }
  CQkObject* old = at->second;
  if (value)
    at->second = value;
  else
    entries_.erase(at);
  // Released once the map is up to date, since the release may run code that reads the map.
  old->ReleaseReference();
}

// The result points at the map's own slot. Writing through it replaces the object without touching
// any reference count, and removing the id makes it invalid.
CQkObject** UtlLookupEntry(CQkIdMap* map, int16_t id) {
  if (!map) return nullptr;
  auto at = map->entries_.find(id);
  return at == map->entries_.end() ? nullptr : &at->second;
}

// Returns 1 when the id is present, even if the caller passes no place for the value. No reference
// is added for the caller.
int UtlLookupById(const CQkIdMap* map, int16_t id, CQkObject** value) {
  CQkObject** entry = UtlLookupEntry(const_cast<CQkIdMap*>(map), id);
  if (!entry) return 0;
  if (value) *value = *entry;
  return 1;
}

namespace {
constexpr std::string_view kPrivatePrefix = "application/x-qk-kind-";
}

std::string UtlGetPrivateFormat(uint16_t first, uint16_t second) {
  char text[48];
  // Eight lower-case hex digits, first half on top: 1 and 2 end in "00010002". With the prefix and
  // terminator that takes 31 of the 48 bytes.
  std::snprintf(text, sizeof text, "application/x-qk-kind-%08x", (static_cast<unsigned>(first) << 16) | second);
  return text;
}

namespace {
// Other programs' pictures, in the order they are preferred.
constexpr std::string_view kForeignPictures[] = {"image/x-wmf", "image/png", "image/jpeg", "image/tiff",
                                                 "image/bmp", "image/gif", "text/uri-list"};
constexpr uint32_t kForeignPictureKey = 0x01000014;

// A URI list that names exactly one local file.
bool NamesOneLocalFile(const QByteArray& list) {
  int files = 0;
  for (const QByteArray& raw : list.split('\n')) {
    // Trimming also removes the carriage return that a CRLF line end leaves after the split.
    QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // One entry of another scheme, or a second file, rejects the whole list; blank and # lines do
    // not count.
    if (!line.startsWith("file:") || ++files > 1) return false;
  }
  return files == 1;
}
}  // namespace

uint32_t UtlGetDataKindKey(std::string_view format) {
  for (std::string_view picture : kForeignPictures)
    if (format == picture) return kForeignPictureKey;
  // Exactly eight digits must follow the prefix, which is also what fills the 32-bit key without
  // overflow.
  if (format.size() != kPrivatePrefix.size() + 8 || format.substr(0, kPrivatePrefix.size()) != kPrivatePrefix) return 0;
  uint32_t key = 0;
  for (char c : format.substr(kPrivatePrefix.size())) {
    // Upper-case digits are refused, matching what UtlGetPrivateFormat writes.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return 0;
    key = key << 4 | static_cast<uint32_t>(digit);
  }
  return key;
}

std::string UtlFindOfferedFormat(const QMimeData* data, uint32_t key) {
  // Key 0 is what every foreign format maps to, so no data offers it.
  if (!data || !key) return {};
  if (key == kForeignPictureKey) {
    // The table order decides, not the order of the data: an offer of JPEG and PNG gives
    // "image/png".
    for (std::string_view picture : kForeignPictures) {
      QString name = QString::fromLatin1(picture.data(), static_cast<qsizetype>(picture.size()));
      if (!data->hasFormat(name)) continue;
      if (picture == "text/uri-list" && !NamesOneLocalFile(data->data(name))) continue;
      return std::string(picture);
    }
    return {};
  }
  // Splits the key back into its halves, so 0x00010002 asks for the format of 1 and 2.
  std::string format = UtlGetPrivateFormat(static_cast<uint16_t>(key >> 16), static_cast<uint16_t>(key));
  return data->hasFormat(QString::fromLatin1(format.data(), static_cast<qsizetype>(format.size()))) ? format
                                                                                                   : std::string();
}

namespace {
std::mutex g_tipLock;
std::vector<const QkToolTipEntry*>& ToolTipTables() {
  static std::vector<const QkToolTipEntry*> tables;
  return tables;
}
}  // namespace

void UtlRegisterToolTips(const QkToolTipEntry* table) {
  if (!table) return;
  std::lock_guard<std::mutex> hold(g_tipLock);
  auto& tables = ToolTipTables();
  // Registering a table again moves it to the end instead of listing it twice, and the end is
  // searched first.
  tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
  tables.push_back(table);
}

void UtlUnregisterToolTips(const QkToolTipEntry* table) {
  std::lock_guard<std::mutex> hold(g_tipLock);
  auto& tables = ToolTipTables();
  tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
}

const char* UtlGetToolTip(uint16_t id) {
  std::lock_guard<std::mutex> hold(g_tipLock);
  const auto& tables = ToolTipTables();
  // Newest table first, so a later registration overrides the tips of earlier ones.
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    // A table ends at an entry with id 1 and empty text; id 1 with real text is an ordinary tip.
    // Without that end entry the walk would run past the table.
    for (const QkToolTipEntry* entry = *table; !(entry->id == 1 && entry->text && !*entry->text); ++entry) {
      if (entry->id == id && entry->text) return entry->text;
    }
  }
  return nullptr;
}
