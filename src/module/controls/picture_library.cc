#include "module/controls/picture_library.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "platform/rtl/registry.h"
#include "platform/ui/canvas.h"

namespace pevf {

namespace {

// The suite's library, or no pictures when it cannot be found or lacks its
// entry points.
class TLoadedPictureLibrary : public IPictureLibrary {
 public:
  TLoadedPictureLibrary() {
    std::optional<std::string> path = pellor::ReadLibraryPath(kPictureLibraryName);
    if (!path) return;
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    maxId_ = reinterpret_cast<MaxIdProc>(dlsym(handle, "GetMaxBmpID"));
    load_ = reinterpret_cast<LoadProc>(dlsym(handle, "LoadBmp"));
    if (maxId_ == nullptr || load_ == nullptr) {
      maxId_ = nullptr;
      load_ = nullptr;
      dlclose(handle);
    }
    // Kept loaded for the life of the process: buttons may ask at any time.
  }

  int GetMaxBmpID() override { return maxId_ != nullptr ? maxId_() : 0; }
  bool LoadBmp(int id, pellor::TBitmap& target) override { return load_ != nullptr && load_(id, &target); }

 private:
  using MaxIdProc = int (*)();
  using LoadProc = bool (*)(int, pellor::TBitmap*);
  MaxIdProc maxId_ = nullptr;
  LoadProc load_ = nullptr;
};

IPictureLibrary* override_ = nullptr;

}  // namespace

IPictureLibrary& PictureLibrary() {
  if (override_ != nullptr) return *override_;
  static TLoadedPictureLibrary* loaded = new TLoadedPictureLibrary();
  return *loaded;
}

void SetPictureLibrary(IPictureLibrary* library) { override_ = library; }

}  // namespace pevf
