/*
 * Packs table rows into compact byte runs and keeps them in a chunked arena addressed by small
 * integer ids. RowCodec::Encode writes a null bitmap followed by one value per non-null column,
 * and Decode and DecodeColumn read that layout back through the varint, zig-zag, number and
 * variant helpers above them. AppendSortKey is separate: it builds memcmp-ordered key bytes rather
 * than a stored form. RowStore prefixes each encoded row with its length, so the stored size can
 * be recovered from the pointer alone. Freeing and replacing rows leaves garbage behind, and once
 * enough builds up MaybeCompact copies the live rows into fresh chunks.
 */
#include "platform/db/row_store.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"

namespace pellor {

namespace {

// Writes seven bits per byte, low group first, with the high bit set on every byte except the
// last; for example, 300 becomes 0xAC 0x02.
void PutVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Reads groups until it meets a byte with a clear high bit, and leaves p just past that byte;
// nothing here checks for the end of the buffer.
uint64_t GetVarint(const uint8_t*& p) {
  uint64_t value = 0;
  int shift = 0;
  while (true) {
    uint8_t byte = *p++;
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
    shift += 7;
  }
}

void SkipVarint(const uint8_t*& p) {
  while ((*p++ & 0x80) != 0) {
  }
}

// Maps signed values to small unsigned ones so that small negatives stay short as varints: 0→0,
// -1→1, 1→2, -2→3. UnZigZag reverses the mapping exactly.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

void PutDouble(std::string& out, double value) {
  char bytes[8];
  std::memcpy(bytes, &value, 8);
  out.append(bytes, 8);
}

double GetDouble(const uint8_t*& p) {
  double value;
  std::memcpy(&value, p, 8);
  p += 8;
  return value;
}

// An integral double that survives the round trip through int64.
bool IsSmallIntegral(double value) {
  // The bound 9.0e15 lies below 2^53, so the cast to int64 and back is exact. Negative zero is
  // sent to the double path so that its sign bit survives.
  return std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15 &&
         !(value == 0.0 && std::signbit(value));
}

// A tag byte picks the form: 3.0 becomes tag 0 plus the varint 0x06 (two bytes), while 2.5 becomes
// tag 1 plus eight raw bytes. GetNumber and SkipNumber branch on the same tag.
void PutNumber(std::string& out, double value) {
  if (IsSmallIntegral(value)) {
    out.push_back('\0');
    PutVarint(out, ZigZag(static_cast<int64_t>(value)));
  } else {
    out.push_back('\1');
    PutDouble(out, value);
  }
}

double GetNumber(const uint8_t*& p) {
  uint8_t tag = *p++;
  if (tag == 0) return static_cast<double>(UnZigZag(GetVarint(p)));
  return GetDouble(p);
}

void SkipNumber(const uint8_t*& p) {
  uint8_t tag = *p++;
  if (tag == 0) {
    SkipVarint(p);
  } else {
    p += 8;
  }
}

// ---- Variant serialization for variant columns ----------------------------

enum : uint8_t { kVEmpty, kVNull, kVInt, kVFloat, kVBool, kVString, kVWide, kVDate, kVArray };

// Writes a type byte from the anonymous enum, then the payload. The order of that enum's values is
// the format, so reordering it breaks every stored variant.
void PutVariant(std::string& out, const Variant& v) {
  switch (v.Type()) {
    case VarType::kEmpty: out.push_back(kVEmpty); return;
    case VarType::kNull: out.push_back(kVNull); return;
    case VarType::kInteger:
      out.push_back(kVInt);
      PutVarint(out, ZigZag(v.AsInt64()));
      return;
    case VarType::kFloat:
      out.push_back(kVFloat);
      PutDouble(out, v.AsFloat());
      return;
    case VarType::kBoolean:
      out.push_back(kVBool);
      out.push_back(v.AsBoolean() ? 1 : 0);
      return;
    case VarType::kString: {
      out.push_back(kVString);
      const std::string& s = v.RawString();
      PutVarint(out, s.size());
      out.append(s);
      return;
    }
    case VarType::kWideString: {
      out.push_back(kVWide);
      const std::u16string& w = v.RawWideString();
      PutVarint(out, w.size());
      // Each code unit is written low byte first; GetVariant and ReadValue rebuild units in that
      // same order.
      for (char16_t c : w) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
      }
      return;
    }
    case VarType::kDate:
      out.push_back(kVDate);
      PutDouble(out, v.AsDate());
      return;
    case VarType::kArray: {
      out.push_back(kVArray);
      // Arrays store a dimension byte, then each bound as high+1, so an empty array (high -1)
      // encodes as 0. Elements follow recursively, and a 2-D array is written with the second
      // index varying fastest.
      int dims = v.Dims();
      out.push_back(static_cast<char>(dims));
      int high1 = v.HighBound(1);
      int high2 = dims == 2 ? v.HighBound(2) : -1;
      PutVarint(out, static_cast<uint64_t>(high1 + 1));
      if (dims == 2) PutVarint(out, static_cast<uint64_t>(high2 + 1));
      if (dims == 1) {
        for (int i = 0; i <= high1; ++i) PutVariant(out, v[i]);
      } else {
        for (int i = 0; i <= high1; ++i)
          for (int j = 0; j <= high2; ++j) PutVariant(out, v.At(i, j));
      }
      return;
    }
    case VarType::kDispatch: break;
  }
  // kDispatch breaks out of the switch and reaches this throw; every other type returns inside the
  // switch.
  throw EDatabaseError("A dispatch object cannot be stored in a dataset field");
}

// Mirrors PutVariant tag by tag and advances p past everything it reads, including nested array
// elements.
Variant GetVariant(const uint8_t*& p) {
  uint8_t tag = *p++;
  switch (tag) {
    case kVEmpty: return Variant();
    case kVNull: return Variant::Null();
    case kVInt: return Variant(UnZigZag(GetVarint(p)));
    case kVFloat: return Variant(GetDouble(p));
    case kVBool: return Variant(*p++ != 0);
    case kVString: {
      size_t n = GetVarint(p);
      std::string s(reinterpret_cast<const char*>(p), n);
      p += n;
      return Variant(std::move(s));
    }
    case kVWide: {
      size_t n = GetVarint(p);
      std::u16string w(n, u'\0');
      for (size_t i = 0; i < n; ++i) w[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      p += 2 * n;
      return Variant(std::move(w));
    }
    case kVDate: return Variant::Date(GetDouble(p));
    case kVArray: {
      int dims = *p++;
      int high1 = static_cast<int>(GetVarint(p)) - 1;
      if (dims == 2) {
        int high2 = static_cast<int>(GetVarint(p)) - 1;
        Variant a = Variant::Array2(high1, high2);
        for (int i = 0; i <= high1; ++i)
          for (int j = 0; j <= high2; ++j) a.At(i, j) = GetVariant(p);
        return a;
      }
      Variant a = Variant::Array(high1);
      for (int i = 0; i <= high1; ++i) a[i] = GetVariant(p);
      return a;
    }
  }
  // A tag outside the enum yields Empty, and only that single tag byte is consumed.
  return Variant();
}

// Skipping a variant costs a full decode, because its length is only known once the payload has
// been parsed.
void SkipVariant(const uint8_t*& p) { GetVariant(p); }

// ---- sort keys --------------------------------------------------------------

void AppendBigEndian(std::string& out, uint64_t v) {
  // Big-endian order makes memcmp on the bytes agree with numeric order of the unsigned value.
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void AppendOrderedDouble(std::string& out, double d) {
  if (d == 0.0) d = 0.0;  // -0 and +0 sort alike
  uint64_t bits = std::bit_cast<uint64_t>(d);
  // Negatives have all their bits inverted, so larger magnitudes sort lower; non-negatives get the
  // sign bit set so they sort above every negative. For example, 1.0 (0x3FF0…) becomes 0xBFF0…,
  // and -1.0 (0xBFF0…) becomes 0x400F….
  bits = (bits & 0x8000000000000000ull) != 0 ? ~bits : bits | 0x8000000000000000ull;
  AppendBigEndian(out, bits);
}

// Makes a segment that is prefix-free. A zero data byte is escaped as 00 FF and the segment ends
// with 00 00, so "a" (61 00 00) sorts before both "a\0" (61 00 FF …) and "ab" (61 62 …).
void AppendOrderedBytes(std::string& out, std::string_view bytes, bool caseInsensitive) {
  auto put = [&out](char byte) {
    out.push_back(byte);
    if (byte == 0) out.push_back('\xFF');
  };
  for (size_t i = 0; i < bytes.size();) {
    // The code page is not known here; a trail byte is never folded.
    if (CharLengthAt(bytes, i, kCodePageAnyDoubleByte) == 2) {
      put(bytes[i]);
      put(bytes[i + 1]);
      i += 2;
      continue;
    }
    char k = bytes[i++];
    if (caseInsensitive && k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    put(k);
  }
  out.push_back('\0');
  out.push_back('\0');
}

}  // namespace

// Only string, wide string, integer, boolean, float and date get their own kind. No VarType maps
// to kBytes here.
ColumnKind ColumnKindOf(VarType type) {
  switch (type) {
    case VarType::kString: return ColumnKind::kText;
    case VarType::kWideString: return ColumnKind::kWide;
    case VarType::kInteger: return ColumnKind::kInteger;
    case VarType::kBoolean: return ColumnKind::kBoolean;
    case VarType::kFloat: return ColumnKind::kFloat;
    case VarType::kDate: return ColumnKind::kDate;
    default: return ColumnKind::kVariant;
  }
}

// ---- RowCodec -----------------------------------------------------------------

void RowCodec::Encode(const std::vector<Variant>& values, std::string& out) const {
  // The null bitmap is reserved as zero bytes at mapAt and bits are ORed in later, so this works
  // even when out already holds data. Five columns take one map byte, nine take two.
  size_t n = columns_.size();
  size_t mapAt = out.size();
  out.append((n + 7) / 8, '\0');
  for (size_t c = 0; c < n; ++c) {
    // Columns beyond the end of values encode as Empty: that means a null bit for typed columns
    // and a kVEmpty payload for variant columns.
    const Variant& v = c < values.size() ? values[c] : Variant();
    // Empty and null both set the null bit in a typed column, so Decode returns Null for either.
    if (v.IsBlank() && columns_[c] != ColumnKind::kVariant) {
      out[mapAt + c / 8] = static_cast<char>(out[mapAt + c / 8] | (1 << (c % 8)));
      continue;
    }
    if (v.IsNull()) {  // a variant column keeps null and empty apart in its payload
      out[mapAt + c / 8] = static_cast<char>(out[mapAt + c / 8] | (1 << (c % 8)));
      continue;
    }
    switch (columns_[c]) {
      case ColumnKind::kText:
      case ColumnKind::kBytes: {
        // Non-string values are converted through AsString; the length prefix counts bytes.
        std::string s = v.Type() == VarType::kString ? v.RawString() : v.AsString();
        PutVarint(out, s.size());
        out.append(s);
        break;
      }
      case ColumnKind::kWide: {
        std::u16string w = v.Type() == VarType::kWideString ? v.RawWideString() : v.AsWideString();
        PutVarint(out, w.size());
        for (char16_t ch : w) {
          out.push_back(static_cast<char>(ch & 0xFF));
          out.push_back(static_cast<char>(ch >> 8));
        }
        break;
      }
      case ColumnKind::kInteger: PutVarint(out, ZigZag(v.AsInt64())); break;
      case ColumnKind::kBoolean: out.push_back(v.AsBoolean() ? 1 : 0); break;
      case ColumnKind::kFloat:
      // Date columns read AsDate and all other values read AsFloat, and both go through
      // PutNumber's tag form.
      case ColumnKind::kDate: PutNumber(out, v.Type() == VarType::kDate ? v.AsDate() : v.AsFloat()); break;
      case ColumnKind::kVariant: PutVariant(out, v); break;
    }
  }
}

// Must advance exactly as far as ReadValue reads for the same kind, or DecodeColumn lands on the
// wrong bytes.
const uint8_t* RowCodec::Skip(const uint8_t* p, ColumnKind kind) const {
  switch (kind) {
    case ColumnKind::kText:
    case ColumnKind::kBytes: {
      size_t len = GetVarint(p);
      return p + len;
    }
    case ColumnKind::kWide: {
      size_t len = GetVarint(p);
      return p + 2 * len;
    }
    case ColumnKind::kInteger: SkipVarint(p); return p;
    case ColumnKind::kBoolean: return p + 1;
    case ColumnKind::kFloat:
    case ColumnKind::kDate: SkipNumber(p); return p;
    case ColumnKind::kVariant: SkipVariant(p); return p;
  }
  return p;
}

namespace {

Variant ReadValue(const uint8_t*& p, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kText:
    case ColumnKind::kBytes: {
      size_t len = GetVarint(p);
      std::string s(reinterpret_cast<const char*>(p), len);
      p += len;
      return Variant(std::move(s));
    }
    case ColumnKind::kWide: {
      size_t len = GetVarint(p);
      std::u16string w(len, u'\0');
      for (size_t i = 0; i < len; ++i) w[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      p += 2 * len;
      return Variant(std::move(w));
    }
    case ColumnKind::kInteger: return Variant(UnZigZag(GetVarint(p)));
    case ColumnKind::kBoolean: return Variant(*p++ != 0);
    case ColumnKind::kFloat: return Variant(GetNumber(p));
    case ColumnKind::kDate: return Variant::Date(GetNumber(p));
    case ColumnKind::kVariant: return GetVariant(p);
  }
  return Variant();
}

}  // namespace

// row points past the length prefix, which is what RowStore::Get returns. The values are read in
// column order, and null columns consume no payload bytes.
void RowCodec::Decode(const uint8_t* row, std::vector<Variant>& values) const {
  size_t n = columns_.size();
  values.resize(n);
  const uint8_t* map = row;
  const uint8_t* p = row + (n + 7) / 8;
  for (size_t c = 0; c < n; ++c) {
    if ((map[c / 8] >> (c % 8)) & 1) {
      values[c] = Variant::Null();
    } else {
      values[c] = ReadValue(p, columns_[c]);
    }
  }
}

// Tests the column's bit, least significant bit first, within the bitmap at the start of row.
bool RowCodec::IsNull(const uint8_t* row, int column) const { return (row[column / 8] >> (column % 8)) & 1; }

Variant RowCodec::DecodeColumn(const uint8_t* row, int column) const {
  size_t n = columns_.size();
  if (IsNull(row, column)) return Variant::Null();
  const uint8_t* p = row + (n + 7) / 8;
  // Values are variable-length, so reaching a column means walking over every earlier non-null
  // value; the cost grows with the column index.
  for (int c = 0; c < column; ++c) {
    if (!IsNull(row, c)) p = Skip(p, columns_[c]);
  }
  return ReadValue(p, columns_[column]);
}

// The first byte orders blanks: 0 for empty or null, 1 for a value, so nulls sort first when
// ascending.
void RowCodec::AppendSortKey(std::string& out, const Variant& value, ColumnKind kind, bool descending,
                             bool caseInsensitive) {
  size_t start = out.size();
  if (value.IsBlank()) {
    out.push_back('\0');
  } else {
    out.push_back('\1');
    switch (kind) {
      case ColumnKind::kInteger:
        // Flipping the sign bit makes the unsigned order match signed order: -1 maps to 0x7FFF…
        // and 0 maps to 0x8000….
        AppendBigEndian(out, static_cast<uint64_t>(value.AsInt64()) ^ 0x8000000000000000ull);
        break;
      case ColumnKind::kBoolean: out.push_back(value.AsBoolean() ? '\1' : '\0'); break;
      case ColumnKind::kFloat: AppendOrderedDouble(out, value.AsFloat()); break;
      case ColumnKind::kDate: AppendOrderedDouble(out, value.AsDate()); break;
      case ColumnKind::kWide: {
        std::string bytes;
        for (char16_t c : value.AsWideString()) {
          // ASCII letters are folded per code unit and the units are written big-endian, so byte
          // order follows unit order. AppendOrderedBytes is then told not to fold, so a low byte
          // such as 0x61 from another unit stays as it is.
          char16_t k = caseInsensitive && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
          bytes.push_back(static_cast<char>(k >> 8));
          bytes.push_back(static_cast<char>(k & 0xFF));
        }
        AppendOrderedBytes(out, bytes, false);
        break;
      }
      case ColumnKind::kVariant:
        // A class byte sorts numbers, dates and booleans (1) before texts (2), and those before
        // everything else (3); within a class, ordering is by value.
        if (value.IsNumeric() || value.Type() == VarType::kDate || value.Type() == VarType::kBoolean) {
          out.push_back('\1');
          AppendOrderedDouble(out, value.AsFloat());
        } else if (value.IsText()) {
          out.push_back('\2');
          AppendOrderedBytes(out, value.AsString(), caseInsensitive);
        } else {
          out.push_back('\3');
        }
        break;
      case ColumnKind::kText:
      case ColumnKind::kBytes:
        AppendOrderedBytes(out, value.Type() == VarType::kString ? value.RawString() : value.AsString(),
                           caseInsensitive);
        break;
    }
  }
  // Inverting the whole segment, null marker and terminator included, reverses the order while
  // keeping it prefix-free. Nulls then come last.
  if (descending) {
    for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<char>(~out[i]);
  }
}

// ---- RowStore -----------------------------------------------------------------

namespace {

size_t VarintSize(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

}  // namespace

// The stored size is the length of the prefix plus the length it records; after an in-place shrink
// this is the new, smaller size.
size_t RowStore::StoredSize(const uint8_t* row) {
  const uint8_t* p = row;
  uint64_t len = GetVarint(p);
  return static_cast<size_t>(p - row) + len;
}

// A new chunk starts when the row does not fit in the last one. A row larger than kChunkSize gets
// a chunk of exactly its own size, so a 300 KB row gets a 300 KB chunk.
uint8_t* RowStore::Allocate(size_t size) {
  if (chunks_.empty() || chunkUsed_ + size > chunkSizes_.back()) {
    size_t chunkSize = size > kChunkSize ? size : kChunkSize;
    chunks_.push_back(std::make_unique<uint8_t[]>(chunkSize));
    chunkSizes_.push_back(chunkSize);
    // The unused tail of the previous chunk is lost for good: count it so
    // compaction sees it.
    chunkUsed_ = 0;
  }
  uint8_t* p = chunks_.back().get() + chunkUsed_;
  chunkUsed_ += size;
  return p;
}

namespace {

// The caller must already have allocated VarintSize(encoded.size()) + encoded.size() bytes at p.
void WriteRow(uint8_t* p, std::string_view encoded) {
  std::string prefix;
  PutVarint(prefix, encoded.size());
  std::memcpy(p, prefix.data(), prefix.size());
  std::memcpy(p + prefix.size(), encoded.data(), encoded.size());
}

}  // namespace

// liveBytes_ counts the length prefix as well as the payload. Add never compacts.
uint32_t RowStore::Add(std::string_view encoded) {
  size_t size = VarintSize(encoded.size()) + encoded.size();
  uint8_t* p = Allocate(size);
  WriteRow(p, encoded);
  liveBytes_ += size;
  uint32_t id;
  // The most recently freed id is reused first.
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
    rows_[id] = p;
  } else {
    // Ids stay below kNone, so that value can never name a row.
    if (rows_.size() >= kNone) throw EDatabaseError("Too many rows in one dataset");
    id = static_cast<uint32_t>(rows_.size());
    rows_.push_back(p);
  }
  return id;
}

// The pointer from an earlier Get may dangle after this call, whether the row moves or
// MaybeCompact runs.
void RowStore::Replace(uint32_t id, std::string_view encoded) {
  size_t old = StoredSize(rows_[id]);
  size_t size = VarintSize(encoded.size()) + encoded.size();
  // For example, shrinking a 40-byte run to 30 bytes rewrites the prefix in place. The 10 trailing
  // bytes count as garbage, and compaction leaves them behind because StoredSize then reports 30.
  if (size <= old) {
    // Fits in place; the tail becomes garbage.
    WriteRow(rows_[id], encoded);
    garbageBytes_ += old - size;
    liveBytes_ -= old - size;
  } else {
    uint8_t* p = Allocate(size);
    WriteRow(p, encoded);
    rows_[id] = p;
    garbageBytes_ += old;
    liveBytes_ += size - old;
  }
  // Only Replace and Free trigger compaction.
  MaybeCompact();
}

void RowStore::Free(uint32_t id) {
  size_t old = StoredSize(rows_[id]);
  garbageBytes_ += old;
  liveBytes_ -= old;
  rows_[id] = nullptr;
  freeIds_.push_back(id);
  // When every id is free, all chunks are released and ids restart at 0.
  if (freeIds_.size() == rows_.size()) {
    Clear();
    return;
  }
  MaybeCompact();
}

// Skips the length prefix, so the result is exactly what RowCodec::Decode expects.
const uint8_t* RowStore::Get(uint32_t id) const {
  const uint8_t* p = rows_[id];
  SkipVarint(p);
  return p;
}

void RowStore::Clear() {
  chunks_.clear();
  chunkSizes_.clear();
  chunkUsed_ = 0;
  rows_.clear();
  freeIds_.clear();
  liveBytes_ = 0;
  garbageBytes_ = 0;
}

// Counts vector capacities and full chunk sizes, not only the bytes in use.
size_t RowStore::MemoryUsage() const {
  size_t total = rows_.capacity() * sizeof(uint8_t*) + freeIds_.capacity() * sizeof(uint32_t);
  for (size_t s : chunkSizes_) total += s;
  return total;
}

void RowStore::MaybeCompact() {
  // Compacts only when garbage is at least 1 MiB and at least the live bytes; for example, 1.2 MB
  // of garbage against 800 KB live qualifies.
  if (garbageBytes_ < 1024 * 1024 || garbageBytes_ < liveBytes_) return;
  // The old chunks stay alive in this local until the function returns, so the row pointers being
  // copied from remain valid.
  std::vector<std::unique_ptr<uint8_t[]>> oldChunks = std::move(chunks_);
  chunks_.clear();
  chunkSizes_.clear();
  chunkUsed_ = 0;
  for (uint8_t*& row : rows_) {
    if (row == nullptr) continue;
    // Rows are repacked in id order. Free ids keep nullptr, and liveBytes_ is unchanged by the
    // copy.
    size_t size = StoredSize(row);
    uint8_t* p = Allocate(size);
    std::memcpy(p, row, size);
    row = p;
  }
  garbageBytes_ = 0;
}

}  // namespace pellor
