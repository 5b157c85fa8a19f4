// Code-page conversion: the one place where texts change encoding.
//
// Texts are byte strings in a code page (936 simplified Chinese, 950
// traditional Chinese, 437 English, 65001 UTF-8); wide texts are UTF-16.
// Everything goes through glibc iconv here, so that the extended Big5
// corrections and the GB/Big5 table converter can plug into one layer.
#ifndef PELLOR_RTL_CODEPAGE_H_
#define PELLOR_RTL_CODEPAGE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellor {

constexpr int kCodePageGB = 936;
constexpr int kCodePageBig5 = 950;
constexpr int kCodePageEnglish = 437;
constexpr int kCodePageUtf8 = 65001;

// Strict conversions: nullopt when a byte sequence is not valid in the code
// page or a character has no encoding in it, or the code page is unknown.
std::optional<std::u16string> TryAnsiToWide(std::string_view text, int codePage);
std::optional<std::string> TryWideToAnsi(std::u16string_view text, int codePage);

// Lossy conversions in the manner of the original platform's default
// narrowing and widening: an undecodable byte becomes U+FFFD, a character the
// code page lacks becomes "?". Never raise.
std::u16string AnsiToWide(std::string_view text, int codePage);
std::string WideToAnsi(std::u16string_view text, int codePage);

// Narrow text from one code page to another (lossy as above).
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);

// UTF-8 ↔ UTF-16 without loss checks (invalid UTF-8 bytes become U+FFFD).
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// UTF-8 to a narrow code page: the same bytes as WideToAnsi(Utf8ToWide(text)),
// made for texts read from the database by the row. For 936, 950 and 437 the
// bytes of each character are learnt once per process and looked up after.
std::string Utf8ToAnsi(std::string_view text, int codePage);
// The way back: the same bytes as WideToUtf8(AnsiToWide(text)), for texts a
// client sends by the row, learnt per character alike.
std::string AnsiToUtf8(std::string_view text, int codePage);

// Built-in texts are written in UTF-8 in the source and shown in code page
// 936: this turns such a literal into 936 bytes. Callers that use a literal
// often keep the result in a function-local static.
std::string Cp936(std::string_view utf8Literal);

// The machine's code page reduced to 936, 950 or 437: the settings store's
// "SystemCodePage" value when it holds a number, else the codeset of the
// locale (GBK/GB2312/GB18030 → 936, BIG5/CP950/BIG5-HKSCS → 950); a UTF-8
// locale, or one without a codeset, goes by language and territory (zh_CN,
// zh_SG → 936; zh_TW, zh_HK, zh_MO → 950); anything else → 437.
int SystemCodePage();

// True when `byte` is the lead byte (0x81..0xFE) of a double-byte character
// in `codePage` (936 and 950 only).
inline bool IsLeadByte(unsigned char byte, int codePage) {
  return (codePage == kCodePageGB || codePage == kCodePageBig5) && byte >= 0x81 && byte <= 0xFE;
}

// 936 and 950 share their lead bytes, so a routine that is not told the code
// page of a text steps with this one and never splits a character of either.
inline constexpr int kCodePageAnyDoubleByte = kCodePageGB;

// Stepping through a text by characters. In 936 and 950 the trail byte of a
// double-byte character can look like '\\', '[', a letter or a digit, so
// whatever looks for letters, format characters or separators steps over
// whole characters with these two and never tests a trail byte on its own.
// The trail byte is taken whatever it holds: a text is cut and typed by these
// same steps, so checking it would only put two readers of one text out of step.

// The length (1 or 2) of the character that starts at byte `i`; 0 when `i` is
// at or past the end. A lead byte that ends the text counts as one byte, so
// that a cut text never makes a caller read beyond it. Inline, because it
// sits in the inner loop of every routine that reads texts.
inline size_t CharLengthAt(std::string_view text, size_t i, int codePage) {
  if (i >= text.size()) return 0;
  return i + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[i]), codePage) ? 2 : 1;
}

// The start of the last character that begins before byte `i` (`i` beyond the
// end counts as the end); 0 when `i` is 0.
size_t PrevCharStart(std::string_view text, size_t i, int codePage);

}  // namespace pellor

#endif  // PELLOR_RTL_CODEPAGE_H_
