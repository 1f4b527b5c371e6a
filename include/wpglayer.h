// WordPerfect graphics through libwpg and librevenge's SVG generator.
#pragma once

#include <string>

// The first page of the file as an SVG document; empty when the file is
// no WordPerfect graphic or cannot be read.
std::string WpgToSvg(const char* path);
