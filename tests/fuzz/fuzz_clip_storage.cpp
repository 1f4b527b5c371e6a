// Fuzz target: the clipboard's storage as any program could offer it, read
// with a registered class whose objects hold a text and children.
#include "qksheet.h"

namespace {

class Item : public CQkCmdObject {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  void Serialize(CArchive& archive) override {
    if (archive.IsStoring())
      archive.WriteString(text_);
    else
      text_ = archive.ReadString();
    CQkCmdObject::Serialize(archive);
  }
  static const CRuntimeClass runtimeClass;

 private:
  std::string text_;
};
const CRuntimeClass Item::runtimeClass = {"ClipItem", sizeof(Item), 0,
                                          [] { return static_cast<void*>(static_cast<CQkCmdObject*>(new Item)); }};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CmdRegisterObjectClass(&Item::runtimeClass);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<QkClipObject> objects;
  QkReadClipObjects(data, size, &objects);
  return 0;
}
