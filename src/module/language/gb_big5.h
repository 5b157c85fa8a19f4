// Simplified-Chinese text (GB, code page 936) to traditional-Chinese text
// (Big5, code page 950) and back, for the texts the broker's message box
// shows: the catalogue's messages and the button captions.
//
// When the settings store names the conversion library (translator.h), both
// go through it, character by character to the character's traditional (or
// simplified) form: "这个" ↔ "這個". Without it they go through UTF-16 with the
// runtime's code-page layer (936 → wide → 950 and back), which is right for
// every character both code pages hold but turns a simplified character that
// Big5 lacks ("这") into "?". The table converter that reads the "Language"
// code-table file plugs in here, behind these two functions, without a change
// to their callers.
#ifndef PEVF_LANGUAGE_GB_BIG5_H_
#define PEVF_LANGUAGE_GB_BIG5_H_

#include <string>
#include <string_view>

namespace pevf {

// GB text to Big5 text. Never raises: a byte sequence that is no GB
// character, or a character Big5 lacks, becomes "?".
std::string GBToBig5Text(std::string_view text);

// Big5 text to GB text, the mirror image.
std::string Big5ToGBText(std::string_view text);

}  // namespace pevf

#endif  // PEVF_LANGUAGE_GB_BIG5_H_
