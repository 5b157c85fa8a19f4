// The project's fontconfig substitutions (data/fontconfig/pellor-fonts.conf):
// the font names that forms carry mapped to installed fonts.
#ifndef PELLOR_GUI_QT_FONT_SUBSTITUTES_H_
#define PELLOR_GUI_QT_FONT_SUBSTITUTES_H_

namespace pellor::qt {

// Adds the substitutions to the process's fontconfig configuration, once;
// call it before the first window is opened. False when fontconfig refused
// them (the fonts then fall back to fontconfig's own choice).
bool LoadFontSubstitutes();

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_FONT_SUBSTITUTES_H_
