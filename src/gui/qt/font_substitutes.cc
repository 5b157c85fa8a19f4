#include "gui/qt/font_substitutes.h"

#include <fontconfig/fontconfig.h>

#include "gui/qt/font_substitutes_text.h"

namespace pellor::qt {

bool LoadFontSubstitutes() {
  // The file is compiled in, so a program moved away from its build tree
  // still finds its fonts.
  static const bool loaded = [] {
    if (!FcInit()) return false;
    const auto* text = reinterpret_cast<const FcChar8*>(kFontSubstitutesConf);
    return FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), text, FcTrue) == FcTrue;
  }();
  return loaded;
}

}  // namespace pellor::qt
