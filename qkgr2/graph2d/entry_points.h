// The plug-in's entries for the host and the gallery creators. Their names
// are exported with protected visibility: the editor library exports two of
// the same names, and each library's own calls must stay its own.
#pragma once

#include <cstdint>

class CQkExtensionRegistry;
class CQkGraphObject;

#ifdef QKGR2_LIBRARY
#define QK_GR2_EXPORT __attribute__((visibility("protected")))
#else
#define QK_GR2_EXPORT
#endif

extern "C" {
// First call only: the library's pictures and strings, the graph system's
// start-up and the DDE binding. 1.
QK_GR2_EXPORT int INITQKEXTENSION();
// Last call only: the graph system's shut-down and the DDE library closed.
// 1 when this call ended the library's use, else 0.
QK_GR2_EXPORT int EXITQKEXTENSION();
// Adds the 38 gallery handlers to the registry; 0 for a null registry.
QK_GR2_EXPORT int BINDGEDEXTENSIONS(CQkExtensionRegistry* registry);
// Nothing calls it; 0.
QK_GR2_EXPORT int QkGr2ReservedEntry();

// Each makes the object of a gallery or tool command id with the attributes
// of its variant: new, no reference held, or null for an id it does not
// handle or a type that cannot be made.
QK_GR2_EXPORT CQkGraphObject* QkCreateGalleryLinePlot(uint16_t id);
QK_GR2_EXPORT CQkGraphObject* QkCreateGalleryBarPlot(uint16_t id);
QK_GR2_EXPORT CQkGraphObject* QkCreateGalleryLinearCFPlot(uint16_t id);
QK_GR2_EXPORT CQkGraphObject* QkCreateGalleryPlot(uint16_t id);
QK_GR2_EXPORT CQkGraphObject* QkCreateGalleryAxisObject(uint16_t id);
}

// For the tests: the use count, the DDE binding's answer (0 or 32) and how
// many of this library's DDE entries are bound.
int QkGr2UseCount();
int QkGr2DdeResult();
int QkGr2BoundDdeEntries();
// The library's own DDE table (kQkDdeEntryCount entries, all null while DDE
// is not bound), which its plots call through.
void* const* QkGr2DdeProcs();
