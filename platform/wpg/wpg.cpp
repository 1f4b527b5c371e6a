// A WordPerfect graphic drawn by libwpg into librevenge's SVG generator.
#include <libwpg/libwpg.h>
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>

#include <string>

#include "wpglayer.h"

// Converts the graphic at a path to SVG text, returning the first page, or an empty string when
// the input is unsupported, fails to parse or yields no page.
std::string WpgToSvg(const char* path) {
  if (!path) return {};
  librevenge::RVNGFileStream input(path);
  if (!libwpg::WPGraphics::isSupported(&input)) return {};
  // The support check reads from the stream, so parsing must start again from the beginning.
  input.seek(0, librevenge::RVNG_SEEK_SET);
  librevenge::RVNGStringVector pages;
  librevenge::RVNGSVGDrawingGenerator generator(pages, "");
  if (!libwpg::WPGraphics::parse(&input, &generator) || pages.empty()) return {};
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += pages[0].cstr();
  return svg;
}
