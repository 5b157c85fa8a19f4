// The suite's numbered button pictures ("DuDovE5.dll"), which glyph buttons
// load by number: GetMaxBmpID and LoadBmp.
//
// The library is found through the settings store's library table and
// loaded once per process on first use (per path); its entry points are
// resolved by name with function types of our own, never the suite's
// header. A missing or unloadable library has no pictures: its maximum is 0
// and every load fails.
#ifndef PEVF_CONTROLS_PICTURE_LIBRARY_H_
#define PEVF_CONTROLS_PICTURE_LIBRARY_H_

#include "platform/ui/canvas.h"

namespace pevf {

inline constexpr char kPictureLibraryName[] = "DuDovE5.dll";

// The highest picture number; 0 without the library.
int GetMaxBmpID();
// Picture `id` into `target`; false (and `target` unchanged) when there is
// no library, no picture of that number, no readable BMP, or a picture
// without width or height.
bool LoadBmp(int id, pellor::TBitmap& target);

// The pictures as the glyph buttons reach them: the suite's library above,
// unless a caller (a test) puts another in its place.
class IPictureLibrary {
 public:
  virtual ~IPictureLibrary() = default;
  virtual int GetMaxBmpID() = 0;
  // False when there is no such picture or it cannot be read.
  virtual bool LoadBmp(int id, pellor::TBitmap& target) = 0;
};

// The library of this process: the one set by SetPictureLibrary, else the
// suite's.
IPictureLibrary& PictureLibrary();
// Puts `library` in place of the suite's (nullptr goes back to it); the
// caller keeps it alive while it is set.
void SetPictureLibrary(IPictureLibrary* library);

}  // namespace pevf

#endif  // PEVF_CONTROLS_PICTURE_LIBRARY_H_
