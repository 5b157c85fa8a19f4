// The bytes of a control's texts and the characters Qt shows and types.
//
// A control keeps its texts in the code page of its font (CodePageOfCharset:
// 134 → 936, 136 → 950, else the machine's), so every text crossing into Qt
// is decoded with that code page and every typed text is encoded back with
// it. A character the code page cannot hold is refused, never turned into
// "?": the caller beeps and leaves it out.
#ifndef PELLOR_GUI_QT_CONTROL_TEXT_H_
#define PELLOR_GUI_QT_CONTROL_TEXT_H_

#include <QString>
#include <string>
#include <string_view>

namespace pellor {
class TControl;
class TFont;
}  // namespace pellor

namespace pellor::qt {

// The code page of the texts a control holds (its font's character set).
int CodePageOfControl(const TControl& control);
int CodePageOfFont(const TFont& font);

// Bytes in `codePage` as Qt text; a byte sequence the code page lacks shows
// as U+FFFD rather than disappearing.
QString DecodeText(std::string_view bytes, int codePage);

// Typed text in `codePage`: each character the code page holds, in order;
// `refused` counts the characters left out.
struct EncodedText {
  std::string bytes;
  int refused = 0;
};
EncodedText EncodeTyped(const QString& text, int codePage);

// A caption with its "&" accelerator marks taken out ("&&" shows one "&"),
// for widgets that draw the text themselves.
QString WithoutAccelerator(const QString& caption);

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_CONTROL_TEXT_H_
