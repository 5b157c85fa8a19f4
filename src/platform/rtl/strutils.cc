/*
 * Provides text helpers: trimming, ASCII case folding that steps over double-byte characters,
 * integer and float parsing and formatting, replace and split, and reading and writing whole
 * files. Floats are formatted in three steps: ToDecimalDigits turns a double into a decimal digit
 * string, RoundDecimalDigits cuts it to a number of significant digits, and AppendGeneral lays it
 * out in plain or E notation. Every integer text goes through ParseInteger, and the Try, Def and
 * throwing wrappers differ only in the bounds they pass and how they report failure. Writes go to
 * a temporary file that is then renamed over the target.
 */
#include "platform/rtl/strutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/rtl/decimal_digits.h"
#include "platform/rtl/errors.h"

namespace pellor {

namespace internal {

// Splits a double into significant decimal digits, sign and point position, with value =
// 0.d1d2d3... × 10^exponent. For 123.0 the text is "1.23000000000000000e+02", which gives digits
// "123", exp10 2 and exponent 3. For zero every digit is a trailing zero, so count and exponent
// both end up 0.
DecimalDigits ToDecimalDigits(double value) {
  DecimalDigits number;
  // Scientific with 17 decimals is 18 significant digits, correctly rounded
  // from the exact binary value: "d.ddddddddddddddddde±x".
  char buf[48];
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                              kMaxSignificantDigits - 1);
  const char* p = buf;
  const char* end = result.ptr;
  if (p < end && *p == '-') {
    ++p;
  }
  // Only digit characters are copied, which drops the decimal point. The sign was skipped above
  // and is taken from value itself.
  int count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') number.digits[count++] = *p;
  }
  int exp10 = 0;
  if (p < end) {
    ++p;  // 'e'
    bool negativeExp = false;
    if (p < end && (*p == '+' || *p == '-')) negativeExp = *p++ == '-';
    // A double's exponent has at most three digits, so this accumulation stays small.
    for (; p < end; ++p) exp10 = exp10 * 10 + (*p - '0');
    if (negativeExp) exp10 = -exp10;
  }
  while (count > 0 && number.digits[count - 1] == '0') --count;
  number.count = count;
  // Scientific exponent x puts the point after the first digit, so the 0.ddd form needs x + 1.
  number.exponent = count > 0 ? exp10 + 1 : 0;
  // Negative zero compares equal to zero, so it is reported as not negative.
  number.negative = value < 0;
  return number;
}

// Cuts number to keep significant digits, rounding half up on the first dropped digit only. With
// keep 0, digits "7" at exponent 0 (that is 0.7) become digits "1" at exponent 1, that is 1. A
// negative keep makes the number zero.
void RoundDecimalDigits(DecimalDigits& number, int keep) {
  if (number.count == 0 || keep >= number.count) return;
  if (keep < 0) {
    number.count = 0;
    number.exponent = 0;
    return;
  }
  const bool up = number.digits[keep] >= '5';
  number.count = keep;
  if (up) {
    // Carry: trailing nines are dropped by shortening count. For digits "12996" with keep 4, the 6
    // rounds up, both nines carry, and the result is "13" with count 2.
    int i = keep - 1;
    while (i >= 0 && number.digits[i] == '9') --i;
    // Every kept digit was 9, as in "9996" with keep 3, so the value becomes digits "1" at one
    // more power of ten.
    if (i < 0) {
      number.digits[0] = '1';
      number.count = 1;
      number.exponent += 1;
    } else {
      number.digits[i] += 1;
      number.count = i + 1;
    }
  } else {
    while (number.count > 0 && number.digits[number.count - 1] == '0') --number.count;
  }
  // A zero result gets exponent 0, the same form ToDecimalDigits gives for zero.
  if (number.count == 0) number.exponent = 0;
}

// Appends number with at most precision significant digits. number is taken by value, so the
// rounding does not change the caller's copy.
void AppendGeneral(std::string& out, DecimalDigits number, int precision) {
  RoundDecimalDigits(number, precision);
  // A zero prints as "0" with no sign.
  if (number.count == 0) {
    out += '0';
    return;
  }
  if (number.negative) out += '-';
  const int exponent = number.exponent;
  // E notation is used when the point lies beyond precision digits or more than three zeros would
  // follow "0.". With precision 15, 1e20 (exponent 21) prints "1E20", 0.0001 (exponent -3) stays
  // "0.0001", and 0.00001 (exponent -4) prints "1E-5".
  if (exponent > precision || exponent < -3) {
    out += number.digits[0];
    if (number.count > 1) {
      out += '.';
      out.append(number.digits + 1, number.count - 1);
    }
    out += 'E';
    char buf[8];
    // The printed power is exponent - 1, because exponent counts the point position in 0.ddd form.
    auto r = std::to_chars(buf, buf + sizeof buf, exponent - 1);
    out.append(buf, r.ptr);
  } else if (exponent <= 0) {
    // Point before the digits: digits "5" at exponent -2 give "0.005".
    out += "0.";
    out.append(static_cast<size_t>(-exponent), '0');
    out.append(number.digits, number.count);
  } else if (number.count <= exponent) {
    // Whole number with trailing zeros: digits "12" at exponent 4 give "1200".
    out.append(number.digits, number.count);
    out.append(static_cast<size_t>(exponent - number.count), '0');
  } else {
    // Point inside the digits: digits "12345" at exponent 2 give "12.345".
    out.append(number.digits, exponent);
    out += '.';
    out.append(number.digits + exponent, number.count - exponent);
  }
}

}  // namespace internal

namespace {

// Every byte up to and including space counts as blank, control characters too. Bytes from 0x80 up
// are compared unsigned, so they are never blank.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
// ASCII-only mapping; every other byte passes through unchanged.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string_view TrimView(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Returns -1 for a non-hex character, which ParseInteger treats as a parse failure.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses an optionally signed decimal or hexadecimal integer. Hexadecimal
// texts hold bit patterns (colours such as "$8000000F" among them), so up to
// `hexBits` bits are accepted and read as two's complement; decimal texts
// must lie within [minValue, maxValue].
std::optional<int64_t> ParseInteger(std::string_view text, int hexBits, int64_t minValue,
                                    int64_t maxValue) {
  // Surrounding blanks are ignored. One sign may precede "$" or "0x"/"0X", and at least one digit
  // must follow, so "+", "$" and "0x" alone all fail.
  text = TrimView(text);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  if (hex) {
    uint64_t bits = 0;
    int significant = 0;  // hex digits after leading zeros
    for (; i < text.size(); ++i) {
      int v = HexValue(text[i]);
      if (v < 0) return std::nullopt;
      // Leading zeros do not count toward the width, so "$000000FF" passes for 32 bits while
      // "$100000000" needs 36 bits and fails.
      if (significant > 0 || v != 0) ++significant;
      if (significant * 4 > hexBits) return std::nullopt;
      bits = (bits << 4) | static_cast<uint64_t>(v);
    }
    int64_t value;
    if (hexBits == 64) {
      value = static_cast<int64_t>(bits);
    } else {
      // Sign-extend from hexBits.
      const uint64_t signBit = uint64_t{1} << (hexBits - 1);
      // For 32 bits, "$FFFFFFFF" has the sign bit set and becomes 0xFFFFFFFF - 2^32 = -1.
      value = (bits & signBit) ? static_cast<int64_t>(bits) - static_cast<int64_t>(signBit << 1)
                               : static_cast<int64_t>(bits);
    }
    // The sign applies to the decoded pattern: "-$1" is -1 and "-$FFFFFFFF" (32 bits) is 1.
    // INT64_MIN has no positive counterpart, so it is refused.
    if (negative) {
      if (value == INT64_MIN) return std::nullopt;
      value = -value;
    }
    if (value < minValue || value > maxValue) return std::nullopt;
    return value;
  }
  // Accumulate negatively so that the most negative value fits.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // (INT64_MIN + digit) / 10 is the least value that can take one more digit without passing
    // INT64_MIN. Division truncates toward zero, which rounds this negative quotient up, so the
    // bound is exact.
    if (value < (INT64_MIN + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // "9223372036854775808" accumulates to INT64_MIN, which has no positive form, so it fails
    // without a minus sign.
    if (value == INT64_MIN) return std::nullopt;
    value = -value;
  }
  // Range is checked only after parsing, so a text that fits int64 but not the bounds, like
  // 3000000000 for int, fails here.
  if (value < minValue || value > maxValue) return std::nullopt;
  return value;
}

}  // namespace

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimLeft(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  return std::string(text.substr(begin));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

namespace {

// The texts' code page is not known here. The second byte of a double-byte
// character may look like an ASCII letter (0x81 0x61 is one GBK character),
// so it is neither case-folded nor compared case-insensitively.
template <char (*Fold)(char)>
std::string FoldCase(std::string_view text) {
  std::string result(text);
  for (size_t i = 0; i < result.size(); ++i) {
    // A two-byte character is copied unchanged and its trail byte skipped, so only single-byte
    // characters are folded.
    if (CharLengthAt(result, i, kCodePageAnyDoubleByte) == 2) {
      ++i;
    } else {
      result[i] = Fold(result[i]);
    }
  }
  return result;
}

// Compares up to the shorter length; both texts agree up to the first
// difference, so the characters of `a` serve both.
int CompareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Character length is judged in a alone. All earlier bytes matched, and the lead bytes are
    // compared before the trail byte, so b has the same lead byte whenever the trail bytes are
    // reached.
    const bool pair = CharLengthAt(a, i, kCodePageAnyDoubleByte) == 2;
    unsigned char x = static_cast<unsigned char>(pair ? a[i] : AsciiUpper(a[i]));
    unsigned char y = static_cast<unsigned char>(pair ? b[i] : AsciiUpper(b[i]));
    // Bytes compare unsigned after upper-casing, so "a" and "A" tie, "_" (0x5F) sorts after every
    // letter, and high bytes sort after ASCII.
    if (x != y) return x < y ? -1 : 1;
    // The trail byte of a pair is compared raw. If the shorter length cuts a pair, the loop ends
    // and the caller's length rule decides.
    if (pair && ++i < n && a[i] != b[i]) {
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace

std::string UpperCase(std::string_view text) { return FoldCase<AsciiUpper>(text); }

std::string LowerCase(std::string_view text) { return FoldCase<AsciiLower>(text); }

bool SameText(std::string_view a, std::string_view b) {
  // The lengths must match first, because CompareFolded looks only at the common prefix.
  return a.size() == b.size() && CompareFolded(a, b) == 0;
}

int CompareText(std::string_view a, std::string_view b) {
  int result = CompareFolded(a, b);
  // With an equal common prefix the shorter text sorts first, so "abc" comes before "ABCD".
  if (result != 0 || a.size() == b.size()) return result;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsText(std::string_view prefix, std::string_view text) {
  return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

std::string IntToStr(int64_t value) {
  // 24 bytes hold the longest result, the 20 characters of INT64_MIN.
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

std::optional<int64_t> TryStrToInt64(std::string_view text) {
  return ParseInteger(text, 64, INT64_MIN, INT64_MAX);
}

std::optional<int> TryStrToInt(std::string_view text) {
  // Hex texts are 32-bit patterns, so "$FFFFFFFF" gives -1; decimal texts must fit int.
  auto value = ParseInteger(text, 32, INT_MIN, INT_MAX);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

int StrToIntDef(std::string_view text, int fallback) {
  auto value = TryStrToInt(text);
  return value ? *value : fallback;
}

int StrToInt(std::string_view text) {
  auto value = TryStrToInt(text);
  // The message quotes the text as given, untrimmed.
  if (!value) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return *value;
}

std::optional<double> TryStrToFloat(std::string_view text) {
  // Accepted form after trimming: an optional sign, then digits with an optional point and
  // fraction and at least one mantissa digit. An optional e or E may follow, with an optional sign
  // and at least one digit, and nothing may come after it.
  text = TrimView(text);
  // Check the grammar ourselves: from_chars alone would take "inf", "nan"
  // and would refuse a leading "+".
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t mantissaStart = i;
  int intDigits = 0, fracDigits = 0;
  int significantIntDigits = 0;  // integer digits after leading zeros
  // Zeros right after the point, counted up to the first non-zero fraction digit. When there are
  // no significant integer digits they lower the magnitude used for out-of-range texts.
  int fracLeadingZeros = 0;
  bool fracNonZeroSeen = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (significantIntDigits > 0 || text[i] != '0') ++significantIntDigits;
    ++intDigits;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (!fracNonZeroSeen) {
        if (text[i] == '0') {
          ++fracLeadingZeros;
        } else {
          fracNonZeroSeen = true;
        }
      }
      ++fracDigits;
      ++i;
    }
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExp = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExp = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      // The exponent stops growing once it reaches 100000, which keeps it far from overflow. The
      // remaining characters are still checked to be digits.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExp) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  // from_chars starts after the sign, so a '+' never reaches it; the sign is applied at the end.
  const char* first = text.data() + mantissaStart;
  const char* last = text.data() + text.size();
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Decimal magnitude of the leading digit decides: tiny values become 0,
    // huge ones are refused as the original refused them.
    int64_t magnitude = significantIntDigits > 0 ? significantIntDigits + exponent
                                                 : exponent - fracLeadingZeros;
    // For "1e400" the magnitude is 1 + 400 > 0 and the text fails. For "0.001e-400" it is -400 - 2
    // = -402, and the result is 0.
    if (magnitude > 0) return std::nullopt;
    value = 0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return std::nullopt;
  }
  // A minus on a zero result gives -0.0, as for "-0" or "-1e-400".
  return negative ? -value : value;
}

double StrToFloat(std::string_view text) {
  auto value = TryStrToFloat(text);
  if (!value) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return *value;
}

std::string FloatToStr(double value) {
  // NaN and infinities get fixed spellings instead of going through the digit path.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::string result;
  // 15 significant digits: 0.1 has the digits "100000000000000006", which round to "1" and print
  // "0.1", while 1/3 prints "0.333333333333333".
  internal::AppendGeneral(result, internal::ToDecimalDigits(value), 15);
  return result;
}

std::string StringReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match everywhere, so the text is returned as is.
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    result.append(text.substr(pos, hit - pos));
    result.append(to);
    // Matches never overlap and inserted text is not searched again, so "aaa" with "aa" replaced
    // by "b" gives "ba".
    pos = hit + from.size();
  }
  result.append(text.substr(pos));
  return result;
}

std::vector<std::string> SplitString(std::string_view text, std::string_view separator) {
  std::vector<std::string> fields;
  // An empty separator yields a single field holding the whole text.
  if (separator.empty()) {
    fields.emplace_back(text);
    return fields;
  }
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) break;
    fields.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  // The part after the last separator is always a field, so n separators give n + 1 fields: ""
  // gives one empty field, and "a,,b" gives "a", "" and "b".
  fields.emplace_back(text.substr(pos));
  return fields;
}

// Returns the whole contents of a regular file. Returns nullopt when the file cannot be opened, is
// not a regular file (a directory, pipe or device) or a read fails.
std::optional<std::string> ReadFileBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  // The size from fstat is only a capacity hint. Reading goes on until read returns 0, so the
  // bytes read are what the file holds at that time.
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

namespace {

[[noreturn]] void ThrowWriteError(const std::string& path, int code) {
  // The errno value is both rendered with strerror and passed on as the error code.
  throw EInOutError("Cannot write file '" + path + "': " + std::strerror(code), code);
}

}  // namespace

// Replaces the contents of path with bytes through a temporary file and a rename, and throws
// EInOutError on any failure.
void WriteFileBytes(const std::string& path, std::string_view bytes) {
  // Replace the file a symbolic link points at, not the link itself.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // If realpath fails, target stays path, and the rename then replaces the link itself.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  // From here st describes the target, whose permission bits are copied to the new file below.
  const bool exists = ::stat(target.c_str(), &st) == 0;

  static std::atomic<unsigned> counter{0};
  // The process id and a process-wide counter give concurrent writers, in one process or several,
  // different names. Keeping the temporary file next to the target keeps the rename within one
  // file system.
  std::string temp = target + ".tmp" + std::to_string(::getpid()) + "_" +
                     std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  // O_EXCL makes an existing file of that name an error rather than something to overwrite. A new
  // file gets mode 0666 less the umask.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // Error messages name the path as the caller gave it, not the resolved target.
  if (fd < 0) ThrowWriteError(path, errno);
  // A rewritten file keeps the permissions it had.
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);

  const char* p = bytes.data();
  size_t left = bytes.size();
  int error = 0;
  // write may take fewer bytes than asked; the loop continues from where it stopped and retries
  // after EINTR.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Flushed before the rename, so that a crash leaves the old or the new
  // file and never an empty one.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // close runs even after an earlier error, and the first error seen is the one reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  // On failure the temporary file is removed and the target is left untouched.
  if (error != 0) {
    ::unlink(temp.c_str());
    ThrowWriteError(path, error);
  }
}

}  // namespace pellor
