// The extension binding and the named-handler list.
#include <mutex>

#include "qkged.h"
#include "qkview.h"

int BINDEXTENSIONS(QkExtensionCallback callback) {
  // The earlier registry and its handlers go before the new one is made,
  // so a second bind leaks nothing and the callback sees an empty map.
  QkSetExtensionRegistry(nullptr);
  QkSetExtensionRegistry(new CQkExtensionRegistry);
  return callback ? callback("BINDGEDEXTENSIONS", QkGetExtensionRegistry()) : 0;
}

int UNBINDEXTENSIONS(QkExtensionCallback callback) {
  if (callback) callback("UNBINDGEDEXTENSIONS", QkGetExtensionRegistry());
  QkSetExtensionRegistry(nullptr);
  return 0;
}

int QkGedReservedEntry() { return 0; }

namespace {

std::mutex g_namedLock;
QkNamedHandlerNode* g_namedHead = nullptr;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  return *a == *b;
}

void Unlink(QkNamedHandlerNode* node) {
  for (QkNamedHandlerNode** at = &g_namedHead; *at; at = &(*at)->next) {
    if (*at == node) {
      *at = node->next;
      node->next = nullptr;
      return;
    }
  }
}

}  // namespace

QkNamedHandlerNode* QkRegisterNamedHandler(const char* name, QkNamedHandler handler, QkNamedHandlerNode* node) {
  if (!node) return nullptr;
  std::lock_guard<std::mutex> hold(g_namedLock);
  // Linking a node that is already in the list again would make it circular.
  Unlink(node);
  node->name = name;
  node->handler = handler;
  node->next = g_namedHead;
  g_namedHead = node;
  return node;
}

void QkUnregisterNamedHandler(QkNamedHandlerNode* node) {
  std::lock_guard<std::mutex> hold(g_namedLock);
  Unlink(node);
}

long QkCallNamedHandler(const char* name, long a, long b) {
  if (!name) return 0;
  QkNamedHandler found = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_namedLock);
    for (QkNamedHandlerNode* node = g_namedHead; node; node = node->next) {
      if (node->name && SameName(node->name, name)) {
        found = node->handler;
        break;
      }
    }
  }
  return found ? found(a, b) : 0;
}

const QkToolTipEntry QkFormatToolTipTable[13] = {
    {41302, "Bold"},        {41303, "Italic"},      {41304, "Underline"},          {42238, "Send to Back"},
    {42237, "Bring to Top"}, {41307, "Fill Color"},  {41318, "Line Color"},         {41308, "Fill Pattern"},
    {41309, "Line Style"},  {41310, "Line Weight"}, {41311, "Turn On/Off Legend"}, {41314, "Symbol Palette"},
    {1, ""},
};

void QkRegisterFormatToolTips() { UtlRegisterToolTips(QkFormatToolTipTable); }
