// The gallery and tool handlers the plug-in binds into the editor's registry.
#pragma once

#include <cstdint>

#include "entry_points.h"
#include "qkview.h"

using QkGalleryCreator = CQkGraphObject* (*)(uint16_t id);

// A registry entry: the command id and its creator. The registry owns it.
class CQkGr2ExtensionHandler : public CQkExtensionHandler, public CQkTaskAllocated {
 public:
  CQkGr2ExtensionHandler(uint16_t commandId, QkGalleryCreator creator) : commandId_(commandId), creator_(creator) {}
  // The creator's answer for the handler's command id, unchanged.
  CQkGraphObject* CreateObject() override { return creator_(commandId_); }
  uint16_t GetCommandId() const { return commandId_; }
  QkGalleryCreator GetCreator() const { return creator_; }

 private:
  uint16_t commandId_;
  QkGalleryCreator creator_;
};

struct QkGalleryBinding {
  uint16_t commandId;
  QkGalleryCreator creator;
};
// The 38 bindings in the order they are added.
extern const QkGalleryBinding kQkGalleryBindings[38];
