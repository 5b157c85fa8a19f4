/*
 * Converts between a control's byte texts and Qt strings. A control's code page comes from its
 * font's character set. DecodeText widens bytes through that code page into a QString, and
 * EncodeTyped narrows typed text back one character at a time, counting each character it cannot
 * encode. WithoutAccelerator strips "&" marks from captions.
 */
#include "gui/qt/control_text.h"

#include "platform/rtl/codepage.h"
#include "platform/ui/control.h"
#include "platform/ui/graphics.h"
#include "platform/ui/stdctrls.h"

namespace pellor::qt {

int CodePageOfFont(const TFont& font) { return CodePageOfCharset(font.Charset()); }

int CodePageOfControl(const TControl& control) { return CodePageOfFont(*control.Font()); }

QString DecodeText(std::string_view bytes, int codePage) {
  std::u16string wide = AnsiToWide(bytes, codePage);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

EncodedText EncodeTyped(const QString& text, int codePage) {
  EncodedText result;
  const std::u16string wide = text.toStdU16String();
  size_t i = 0;
  while (i < wide.size()) {
    // A character outside the basic plane is two UTF-16 units and is
    // encoded (or refused) as one.
    size_t length = 1;
    if (QChar::isHighSurrogate(wide[i]) && i + 1 < wide.size() && QChar::isLowSurrogate(wide[i + 1])) length = 2;
    std::optional<std::string> bytes = TryWideToAnsi(std::u16string_view(wide).substr(i, length), codePage);
    // A conversion that fails and one that yields no bytes both count as refused.
    if (bytes.has_value() && !bytes->empty()) {
      result.bytes += *bytes;
    } else {
      ++result.refused;
    }
    i += length;
  }
  return result;
}

QString WithoutAccelerator(const QString& caption) {
  QString shown;
  shown.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // A final lone "&" is kept. For example, "&&A&b" becomes "&Ab": the "&" at 0 skips to the "&"
    // at 1 and keeps it, "A" is kept, and the "&" at 3 skips to "b".
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

}  // namespace pellor::qt
