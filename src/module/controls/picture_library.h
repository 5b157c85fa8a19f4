// The suite's numbered button pictures, reached through one seam.
//
// The pictures live in a library of the suite ("DuDovE5.dll") that is
// loaded at run time by name through the settings store's library table
// (pellor::ReadLibraryPath), the way every outside library of the module is
// found. Its C entry points are
//   int  GetMaxBmpID(void)                          the highest picture number
//   bool LoadBmp(int id, pellor::TBitmap* target)   picture `id` into `target`
// A site without the library has no pictures: GetMaxBmpID answers 0 and
// nothing loads, so the buttons show their numbers instead.
#ifndef PEVF_CONTROLS_PICTURE_LIBRARY_H_
#define PEVF_CONTROLS_PICTURE_LIBRARY_H_

namespace pellor {
class TBitmap;
}

namespace pevf {

inline constexpr const char* kPictureLibraryName = "DuDovE5.dll";

class IPictureLibrary {
 public:
  virtual ~IPictureLibrary() = default;
  virtual int GetMaxBmpID() = 0;
  // False when there is no such picture or it cannot be read.
  virtual bool LoadBmp(int id, pellor::TBitmap& target) = 0;
};

// The library of this process: the one set by SetPictureLibrary, else the
// suite's, loaded on first use (once per process).
IPictureLibrary& PictureLibrary();
// Puts `library` in place of the suite's (nullptr goes back to it); the
// caller keeps it alive while it is set.
void SetPictureLibrary(IPictureLibrary* library);

}  // namespace pevf

#endif  // PEVF_CONTROLS_PICTURE_LIBRARY_H_
