// sheetplay's clipboard lines: copies, cut and paste, the clipboard's
// content set and read, and what the toys store there.
//
//   copy; copysheet; cut; paste; cachepicture; clipset MIME [HEX];
//   clipsave MIME; dump clipboard; unstorable NAME; breakafter N
#include <algorithm>
#include <cstdio>
#include <set>

#include "play.h"

namespace sheetplay {

namespace {

// Holds bare addresses that are compared and not followed. The unstorable line fills it and
// ToyBox::GetArchiveForm looks itself up in it.
std::set<const CQkCmdObject*>& Unstorable() {
  static std::set<const CQkCmdObject*> objects;
  return objects;
}

// Makes the blank box that a stored one is read into: Serialize then replaces position, size,
// colour and both flags, and Adopt gives it a name.
void* NewToyBox() { return static_cast<CQkCmdObject*>(new ToyBox("", {0, 0, 0, 0}, 9, true, false)); }

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (BYTE b : bytes) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

}  // namespace

const CRuntimeClass ToyBox::runtimeClass = {"ToyBox", sizeof(ToyBox), 0, NewToyBox};

namespace {
// Registered once for the process, so that stored boxes can be read back.
[[maybe_unused]] const bool registered = [] {
  // Runs during static initialisation. runtimeClass must stay defined above this in the same
  // source, since that order guarantees it is set up before it is registered.
  CmdRegisterObjectClass(&ToyBox::runtimeClass);
  return true;
}();

}  // namespace

// Inside the lookup, this converts to the CQkCmdObject base, the same address the unstorable line
// inserted. A null answer marks the box as having no form to store.
CQkCmdObject* ToyBox::GetArchiveForm() { return Unstorable().count(this) ? nullptr : this; }

void ToyBox::Serialize(CArchive& archive) {
  // Both branches must go through the same fields in the same order and widths, with the base
  // class's part last; a change to one needs the same change in the other, or every later value is
  // read from the wrong place.
  if (archive.IsStoring()) {
    for (float v : {position_.x, position_.y, size_.x, size_.y}) archive.WriteFloat(v);
    archive.WriteInt16(colour_);
    // Two flags share one word: drawer_ is bit 0 and graph_ bit 1, so a box with a drawer and no
    // graph stores 1, and one with both stores 3.
    archive.WriteUInt16(static_cast<uint16_t>((drawer_ ? 1 : 0) | (graph_ ? 2 : 0)));
  } else {
    for (float* v : {&position_.x, &position_.y, &size_.x, &size_.y}) *v = archive.ReadFloat();
    colour_ = archive.ReadInt16();
    uint16_t flags = archive.ReadUInt16();
    drawer_ = flags & 1;
    graph_ = flags & 2;
  }
  CQkCmdObject::Serialize(archive);
}

int ToySheet::CanPasteData(COleDataObject* data) {
  std::vector<BYTE> bytes;
  std::vector<QkClipObject> objects;
  // The private format counts only when its bytes really decode; the objects decoded here are a
  // trial and go with the vector. Data without it, or with bytes that do not read, is left to the
  // base class.
  return data && data->GetData(QkClipboardFormat().c_str(), &bytes) &&
                 QkReadClipObjects(bytes.data(), bytes.size(), &objects)
             ? 1
             : CQkGraphSheet::CanPasteData(data);
}

int ToySheet::PasteData(COleDataObject* data) {
  std::vector<BYTE> bytes;
  std::vector<QkClipObject> objects;
  if (!data || !data->GetData(QkClipboardFormat().c_str(), &bytes) ||
      !QkReadClipObjects(bytes.data(), bytes.size(), &objects))
    return CQkGraphSheet::PasteData(data);
  // Each entry joins at the top level, hence the null parent. Entries that are not graph objects
  // are passed over, and the answer is 1 all the same.
  for (const QkClipObject& entry : objects)
    if (auto* object = dynamic_cast<CQkGraphObject*>(entry.object.get())) Play::current->Adopt(object, nullptr);
  return 1;
}

// A pasted object and its children join the sheet under the next free names.
void Play::Adopt(CQkGraphObject* object, CQkGraphObject* parent) {
  auto* toy = dynamic_cast<Toy*>(object);
  // An object that is not a toy is skipped together with its whole subtree.
  if (!toy) return;
  std::string name = NextName();
  toy->SetName(name);
  // The object is added before its children are visited, so the parent handed to AddObject for a
  // child has already been added itself.
  AddObject(name, object, parent);
  for (int i = 0; i < object->GetChildCount(); ++i)
    if (auto* child = dynamic_cast<CQkGraphObject*>(object->GetChild(i))) Adopt(child, object);
}

// Sorted "format MIME" lines, the objects the private format holds (0
// without it, "refused" when it does not read) and the picture's size.
void Play::DumpClipboard() {
  COleDataObject data;
  data.AttachClipboard();
  std::vector<std::string> formats = data.GetFormats();
  // Sorting keeps the output independent of the order in which the clipboard lists its formats.
  std::sort(formats.begin(), formats.end());
  for (const std::string& format : formats) std::printf("format %s\n", format.c_str());
  std::vector<BYTE> bytes;
  std::vector<QkClipObject> objects;
  if (!data.GetData(QkClipboardFormat().c_str(), &bytes))
    std::printf("objects 0\n");
  else if (QkReadClipObjects(bytes.data(), bytes.size(), &objects))
    std::printf("objects %zu\n", objects.size());
  else
    std::printf("objects refused\n");
  if (const METAFILEPICT* picture = data.GetMetafilePict())
    std::printf("picture %ld %ld\n", static_cast<long>(picture->xExt), static_cast<long>(picture->yExt));
  else
    std::printf("picture none\n");
}

bool Play::RunClipboard(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "copy" || op == "copysheet" || op == "cut") {
    Need(t, 1);
    if (op == "copy")
      controller_->CopySelection();
    else if (op == "copysheet")
      controller_->CopySheetToClipboard();
    else
      controller_->CutSelection();
  } else if (op == "paste") {
    Need(t, 1);
    std::printf("paste: %d\n", controller_->Paste());
  } else if (op == "cachepicture") {
    Need(t, 1);
    COleDataSource* source = new COleDataSource;
    // This reference keeps the source alive until the picture's size is printed; the picture is
    // obtained from the source, so Release has to come last.
    source->AddRef();
    int cached = controller_->CacheMetafilePicture(source, nullptr);
    if (const METAFILEPICT* picture = source->GetMetafilePict())
      std::printf("cachepicture: %d picture %ld %ld\n", cached, static_cast<long>(picture->xExt),
                  static_cast<long>(picture->yExt));
    else
      std::printf("cachepicture: %d\n", cached);
    source->Release();
  } else if (op == "clipset") {
    if (t.size() < 2) Fail("missing argument");
    if (t.size() > 3) Fail("unexpected argument: " + t[3]);
    // Without HEX the format is still cached, with zero bytes of content.
    std::vector<uint8_t> bytes = t.size() == 3 ? HexBytes(t[2]) : std::vector<uint8_t>{};
    COleDataSource* source = new COleDataSource;
    source->AddRef();
    source->CacheData(t[1].c_str(), bytes.data(), bytes.size());
    OleSetClipboard(source);
    source->Release();
  } else if (op == "clipsave") {
    Need(t, 2);
    COleDataObject data;
    std::vector<BYTE> bytes;
    // Prints none when attaching fails or the format is absent; a format that is present but empty
    // prints the label with nothing after it.
    if (data.AttachClipboard() && data.GetData(t[1].c_str(), &bytes))
      std::printf("clipsave: %s\n", Hex(bytes).c_str());
    else
      std::printf("clipsave: none\n");
  } else if (op == "unstorable") {
    Need(t, 2);
    // Marks this one object, not its name or kind; a box so marked then answers null from
    // GetArchiveForm.
    Unstorable().insert(Object(t[1]));
  } else if (op == "breakafter") {
    Need(t, 2);
    UtlBreakPollsAfter(static_cast<int>(Whole(t[1], 0, 1000000)));
  } else {
    return false;
  }
  return true;
}

}  // namespace sheetplay
