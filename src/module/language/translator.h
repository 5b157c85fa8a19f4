// The GB/Big5 conversion library of the suite, "Dodezadavo.dll", as the
// module uses it.
//
// The library is an outside piece: the module finds it through the settings
// store's library table (pellor::ReadLibraryPath), loads it with dlopen and
// resolves its entry points by name, as the suite's programs always did. It
// never includes the library's header: the calling convention is stated once
// here, and the library keeps to it (texts carry their length, the caller
// owns both buffers, a conversion answers the full length of its result and
// a result is never longer than twice its text).
#ifndef PEVF_LANGUAGE_TRANSLATOR_H_
#define PEVF_LANGUAGE_TRANSLATOR_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/errors.h"

namespace pevf {

// The conversion library cannot be loaded or lacks a conversion entry point.
PELLOR_DECLARE_ERROR(ETranslatorError, pellor::Exception);

// The name the suite loads the library by, and the key of the library table.
inline constexpr const char* kConversionLibraryName = "Dodezadavo.dll";

// Conversion kinds of the form converter that convert text.
inline constexpr int kConvertBig5ToGB = 1;
inline constexpr int kConvertGBToBig5 = 2;

class TTranslator {
 public:
  // Loads the library the settings store names for kConversionLibraryName.
  TTranslator();
  // Loads the library at `path`.
  //
  // Raises ETranslatorError "Load Library Dodezadavo.dll Error!" when the
  // store names no library or it cannot be loaded (the loader's reason goes
  // to the alert log), and "Get Library Procedure Address Error!" when
  // "GBtoBIG5" or "BIG5toGB" is missing. The library's other entry points
  // are of no use to the module and are left alone.
  explicit TTranslator(const std::string& path);
  // Unloads the library.
  ~TTranslator();
  TTranslator(const TTranslator&) = delete;
  TTranslator& operator=(const TTranslator&) = delete;

  // 936 text to 950 text and back, character by character; a character the
  // target lacks, or a byte that is no character, becomes "?".
  std::string GBToBig5(std::string_view text) const;
  std::string Big5ToGB(std::string_view text) const;
  // kConvertBig5ToGB or kConvertGBToBig5; any other kind gives the text back.
  std::string Convert(int kind, std::string_view text) const;

 private:
  using ConvertProc = size_t (*)(const char* text, size_t length, char* out, size_t capacity);

  std::string Run(ConvertProc convert, std::string_view text) const;

  void* handle_ = nullptr;
  ConvertProc gbToBig5_ = nullptr;
  ConvertProc big5ToGb_ = nullptr;
};

// The library the settings store names now, loaded once per path for the
// whole process and kept until it ends; nullptr when the store names none or
// it cannot be loaded. Any thread may call it. For conversions that must
// never fail, such as the broker's message texts, which fall back to a
// conversion of their own.
std::shared_ptr<const TTranslator> SharedTranslator();
// The same shared library for conversions that cannot do without it, such
// as a form converter's: raises as TTranslator() does, on every call, while
// the library cannot be loaded.
std::shared_ptr<const TTranslator> SharedTranslatorOrRaise();

}  // namespace pevf

#endif  // PEVF_LANGUAGE_TRANSLATOR_H_
