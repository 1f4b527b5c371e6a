// The graph sheet's page attributes, its record and its file.
//
// File: "QKGS", version u16 (1), payload length u32, the payload (the
// sheet's object record), then the CRC-32 of all bytes before it (u32), all
// little-endian.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "qkgsys.h"
#include "qkutl.h"

namespace {

// These are the ids the sheet keeps in its own attributes_. The list is filled into attributes_ on
// first use by ExchangeAttribute or SerializeAttribute, and Clone walks it too, so an id added
// here is at once held, copied and stored.
const uint16_t kSheetIds[] = {1859, 1860, 1861, 1350, 1351, 1352, 1353, 1010, 1073, 1164, 1862, 1863, 1070, 1882, 1883,
                              1930, 1931, 1932, 1933, 1934, 1935};
constexpr char kMagic[4] = {'Q', 'K', 'G', 'S'};
constexpr uint16_t kVersion = 1;
// The head is 4 bytes of magic, 2 of version and 4 of length, which makes 10. The tail is the
// 4-byte checksum.
constexpr size_t kHead = 10, kTail = 4;
constexpr float kLetterWidth = 8.5f, kLetterHeight = 11.0f;

void* CreateSheet() { return static_cast<CQkCmdObject*>(new CQkGraphSheet); }

// Shifting out the low byte first keeps the file the same on any host: 0x0102 with size 2 gives 02
// 01.
void PutLittle(std::vector<BYTE>& out, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Starts at the last byte and shifts upward, the reverse of PutLittle: 02 01 gives 0x0102. The
// caller must have checked that size bytes are there.
uint32_t GetLittle(const BYTE* bytes, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

void Refuse(const std::string& cause) { UtlReportMessage(346, "ERROR: The graph sheet file " + cause + "."); }

}  // namespace

const CRuntimeClass CQkGraphSheet::runtimeClass = {"CQkGraphSheet", sizeof(CQkGraphSheet), 0, CreateSheet};
const CRuntimeClass* CQkGraphSheet::GetRuntimeClass() const { return &runtimeClass; }

int CQkGraphSheet::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  if (!record) return 0;
  if (attributes_.empty())
    for (uint16_t id : kSheetIds) attributes_.emplace_back(CmdNewAttrValue(id));
  for (auto& mine : attributes_) {
    if (!mine || mine->GetAttributeId() != record->GetAttributeId()) continue;
    // A held id with another kind is refused outright and is not offered to the base class. An id
    // the sheet does not hold goes on to the base below.
    if (mine->GetKind() != record->GetKind()) return 0;
    if (get) record->CopyValue(*mine);
    else mine->CopyValue(*record);
    return 1;
  }
  return CQkCmdObject::ExchangeAttribute(record, context, get);
}

// Code 1 on a width or height selects the letter size for that side, whatever the units. Otherwise
// the value is converted by way of attribute 1859, so the units must be filled as well.
void CQkGraphSheet::GetPageSizeInches(float* width, float* height) {
  CQkAttrValue units(1859), w(1860), h(1861);
  units.Fill(this);
  w.Fill(this);
  h.Fill(this);
  *width = w.FloatCode().code == 1 ? kLetterWidth : QkUnitsToInches(units.FloatCode(), w.FloatCode().value);
  *height = h.FloatCode().code == 1 ? kLetterHeight : QkUnitsToInches(units.FloatCode(), h.FloatCode().value);
}

CQkCmdObject* CQkGraphSheet::Clone() {
  auto* copy = new CQkGraphSheet;
  copy->CopyBase(*this);
  // The values travel through Fill and ExchangeAttribute, so the copy builds its own attributes_
  // and shares none of this sheet's value objects.
  for (uint16_t id : kSheetIds) {
    CQkAttrValue value(id);
    if (value.Fill(this)) copy->ExchangeAttribute(&value, nullptr, 0);
  }
  return copy;
}

void CQkGraphSheet::Serialize(CArchive& archive) {
  SerializeVersion(archive);
  CQkCmdObject::Serialize(archive);
  // The walk goes over the children, so it has to follow the base class's reading of the record.
  if (archive.IsLoading()) AdoptLoadedObjects(this);
}

// Goes down the whole tree, a parent before its children. Contains keeps an object from being
// entered, and its reference taken, a second time.
void CQkGraphSheet::AdoptLoadedObjects(CQkCmdObject* parent) {
  for (int i = 0; i < parent->GetChildCount(); ++i) {
    CQkCmdObject* child = parent->GetChild(i);
    if (auto* object = dynamic_cast<CQkGraphObject*>(child); object && !Contains(object)) {
      object->AddReference();
      // insert returns the new entry's position, which places_ keeps under the object. The two
      // containers must change together.
      places_[object] = objects_.insert(objects_.end(), object);
    }
    AdoptLoadedObjects(child);
  }
}

int CQkGraphSheet::SerializeAttribute(CArchive& archive, uint16_t id) {
  if (attributes_.empty())
    for (uint16_t a : kSheetIds) attributes_.emplace_back(CmdNewAttrValue(a));
  if (archive.IsStoring()) {
    // Storing writes the whole set in the one call with id 0, the base's values first. Other ids
    // report success without writing, so no value is stored twice.
    if (id != 0) return 1;
    CQkCmdObject::SerializeAttribute(archive, 0);
    for (auto& a : attributes_)
      if (a) CmdStoreTaggedValue(archive, a->GetAttributeId(), a->GetValue());
    return 1;
  }
  for (auto& a : attributes_)
    if (a && a->GetAttributeId() == id) {
      CmdLoadTaggedValue(archive, id, a->GetValue());
      return 1;
    }
  return CQkCmdObject::SerializeAttribute(archive, id);
}

int GsysSaveGraphSheet(CQkGraphSheet* sheet, const std::string& path) {
  CArchive archive;
  if (!sheet || !CmdStoreRecord(archive, sheet)) return Refuse("cannot be written: the sheet has no record"), 0;
  const std::vector<BYTE>& payload = archive.Stored();
  std::vector<BYTE> bytes(kMagic, kMagic + 4);
  PutLittle(bytes, kVersion, 2);
  PutLittle(bytes, static_cast<uint32_t>(payload.size()), 4);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  // The checksum is taken before its own bytes are appended, so it covers the magic, version,
  // length and payload.
  PutLittle(bytes, UtlCrc32(0, bytes.data(), bytes.size()), 4);

  // A temporary file beside the target, renamed over it once complete.
  std::string temporary = path + ".XXXXXX";
  // mkstemp writes the chosen name over the X's in the string, and the rename below needs that
  // name.
  int fd = mkstemp(temporary.data());
  if (fd < 0) return Refuse("\"" + path + "\" cannot be written: " + std::strerror(errno)), 0;
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
    // simply repeated.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The data is forced to disk before the rename, so the target's name is not moved to contents
  // still unwritten.
  bool ok = done == bytes.size() && fsync(fd) == 0;
  // close stands first in the test so that the descriptor is closed even when an earlier step
  // failed.
  ok = close(fd) == 0 && ok;
  // mkstemp creates the file readable by its owner alone, so the mode is widened before the file
  // takes its final name.
  if (ok) fchmodat(AT_FDCWD, temporary.c_str(), 0644, 0);
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    // unlink may change errno, so the cause is saved first.
    int error = errno;
    unlink(temporary.c_str());
    return Refuse("\"" + path + "\" cannot be written: " + std::strerror(error)), 0;
  }
  return 1;
}

// Checks run from cheap to costly: size and magic, version, length, checksum, then the record
// itself. The sheet returned is a new object that passes to the caller.
CQkGraphSheet* GsysLoadGraphSheet(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refuse("\"" + path + "\" cannot be opened"), nullptr;
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = "\"" + path + "\" ";
  if (bytes.size() < kHead + kTail || std::memcmp(bytes.data(), kMagic, 4) != 0)
    return Refuse(name + "is not a graph sheet file"), nullptr;
  if (GetLittle(bytes.data() + 4, 2) != kVersion) return Refuse(name + "has a version this program cannot read"), nullptr;
  uint32_t length = GetLittle(bytes.data() + 6, 4);
  // The size test above keeps this subtraction from wrapping. A file of 114 bytes must state a
  // length of 100.
  if (length != bytes.size() - kHead - kTail) return Refuse(name + "is cut short or has extra bytes"), nullptr;
  size_t body = bytes.size() - kTail;
  if (UtlCrc32(0, bytes.data(), body) != GetLittle(bytes.data() + body, 4))
    return Refuse(name + "is damaged: its checksum does not match"), nullptr;
  CArchive archive(bytes.data() + kHead, length);
  CQkCmdObject* object = CmdLoadRecord(archive);
  if (!object) return nullptr;
  auto* sheet = dynamic_cast<CQkGraphSheet*>(object);
  // A record of another class, or bytes left over after the record, refuses the file, and the
  // loaded object is deleted here.
  if (!sheet || archive.Remaining() != 0) {
    delete object;
    return Refuse(name + "does not hold exactly one graph sheet"), nullptr;
  }
  return sheet;
}
