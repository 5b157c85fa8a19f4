#include "module/language/translator.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "module/config/alert_log.h"
#include "platform/rtl/registry.h"

namespace pevf {

namespace {

std::string LoadError() { return std::string("Load Library ") + kConversionLibraryName + " Error!"; }

std::string LibraryPathOrRaise() {
  std::optional<std::string> path = pellor::ReadLibraryPath(kConversionLibraryName);
  if (!path) {
    WriteAlertLog("Translator", std::string("The settings store's table [") + pellor::kLibrariesRegistryKey +
                                    "] names no " + kConversionLibraryName, 'D');
    throw ETranslatorError(LoadError());
  }
  return *path;
}

template <class Proc>
Proc Resolve(void* handle, const char* name) {
  return reinterpret_cast<Proc>(dlsym(handle, name));
}

}  // namespace

TTranslator::TTranslator() : TTranslator(LibraryPathOrRaise()) {}

TTranslator::TTranslator(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    WriteAlertLog("Translator", path + ": " + (reason != nullptr ? reason : "cannot be loaded"), 'D');
    throw ETranslatorError(LoadError());
  }
  gbToBig5_ = Resolve<ConvertProc>(handle_, "GBtoBIG5");
  big5ToGb_ = Resolve<ConvertProc>(handle_, "BIG5toGB");
  if (gbToBig5_ == nullptr || big5ToGb_ == nullptr) {
    dlclose(handle_);
    throw ETranslatorError("Get Library Procedure Address Error!");
  }
}

TTranslator::~TTranslator() { dlclose(handle_); }

std::string TTranslator::Run(ConvertProc convert, std::string_view text) const {
  std::string out(2 * text.size(), '\0');
  size_t length = convert(text.data(), text.size(), out.data(), out.size());
  // A library that breaks its bound still gets its whole answer, by a second
  // call into a buffer of the size it asked for.
  if (length > out.size()) {
    out.assign(length, '\0');
    length = std::min(convert(text.data(), text.size(), out.data(), out.size()), out.size());
  }
  out.resize(length);
  return out;
}

std::string TTranslator::GBToBig5(std::string_view text) const { return Run(gbToBig5_, text); }

std::string TTranslator::Big5ToGB(std::string_view text) const { return Run(big5ToGb_, text); }

std::string TTranslator::Convert(int kind, std::string_view text) const {
  switch (kind) {
    case kConvertBig5ToGB: return Big5ToGB(text);
    case kConvertGBToBig5: return GBToBig5(text);
    default: return std::string(text);
  }
}

namespace {

// Every library loaded for the process, by path; a path that failed maps to
// nullptr. Never freed, so no library is unloaded while the process ends and
// other objects may still convert.
struct LoadedLibraries {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const TTranslator>> byPath;
};

LoadedLibraries& Loaded() {
  static LoadedLibraries* loaded = new LoadedLibraries();
  return *loaded;
}

}  // namespace

std::shared_ptr<const TTranslator> SharedTranslator() {
  std::optional<std::string> path = pellor::ReadLibraryPath(kConversionLibraryName);
  if (!path) return nullptr;
  // A path that failed stays failed: a message box converts its text on
  // every showing, and trying (and logging) again each time would gain
  // nothing but a longer log.
  LoadedLibraries& loaded = Loaded();
  std::lock_guard<std::mutex> lock(loaded.mutex);
  auto found = loaded.byPath.find(*path);
  if (found != loaded.byPath.end()) return found->second;
  std::shared_ptr<const TTranslator> translator;
  try {
    translator = std::make_shared<const TTranslator>(*path);
  } catch (const ETranslatorError&) {
  }
  loaded.byPath.emplace(*path, translator);
  return translator;
}

std::shared_ptr<const TTranslator> SharedTranslatorOrRaise() {
  const std::string path = LibraryPathOrRaise();
  LoadedLibraries& loaded = Loaded();
  std::lock_guard<std::mutex> lock(loaded.mutex);
  auto found = loaded.byPath.find(path);
  if (found != loaded.byPath.end() && found->second != nullptr) return found->second;
  // Raises, and logs the loader's reason, on every call while it fails.
  auto translator = std::make_shared<const TTranslator>(path);
  loaded.byPath.emplace(path, translator);
  return translator;
}

}  // namespace pevf
