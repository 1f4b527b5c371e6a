// Image conversion through GraphicsMagick: what the converters of the
// formats Qt neither reads nor writes need.
#pragma once

#include <string>

// Reads the source (its format by content) and writes it to the
// destination in the named format ("GIF", "PCX", "TGA", "PCL", "BMP3"),
// keeping its resolution. 1 on success; otherwise 0 and the library's
// reason in *error when given.
int GmConvertFile(const char* source, const char* destination, const char* format, std::string* error);
