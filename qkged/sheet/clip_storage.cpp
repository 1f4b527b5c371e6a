// The storage of copied objects. Any program can offer the private format,
// so the reader checks every length against the bytes left and takes the
// storage whole or not at all.
#include <unordered_set>

#include "sheet_internal.h"

namespace {

constexpr char kMagic[4] = {'Q', 'K', 'S', 'T'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kMaxStreams = 65536;
constexpr size_t kMaxName = 64;
constexpr char kCountName[] = "count";

std::string ObjectStreamName(size_t n) { return "obj" + std::to_string(n); }

// The number of an object stream's name ("obj" and digits without a
// leading zero), or -1.
long ObjectNumber(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "obj") != 0 || name.size() > 3 + 6) return -1;
  if (name[3] == '0' && name.size() > 4) return -1;
  long n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

std::string QkClipboardFormat() {
  return UtlGetPrivateFormat(static_cast<uint16_t>(kQkClipboardKind >> 16), kQkClipboardKind & 0xFFFF);
}

std::vector<BYTE> QkWriteClipStorage(const std::vector<QkClipStream>& streams) {
  CArchive out;
  out.Write(kMagic, sizeof kMagic);
  out.WriteUInt16(kVersion);
  out.WriteUInt32(static_cast<uint32_t>(streams.size()));
  for (const auto& [name, data] : streams) {
    out.WriteUInt16(static_cast<uint16_t>(name.size()));
    out.Write(name.data(), name.size());
    out.WriteUInt32(static_cast<uint32_t>(data.size()));
    out.Write(data.data(), data.size());
  }
  return out.Stored();
}

bool QkReadClipStorage(const BYTE* data, size_t size, std::vector<QkClipStream>* streams) {
  if (!data || !streams) return false;
  std::vector<QkClipStream> read;
  try {
    CArchive in(data, size);
    char magic[4];
    in.ReadAll(magic, sizeof magic);
    if (!std::equal(magic, magic + 4, kMagic) || in.ReadUInt16() != kVersion) return false;
    uint32_t count = in.ReadUInt32();
    if (count > kMaxStreams) return false;
    // Every stream takes at least 7 bytes: nothing is reserved past the data.
    size_t room = std::min<size_t>(count, in.Remaining() / 7);
    std::unordered_set<std::string> names(room);
    read.reserve(room);
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t length = in.ReadUInt16();
      if (length < 1 || length > kMaxName || length > in.Remaining()) return false;
      std::string name(length, '\0');
      in.ReadAll(name.data(), length);
      if (!names.insert(name).second) return false;
      uint32_t bytes = in.ReadUInt32();
      if (bytes > in.Remaining()) return false;
      const BYTE* at = data + in.Position();
      read.emplace_back(std::move(name), std::vector<BYTE>(at, at + bytes));
      in.Skip(bytes);
    }
    if (in.Remaining() != 0) return false;
  } catch (const CArchiveException&) {
    return false;
  }
  streams->swap(read);
  return true;
}

std::vector<BYTE> QkStoreClipObjects(const std::vector<CQkCmdObject*>& objects, int* stored) {
  std::vector<QkClipStream> streams;
  for (CQkCmdObject* object : objects) {
    CQkCmdObject* form = object ? object->GetArchiveForm() : nullptr;
    if (!form) continue;
    CArchive out;
    out.WriteUInt32(object->GetClipboardTag());
    // A failed object gives its number to the next one.
    if (!CmdStoreRecord(out, form)) continue;
    streams.emplace_back(ObjectStreamName(streams.size()), out.Stored());
  }
  // The count stream needs a place too; a storage that would not read back
  // stores nothing.
  if (streams.size() >= kMaxStreams) streams.clear();
  if (stored) *stored = static_cast<int>(streams.size());
  if (streams.empty()) return {};
  CArchive count;
  count.WriteUInt32(static_cast<uint32_t>(streams.size()));
  streams.emplace_back(kCountName, count.Stored());
  return QkWriteClipStorage(streams);
}

bool QkReadClipObjects(const BYTE* data, size_t size, std::vector<QkClipObject>* objects) {
  std::vector<QkClipStream> streams;
  if (!objects || !QkReadClipStorage(data, size, &streams)) return false;
  const std::vector<BYTE>* countStream = nullptr;
  std::vector<const std::vector<BYTE>*> byNumber(streams.size(), nullptr);
  for (const auto& [name, bytes] : streams) {
    if (name == kCountName) {
      countStream = &bytes;
      continue;
    }
    long n = ObjectNumber(name);
    if (n < 0 || static_cast<size_t>(n) >= byNumber.size()) return false;
    byNumber[n] = &bytes;  // names are distinct, so each number comes once
  }
  if (!countStream || countStream->size() != 4) return false;
  uint32_t count = CArchive(countStream->data(), 4).ReadUInt32();
  if (count != streams.size() - 1) return false;
  std::vector<QkClipObject> read;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      if (!byNumber[i]) return false;
      CArchive in(byNumber[i]->data(), byNumber[i]->size());
      uint32_t tag = in.ReadUInt32();
      // An unknown class or a short record raises, and is not reported.
      UtlRef<CQkCmdObject> object(CmdLoadRecordOrThrow(in));
      if (!object || in.Remaining() != 0) return false;
      read.push_back({tag, object});
    }
  } catch (const std::exception&) {
    return false;
  }
  objects->swap(read);
  return true;
}
