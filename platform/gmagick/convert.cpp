// The conversion of one image file on GraphicsMagick's C interface.
#include <magick/api.h>

#include <cstring>
#include <mutex>
#include <string>

#include "gmlayer.h"

namespace {

void Initialize() {
  // Any thread may convert first: call_once runs InitializeMagick a single time and makes other
  // callers wait until it has finished.
  static std::once_flag once;
  std::call_once(once, [] { InitializeMagick(nullptr); });
}

std::string Reason(const ExceptionInfo& exception) {
  std::string text = exception.reason ? exception.reason : "unknown failure";
  // A reason "r" with a description "d" reads "r (d)". The text is copied out, so it outlives the
  // exception.
  if (exception.description) text += std::string(" (") + exception.description + ")";
  return text;
}

}  // namespace

int GmConvertFile(const char* source, const char* destination, const char* format, std::string* error) {
  if (!source || !destination || !format) return 0;
  Initialize();
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  ImageInfo* info = CloneImageInfo(nullptr);
  // At most MaxTextExtent - 1 characters are copied, so a longer path is cut.
  std::strncpy(info->filename, source, MaxTextExtent - 1);
  Image* image = ReadImage(info, &exception);
  int ok = 0;
  if (image) {
    // The writer is named, not guessed from the destination's name.
    std::string target = std::string(format) + ":" + destination;
    // Format "PNG" and destination "out.dat" give "PNG:out.dat", where the prefix picks the
    // writer.
    std::strncpy(image->filename, target.c_str(), MaxTextExtent - 1);
    std::strncpy(info->filename, target.c_str(), MaxTextExtent - 1);
    std::strncpy(info->magick, format, MaxTextExtent - 1);
    // A warning ranks below ErrorException and still counts as success.
    ok = WriteImage(info, image) == MagickPass && image->exception.severity < ErrorException ? 1 : 0;
    // Write failures are recorded in the image's own exception, so the text must be taken before
    // DestroyImage.
    if (!ok && error) *error = Reason(image->exception);
    DestroyImage(image);
  } else if (error) {
    *error = Reason(exception);
  }
  DestroyImageInfo(info);
  DestroyExceptionInfo(&exception);
  return ok;
}
