#include "module/controls/picture_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "module/config/alert_log.h"
#include "platform/rtl/registry.h"

namespace pevf {

namespace {

using MaxIdProc = int (*)();
using LoadProc = size_t (*)(int id, unsigned char* out, size_t capacity);

// Pictures are buttons' glyphs: a file beyond this is no picture of ours.
constexpr size_t kLargestPicture = 4u << 20;

struct LoadedLibrary {
  void* handle = nullptr;
  MaxIdProc maxId = nullptr;
  LoadProc load = nullptr;
};

// The library at the path the store names, loaded once; nullptr when the
// store names none or it cannot be loaded (logged once).
const LoadedLibrary* Library() {
  static std::mutex mutex;
  static auto* loaded = new std::map<std::string, std::unique_ptr<LoadedLibrary>>();
  std::optional<std::string> path = pellor::ReadLibraryPath(kPictureLibraryName);
  if (!path) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = loaded->find(*path);
  if (found != loaded->end()) return found->second.get();
  std::unique_ptr<LoadedLibrary> library;
  if (void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL)) {
    library = std::make_unique<LoadedLibrary>();
    library->handle = handle;
    library->maxId = reinterpret_cast<MaxIdProc>(dlsym(handle, "GetMaxBmpID"));
    library->load = reinterpret_cast<LoadProc>(dlsym(handle, "LoadBmp"));
    if (library->maxId == nullptr || library->load == nullptr) {
      WriteAlertLog("Pictures", *path + ": no GetMaxBmpID or LoadBmp", 'D');
      dlclose(handle);
      library.reset();
    }
  } else {
    const char* reason = dlerror();
    WriteAlertLog("Pictures", *path + ": " + (reason != nullptr ? reason : "cannot be loaded"), 'D');
  }
  const LoadedLibrary* result = library.get();
  loaded->emplace(*path, std::move(library));
  return result;
}

}  // namespace

int GetMaxBmpID() {
  const LoadedLibrary* library = Library();
  return library != nullptr ? std::max(0, library->maxId()) : 0;
}

bool LoadBmp(int id, pellor::TBitmap& target) {
  const LoadedLibrary* library = Library();
  if (library == nullptr || id <= 0) return false;
  const size_t size = library->load(id, nullptr, 0);
  if (size == 0 || size > kLargestPicture) return false;
  std::string bytes(size, '\0');
  // A library that answers a second size gets no second chance.
  if (library->load(id, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()) != size) return false;
  pellor::TBitmap picture;
  try {
    picture.LoadFromBytes(bytes);
  } catch (const pellor::EInvalidGraphic&) {
    return false;
  }
  // A picture without height would divide a glyph's width by nothing.
  if (picture.Width() == 0 || picture.Height() == 0) return false;
  target.Assign(picture);
  return true;
}

namespace {

class TSuitePictureLibrary : public IPictureLibrary {
 public:
  int GetMaxBmpID() override { return pevf::GetMaxBmpID(); }
  bool LoadBmp(int id, pellor::TBitmap& target) override { return pevf::LoadBmp(id, target); }
};

IPictureLibrary* override_ = nullptr;

}  // namespace

IPictureLibrary& PictureLibrary() {
  static TSuitePictureLibrary suite;
  return override_ != nullptr ? *override_ : suite;
}

void SetPictureLibrary(IPictureLibrary* library) { override_ = library; }

}  // namespace pevf
