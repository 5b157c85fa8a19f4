/* The suite's numbered button pictures, "DuDovE5.dll" of the suite: on Linux
 * the shared library libDuDovE5.so, which callers load at run time from the
 * path the settings store's library table gives:
 *
 *   [Software\Libraries]
 *   DuDovE5.dll=/opt/pellor/lib/libDuDovE5.so
 *
 * Pictures are numbered from 1 to GetMaxBmpID(); not every number holds a
 * picture. Each is 16 pixels high and one or more 16-pixel images wide, side
 * by side (picture 4 holds two: its enabled and its disabled look); the
 * colour of the bottom-left pixel is the background a button leaves out.
 *
 * Memory never changes hands: LoadBmp writes the picture as the bytes of an
 * uncompressed 24-bit BMP file into a buffer the caller owns, in the manner
 * of snprintf, returning the full size of the file and writing at most
 * `capacity` bytes of it (`out` may be NULL when `capacity` is 0, to
 * measure). It answers 0 for a number that holds no picture. The pictures are
 * drawn from constant data, so any thread may call at any time.
 */
#ifndef PELLOR_SUITE_PICTURES_DUDOVE5_H_
#define PELLOR_SUITE_PICTURES_DUDOVE5_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int GetMaxBmpID(void);
size_t LoadBmp(int id, unsigned char* out, size_t capacity);

/* The entry points' types, for a caller that resolves them with dlsym. */
typedef int (*DuDovE5MaxIdProc)(void);
typedef size_t (*DuDovE5LoadProc)(int id, unsigned char* out, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* PELLOR_SUITE_PICTURES_DUDOVE5_H_ */
