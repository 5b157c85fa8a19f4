/* The GB/Big5 conversion library, "Dodezadavo.dll" of the suite: on Linux the
 * shared library libDodezadavo.so, which callers load at run time. The
 * settings store's library table names it:
 *
 *   [Software\Libraries]
 *   Dodezadavo.dll=/opt/pellor/lib/libDodezadavo.so
 *
 * It converts texts between simplified Chinese in code page 936 (GB2312 with
 * the GBK extensions) and traditional Chinese in code page 950 (Big5), one
 * character at a time: "这个" <-> "這個". ASCII passes through unchanged. A
 * character without a counterpart in the target code page becomes "?", and so
 * does each bad unit of the input: a lead byte at the end of the text, a lead
 * byte whose next byte cannot follow it (that next byte is then read afresh),
 * a byte that neither stands alone nor leads.
 *
 * Memory never changes hands: the caller owns both buffers, in the manner of
 * snprintf. A conversion returns the full length of its result and writes at
 * most `capacity` bytes of it to `out`; when the return value exceeds
 * `capacity`, what `out` holds is only a (possibly cut) start of the result,
 * and the caller converts again into a buffer of the returned size. A result
 * is never longer than 2 * length, so a caller that sizes its buffer so
 * converts once. Texts carry their length and may hold NUL bytes; nothing is
 * terminated. `out` may be NULL when `capacity` is 0, to measure only.
 *
 * The tables are constant data generated at build time, so every entry point
 * may be called from any thread at any time, without set-up or clean-up.
 */
#ifndef PELLOR_SUITE_CONVLIB_DODEZADAVO_H_
#define PELLOR_SUITE_CONVLIB_DODEZADAVO_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 936 text to 950 text. */
size_t GBtoBIG5(const char* text, size_t length, char* out, size_t capacity);
/* 950 text to 936 text. */
size_t BIG5toGB(const char* text, size_t length, char* out, size_t capacity);

/* One character's counterpart, as the tables hold it. A code is a single byte
 * (below 0x100) or a double-byte character with its lead byte high
 * (0xD5E2 for "这"). Answers -1 when the code is not one character of the
 * source code page or the character has no counterpart. */
int GetBIG5Data(unsigned int gbCode);
int GetGBData(unsigned int big5Code);

/* The suite's library saves the order of tables a user has edited. These
 * tables are built in and read-only, so there is never anything to save:
 * answers 0 (nothing written) and touches no file. */
int SaveOrder(void);

/* The entry points' types, for a caller that resolves them with dlsym. */
typedef size_t (*DodezadavoConvertProc)(const char* text, size_t length, char* out, size_t capacity);
typedef int (*DodezadavoCharacterProc)(unsigned int code);
typedef int (*DodezadavoSaveOrderProc)(void);

#ifdef __cplusplus
}
#endif

#endif /* PELLOR_SUITE_CONVLIB_DODEZADAVO_H_ */
