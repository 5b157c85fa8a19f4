/*
 * Encodes and decodes the dispatch protocol's frames and single values. EncodeFrame writes a
 * length placeholder, the magic, version, kind, flags and the two ids, then a body that depends on
 * the kind, through Encoder, and fills in the length last. DecodeFrame checks the length prefix
 * against the limits and the bytes given, then walks the same layout with Decoder, whose reads are
 * checked against the remaining bytes, the text and element limits and the array depth. Objects
 * travel as handles through a WireObjectTable. Errors travel as frames naming their base platform
 * class, which RaiseErrorFrame raises again as an ERemote of that class. FrameReader cuts a byte
 * stream into frames, vetting each length prefix as soon as its four bytes arrive and refusing the
 * whole stream after the first bad one.
 */
#include "platform/dispatch/wire.h"

#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>

namespace pellor {

namespace {

// The four bytes that follow the length prefix of every frame; DecodeFrame refuses a frame whose
// bytes differ, at offset kFramePrefixBytes.
constexpr char kMagic[4] = {'P', 'L', 'W', 'F'};

// Value tags. They are the wire's own numbers, not VarType's, so that the
// in-memory enum may change without changing the format.
enum Tag : uint8_t {
  // Each encoded value begins with one of these bytes. Decoder::Value refuses any other byte as an
  // unknown tag.
  kTagEmpty = 0,
  kTagNull = 1,
  kTagInteger = 2,
  kTagFloat = 3,
  kTagBoolean = 4,
  kTagString = 5,
  kTagWideString = 6,
  kTagDate = 7,
  kTagObject = 8,
  kTagArray = 9,
};

std::string Num(uint64_t value) { return std::to_string(value); }

// Writes the `bytes` low bytes of `value` at `to`, least significant first.
void StoreLittle(char* to, uint64_t value, int bytes) {
  // For example, value 0x0102 with bytes 2 stores 0x02 and then 0x01.
  for (int i = 0; i < bytes; ++i) to[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// ---------------------------------------------------------------------------
// Encoding

class Encoder {
 public:
  // Appends to *out. Fail reports the size of *out so far as the offset. Without an object table,
  // any dispatch value fails. `limits` is held by reference and must outlive the encoder.
  Encoder(std::string* out, WireObjectTable* objects, const WireLimits& limits)
      : out_(out), objects_(objects), limits_(limits) {}

  void U8(uint8_t value) { out_->push_back(static_cast<char>(value)); }
  void U16(uint16_t value) { Little(value, 2); }
  void U32(uint32_t value) { Little(value, 4); }
  void U64(uint64_t value) { Little(value, 8); }
  // Copies the bit pattern of the double, so floats and dates travel bit for bit and Decoder::F64
  // rebuilds the same value.
  static uint64_t BitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  // A tag and eight bytes in one append.
  void Tagged64(uint8_t tag, uint64_t value) {
    // One tag byte and eight little-endian bytes: nine bytes in all.
    char buffer[9];
    buffer[0] = static_cast<char>(tag);
    StoreLittle(buffer + 1, value, 8);
    out_->append(buffer, sizeof buffer);
  }

  void Text(std::string_view text, const char* what) {
    // The check comes before any append, so a refused text adds nothing to *out. Text writes no
    // tag: a four-byte length and then the bytes.
    CheckText(text.size(), what);
    U32(static_cast<uint32_t>(text.size()));
    out_->append(text.data(), text.size());
  }

  // A tagged text: the tag, the length and the bytes in two appends, since
  // a packet is mostly short texts.
  void TaggedText(uint8_t tag, std::string_view text, const char* what) {
    // CheckText always raises inside this branch, so the appends below run only for texts within
    // both limits.
    if (text.size() > limits_.maxTextBytes || text.size() > std::numeric_limits<uint32_t>::max()) {
      U8(tag);  // the refusal's offset counts the tag, as Text's does
      CheckText(text.size(), what);
    }
    char head[5];
    head[0] = static_cast<char>(tag);
    StoreLittle(head + 1, text.size(), 4);
    out_->append(head, sizeof head);
    out_->append(text.data(), text.size());
  }

  // Counts values against the frame's element budget.
  void Count(size_t count, const char* what) {
    // Subtracting from the limit instead of adding to elements_ cannot overflow, and std::min
    // keeps the subtraction from wrapping. For example, with a limit of 100 and 90 values counted,
    // 11 more fail because 11 > 10.
    if (count > limits_.maxElements - std::min(elements_, limits_.maxElements)) {
      Fail(std::string(what) + " would bring the frame to " + Num(elements_ + count) +
           " values, more than the limit of " + Num(limits_.maxElements));
    }
    elements_ += count;
  }

  // `depth` is the number of arrays around the value. Only Array checks it, and only Array raises
  // it.
  void Value(const Variant& value, int depth) {
    switch (value.Type()) {
      case VarType::kEmpty:
        U8(kTagEmpty);
        return;
      case VarType::kNull:
        U8(kTagNull);
        return;
      case VarType::kInteger:
        // Sent as the 64-bit two's-complement pattern. The decoder casts it back to int64_t.
        Tagged64(kTagInteger, static_cast<uint64_t>(value.AsInt64()));
        return;
      case VarType::kFloat:
        Tagged64(kTagFloat, BitsOf(value.AsFloat()));
        return;
      case VarType::kBoolean:
        U8(kTagBoolean);
        U8(value.AsBoolean() ? 1 : 0);
        return;
      case VarType::kString:
        TaggedText(kTagString, value.RawString(), "narrow text");
        return;
      case VarType::kWideString: {
        const std::u16string& wide = value.RawWideString();
        // Checked as bytes, two per unit, while the length field counts units. For example, three
        // units write a length of 3 followed by six bytes.
        CheckText(wide.size() * 2, "wide text");
        U8(kTagWideString);
        U32(static_cast<uint32_t>(wide.size()));
        for (char16_t unit : wide) U16(static_cast<uint16_t>(unit));
        return;
      }
      case VarType::kDate:
        Tagged64(kTagDate, BitsOf(value.AsDate()));
        return;
      case VarType::kDispatch: {
        if (!value.IsDispatch()) {  // a Variant never holds a null object, but be safe
          U8(kTagEmpty);
          return;
        }
        // Layout: the tag, an eight-byte handle from the table, then the object's class name as a
        // text. DecodeFrame reads them back in this order.
        if (objects_ == nullptr) {
          Fail("a dispatch object cannot travel without an object table");
        }
        DispatchPtr object = value.AsDispatch();
        const uint64_t handle = objects_->HandleOf(object);
        U8(kTagObject);
        U64(handle);
        Text(object->DispatchClassName(), "class name of a dispatch object");
        return;
      }
      case VarType::kArray:
        Array(value, depth);
        return;
    }
    // Reached only for a VarType that none of the cases above handles.
    Fail("a value of unknown type " + Num(static_cast<unsigned>(value.Type())));
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw EWireError("Cannot encode: " + what, out_->size());
  }

 private:
  void Little(uint64_t value, int bytes) {
    char buffer[8];
    StoreLittle(buffer, value, bytes);
    out_->append(buffer, static_cast<size_t>(bytes));
  }

  // The length must also fit the four-byte length field.
  void CheckText(size_t bytes, const char* what) const {
    if (bytes > limits_.maxTextBytes || bytes > std::numeric_limits<uint32_t>::max()) {
      Fail(std::string(what) + " of " + Num(bytes) + " bytes is longer than the limit of " +
           Num(limits_.maxTextBytes));
    }
  }

  void Array(const Variant& value, int depth) {
    // Top-level values are at depth 0, so a limit of N allows N nested arrays. For example, with
    // maxDepth 1 an argument may be an array, but an array inside it fails.
    if (depth >= limits_.maxDepth) {
      Fail("arrays nested deeper than the limit of " + Num(static_cast<uint64_t>(limits_.maxDepth)));
    }
    const int dims = value.Dims();
    // The count comes from the high bound plus one. A one-dimensional array counts as one column,
    // so Count charges rows times columns before anything is written.
    const size_t rows = static_cast<size_t>(value.HighBound(1) + 1);
    const size_t cols = dims == 2 ? static_cast<size_t>(value.HighBound(2) + 1) : 1;
    Count(rows * cols, "an array");
    U8(kTagArray);
    // Layout: the tag, the dimension count, the rows, then the columns only for two dimensions,
    // then the elements.
    U8(static_cast<uint8_t>(dims));
    U32(static_cast<uint32_t>(rows));
    if (dims == 2) U32(static_cast<uint32_t>(cols));
    if (dims == 1) {
      const std::span<const Variant> items = value.ElementView();
      for (size_t i = 0; i < items.size();) {
        // Most of a packet's row is null: a run of them goes in one append.
        size_t nulls = 0;
        while (i + nulls < items.size() && items[i + nulls].IsNull()) ++nulls;
        // Each null is still one tag byte, so the bytes match what Value would write one at a
        // time; only the number of appends drops.
        if (nulls > 0) {
          out_->append(nulls, static_cast<char>(kTagNull));
          i += nulls;
          continue;
        }
        Value(items[i++], depth + 1);
      }
    } else {
      // Two-dimensional elements go row by row. The decoder's loop fills them back in the same
      // order.
      for (size_t i = 0; i < rows; ++i) {
        for (size_t j = 0; j < cols; ++j) {
          Value(value.At(static_cast<int>(i), static_cast<int>(j)), depth + 1);
        }
      }
    }
  }

  std::string* out_;
  WireObjectTable* objects_;
  const WireLimits& limits_;
  // Values charged by Count across the whole frame: argument lists and array elements. Scalar
  // values are not charged on their own.
  size_t elements_ = 0;
};

// ---------------------------------------------------------------------------
// Decoding

// What a null tag decodes to, copied rather than made for each.
const Variant kNullValue = Variant::Null();

// Reads data_ from pos_ forward. Every failure raises EWireError with base_ plus the position, so
// offsets count from wherever the caller's messages count.
class Decoder {
 public:
  // data: the bytes to read; base: the offset of data[0] in whatever the
  // error messages count from.
  Decoder(std::string_view data, size_t base, WireObjectTable* objects, const WireLimits& limits)
      : data_(data), base_(base), objects_(objects), limits_(limits) {}

  size_t Remaining() const { return data_.size() - pos_; }
  size_t Offset() const { return base_ + pos_; }

  // Every read goes through Need, which raises instead of reading past the end.
  uint8_t U8(const char* what) {
    Need(1, what);
    return static_cast<uint8_t>(data_[pos_++]);
  }
  uint16_t U16(const char* what) { return static_cast<uint16_t>(Little(2, what)); }
  uint32_t U32(const char* what) { return static_cast<uint32_t>(Little(4, what)); }
  uint64_t U64(const char* what) { return Little(8, what); }
  double F64(const char* what) {
    const uint64_t bits = U64(what);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  std::string Text(const char* what) {
    const size_t at = Offset();
    // CheckLength checks both the text limit and the remaining bytes, so the substr below never
    // comes up short.
    const uint32_t length = U32(what);
    CheckLength(length, what, at);
    std::string text(data_.substr(pos_, length));
    pos_ += length;
    return text;
  }

  // A count of values about to be read, each at least one byte long.
  void Count(uint64_t count, const char* what, size_t at) {
    // Every value takes at least one byte, so a count larger than the remaining bytes is refused
    // here before any reserve sized by it. For example, 1000 values with 200 bytes left fail.
    if (count > limits_.maxElements - std::min(elements_, limits_.maxElements)) {
      Fail(std::string(what) + " of " + Num(count) + " values brings the frame past the limit of " +
               Num(limits_.maxElements) + " values",
           at);
    }
    if (count > Remaining()) {
      Fail(std::string(what) + " of " + Num(count) + " values cannot fit in the " +
               Num(Remaining()) + " bytes that remain",
           at);
    }
    elements_ += static_cast<size_t>(count);
  }

  Variant Value(int depth) {
    // The offset of the tag, used in errors about the value as a whole.
    const size_t at = Offset();
    const uint8_t tag = U8("value tag");
    switch (tag) {
      case kTagEmpty:
        return Variant();
      case kTagNull:
        return Variant::Null();
      case kTagInteger:
        return Variant(static_cast<int64_t>(U64("integer")));
      case kTagFloat:
        return Variant(F64("float"));
      case kTagBoolean: {
        const size_t byteAt = Offset();
        const uint8_t flag = U8("boolean");
        // Only 0 and 1 are accepted; any other byte ends decoding.
        if (flag > 1) Fail("boolean byte " + Num(flag) + " is neither 0 nor 1", byteAt);
        return Variant(flag == 1);
      }
      case kTagString:
        return Variant(NarrowText());
      case kTagWideString: {
        const size_t lengthAt = Offset();
        const uint32_t units = U32("wide text length");
        // The product is taken in 64 bits, so 2^31 units become 2^32 bytes and are refused by the
        // limit instead of wrapping. After this check, the loop reads pairs without Need.
        CheckLength(uint64_t{units} * 2, "wide text", lengthAt);
        std::u16string wide(units, u'\0');
        for (uint32_t i = 0; i < units; ++i) {
          wide[i] = static_cast<char16_t>(static_cast<uint8_t>(data_[pos_]) |
                                          (static_cast<uint8_t>(data_[pos_ + 1]) << 8));
          pos_ += 2;
        }
        return Variant(std::move(wide));
      }
      case kTagDate:
        return Variant::Date(F64("date"));
      case kTagObject: {
        const uint64_t handle = U64("object handle");
        std::string className = Text("class name of a dispatch object");
        // The handle and class name are read first, so a missing table or an unknown handle is
        // reported at the tag's offset.
        if (objects_ == nullptr) Fail("a dispatch object arrived without an object table", at);
        DispatchPtr object = objects_->ObjectOf(handle, className);
        if (object == nullptr) Fail("unknown object handle " + Num(handle), at);
        return Variant(std::move(object));
      }
      case kTagArray:
        return Array(depth, at);
      default:
        // Fail never returns, so the switch needs no return after it.
        Fail("unknown value tag " + Num(tag), at);
    }
  }

  // Everything must have been read.
  void End(const char* what) {
    // Any unread byte after the last field is an error, so a frame must carry exactly what its
    // kind defines.
    if (Remaining() != 0) {
      Fail(Num(Remaining()) + " bytes left over after the " + std::string(what), Offset());
    }
  }

  [[noreturn]] void Fail(const std::string& what, size_t at) const { throw EWireError(what, at); }

 private:
  void Need(size_t bytes, const char* what) {
    if (bytes > Remaining()) [[unlikely]] FailNeed(bytes, what);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void FailNeed(size_t bytes, const char* what) const {
    Fail(std::string(what) + " needs " + Num(bytes) + " bytes but " + Num(Remaining()) + " remain", Offset());
  }

  // Assembles least significant byte first. For example, bytes 0x34 then 0x12 give 0x1234.
  uint64_t Little(int bytes, const char* what) {
    Need(static_cast<size_t>(bytes), what);
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value |= static_cast<uint64_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
    }
    pos_ += static_cast<size_t>(bytes);
    return value;
  }

  void CheckLength(uint64_t bytes, const char* what, size_t at) const {
    // Both bounds are checked because a length within the limit can still run past the end of the
    // frame.
    if (bytes <= limits_.maxTextBytes && bytes <= Remaining()) [[likely]] return;
    FailLength(bytes, what, at);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void FailLength(uint64_t bytes, const char* what, size_t at) const {
    // When both bounds fail, the limit is the one reported.
    if (bytes > limits_.maxTextBytes) {
      Fail(std::string(what) + " of " + Num(bytes) + " bytes is longer than the limit of " +
               Num(limits_.maxTextBytes),
           at);
    }
    Fail(std::string(what) + " of " + Num(bytes) + " bytes runs past the end: " + Num(Remaining()) +
             " bytes remain",
         at);
  }

  // The length and bytes of a narrow text whose tag was read.
  std::string NarrowText() {
    // Called after the tag has been consumed, by Value and by Array's direct path.
    const size_t lengthAt = Offset();
    const uint32_t length = U32("narrow text");
    CheckLength(length, "narrow text", lengthAt);
    std::string text(data_.data() + pos_, length);
    pos_ += length;
    return text;
  }

  Variant Array(int depth, size_t at) {
    if (depth >= limits_.maxDepth) {
      Fail("arrays nested deeper than the limit of " + Num(static_cast<uint64_t>(limits_.maxDepth)),
           at);
    }
    const size_t dimsAt = Offset();
    // Only 1 and 2 are valid, matching what Encoder::Array writes.
    const uint8_t dims = U8("array dimension count");
    if (dims != 1 && dims != 2) {
      Fail("array of " + Num(dims) + " dimensions (only 1 or 2 exist)", dimsAt);
    }
    const size_t rowsAt = Offset();
    const uint64_t rows = U32("array length");
    const uint64_t cols = dims == 2 ? U32("array width") : 1;
    // Each length must also fit the int high bound of a Variant array, which
    // the element limit does not imply when the other dimension is 0.
    const uint64_t intLimit = static_cast<uint64_t>(std::numeric_limits<int>::max());
    // With each dimension at most the int maximum, their product stays below 2^62, so the 64-bit
    // multiplication passed to Count cannot overflow.
    if (rows > intLimit || cols > intLimit || rows > limits_.maxElements ||
        cols > limits_.maxElements) {
      Fail("array dimension of " + Num(rows > cols ? rows : cols) +
               " is larger than the limit of " + Num(std::min<uint64_t>(intLimit, limits_.maxElements)),
           rowsAt);
    }
    // For example, rows 0 and cols 2^31-1 give a count of 0 and pass here, which is why each
    // dimension was checked on its own above.
    Count(rows * cols, "array", rowsAt);

    if (dims == 1) {
      // Gathered first and handed over whole: a packet holds thousands of
      // values, and each indexed store would check and unshare the array.
      std::vector<Variant> items;
      items.reserve(static_cast<size_t>(rows));
      for (uint64_t i = 0; i < rows; ++i) {
        // A packet's texts and numbers are made in their place; Value reads
        // the same tags for a value outside an array.
        switch (Remaining() > 0 ? static_cast<uint8_t>(data_[pos_]) : static_cast<uint8_t>(kTagArray)) {
          case kTagString:
            // Consumes the tag, then reads the body the same way Value does.
            ++pos_;
            items.emplace_back(NarrowText());
            break;
          case kTagFloat:
            ++pos_;
            items.emplace_back(F64("float"));
            break;
          case kTagInteger:
            ++pos_;
            items.emplace_back(static_cast<int64_t>(U64("integer")));
            break;
          case kTagNull: {
            // Most of a packet's row is null: a run of them is taken at once.
            size_t nulls = 1;
            // The run stops at the array's end, at the data's end, or at a byte that is not a null
            // tag.
            while (i + nulls < rows && pos_ + nulls < data_.size() &&
                   static_cast<uint8_t>(data_[pos_ + nulls]) == kTagNull) {
              ++nulls;
            }
            items.resize(items.size() + nulls, kNullValue);
            pos_ += nulls;
            // The loop's own ++i adds the last one. For example, with i at 3 and 4 nulls, items 3
            // to 6 are filled, i becomes 6, and the loop moves on to 7.
            i += nulls - 1;
            break;
          }
          default:
            // Every other tag, nested arrays included, goes through Value at one level deeper.
            items.push_back(Value(depth + 1));
        }
      }
      return Variant::ArrayOf(std::move(items));
    }
    // Variant::Array2 takes high bounds, so 3 rows and 2 columns become Array2(2, 1).
    Variant array = Variant::Array2(static_cast<int>(rows) - 1, static_cast<int>(cols) - 1);
    for (uint64_t i = 0; i < rows; ++i) {
      for (uint64_t j = 0; j < cols; ++j) {
        array.At(static_cast<int>(i), static_cast<int>(j)) = Value(depth + 1);
      }
    }
    return array;
  }

  // A view that is not owned: the caller's bytes must outlive the decoder.
  std::string_view data_;
  size_t base_;
  size_t pos_ = 0;
  WireObjectTable* objects_;
  const WireLimits& limits_;
  size_t elements_ = 0;
};

// Accepts every number from kCall through kRelease. DecodeFrame's switch has no default because of
// this check.
bool KnownKind(uint8_t kind) {
  return kind >= static_cast<uint8_t>(FrameKind::kCall) &&
         kind <= static_cast<uint8_t>(FrameKind::kRelease);
}

// ---------------------------------------------------------------------------
// Errors across the wire

// An error raised on the receiving side for one raised by the peer: the
// platform class the catcher expects, the peer's class name for logs.
template <class Base>
class ERemote : public Base {
 public:
  // Builds Base from the remaining arguments and keeps the peer's class name for ClassName, so a
  // catch by the platform base class still matches.
  template <class... Args>
  ERemote(std::string className, Args&&... args)
      : Base(std::forward<Args>(args)...), className_(std::move(className)) {}
  const char* ClassName() const override { return className_.c_str(); }

 private:
  std::string className_;
};

// The platform error class an error is one of, most specific first.
const char* BaseClassOf(const std::exception& error) {
  // The first match wins. An error of none of these classes, such as a standard library exception,
  // is reported as Exception.
  if (dynamic_cast<const EWireError*>(&error)) return "EWireError";
  if (dynamic_cast<const EAbort*>(&error)) return "EAbort";
  if (dynamic_cast<const EConvertError*>(&error)) return "EConvertError";
  if (dynamic_cast<const EVariantError*>(&error)) return "EVariantError";
  if (dynamic_cast<const EDispatchError*>(&error)) return "EDispatchError";
  if (dynamic_cast<const EDatabaseError*>(&error)) return "EDatabaseError";
  if (dynamic_cast<const EConnectionError*>(&error)) return "EConnectionError";
  if (dynamic_cast<const ELanguageError*>(&error)) return "ELanguageError";
  if (dynamic_cast<const EOSError*>(&error)) return "EOSError";
  if (dynamic_cast<const EInOutError*>(&error)) return "EInOutError";
  return "Exception";
}

}  // namespace

// The message gains the "Wire: " prefix and the offset. Detail keeps the bare text, so
// FrameReader::Next can wrap it again with a stream offset.
EWireError::EWireError(const std::string& what, size_t offset)
    : Exception("Wire: " + what + " at offset " + Num(offset)), detail_(what), offset_(offset) {}

// The message is kept as given, with offset 0.
EWireError::EWireError(const std::string& message)
    : Exception(message), detail_(message), offset_(0) {}

// Used in error texts. Values outside the enum give "unknown".
const char* FrameKindName(FrameKind kind) {
  switch (kind) {
    case FrameKind::kCall: return "call";
    case FrameKind::kAnswer: return "answer";
    case FrameKind::kError: return "error";
    case FrameKind::kPropertyGet: return "property get";
    case FrameKind::kPropertyPut: return "property put";
    case FrameKind::kRelease: return "release";
  }
  return "unknown";
}

namespace {

// A frame with only the header fields set. The builders below add the body fields that their
// kind's encoding uses.
Frame HeaderOnly(FrameKind kind, uint64_t requestId, uint64_t objectId) {
  Frame frame;
  frame.kind = kind;
  frame.requestId = requestId;
  frame.objectId = objectId;
  return frame;
}

}  // namespace

Frame CallFrame(uint64_t requestId, uint64_t objectId, std::string member, VarArgs args) {
  Frame frame = HeaderOnly(FrameKind::kCall, requestId, objectId);
  frame.member = std::move(member);
  frame.args = std::move(args);
  return frame;
}

Frame AnswerFrame(uint64_t requestId, uint64_t objectId, Variant result, VarArgs args) {
  Frame frame = HeaderOnly(FrameKind::kAnswer, requestId, objectId);
  frame.value = std::move(result);
  frame.args = std::move(args);
  return frame;
}

Frame PropertyGetFrame(uint64_t requestId, uint64_t objectId, std::string member) {
  Frame frame = HeaderOnly(FrameKind::kPropertyGet, requestId, objectId);
  frame.member = std::move(member);
  return frame;
}

Frame PropertyPutFrame(uint64_t requestId, uint64_t objectId, std::string member, Variant value) {
  Frame frame = HeaderOnly(FrameKind::kPropertyPut, requestId, objectId);
  frame.member = std::move(member);
  frame.value = std::move(value);
  return frame;
}

Frame ReleaseFrame(uint64_t requestId, uint64_t objectId) {
  return HeaderOnly(FrameKind::kRelease, requestId, objectId);
}

// A platform error sends its own ClassName, and any other error sends its base class name twice.
// Only EOSError and EInOutError set errorCode.
Frame ErrorFrame(uint64_t requestId, uint64_t objectId, const std::exception& error) {
  Frame frame = HeaderOnly(FrameKind::kError, requestId, objectId);
  frame.errorBaseClass = BaseClassOf(error);
  if (const auto* platformError = dynamic_cast<const Exception*>(&error)) {
    frame.errorClass = platformError->ClassName();
  } else {
    frame.errorClass = frame.errorBaseClass;
  }
  frame.errorMessage = error.what();
  if (const auto* osError = dynamic_cast<const EOSError*>(&error)) {
    frame.errorCode = osError->Code();
  } else if (const auto* ioError = dynamic_cast<const EInOutError*>(&error)) {
    frame.errorCode = ioError->Code();
  }
  return frame;
}

// Always throws. The class is chosen by the base name, and the peer's class name rides along. For
// example, base "EDatabaseError" with class "EMyError" raises ERemote<EDatabaseError> whose
// ClassName is "EMyError". EAbort carries no message, and an unknown base raises
// ERemote<Exception>.
void RaiseErrorFrame(const Frame& frame) {
  if (frame.kind != FrameKind::kError) {
    throw EWireError(std::string("Wire: a frame of kind ") + FrameKindName(frame.kind) +
                     " carries no error to raise");
  }
  const std::string& base = frame.errorBaseClass;
  const std::string& name = frame.errorClass.empty() ? base : frame.errorClass;
  const std::string& message = frame.errorMessage;
  if (base == "EAbort") throw ERemote<EAbort>(name);
  if (base == "EWireError") throw ERemote<EWireError>(name, message);
  if (base == "EConvertError") throw ERemote<EConvertError>(name, message);
  if (base == "EVariantError") throw ERemote<EVariantError>(name, message);
  if (base == "EDispatchError") throw ERemote<EDispatchError>(name, message);
  if (base == "EDatabaseError") throw ERemote<EDatabaseError>(name, message);
  if (base == "EConnectionError") throw ERemote<EConnectionError>(name, message);
  if (base == "ELanguageError") throw ERemote<ELanguageError>(name, message);
  if (base == "EOSError") throw ERemote<EOSError>(name, message, frame.errorCode);
  if (base == "EInOutError") throw ERemote<EInOutError>(name, message, frame.errorCode);
  throw ERemote<Exception>(name.empty() ? std::string("Exception") : name, message);
}

std::string EncodeFrame(const Frame& frame, WireObjectTable* objects, const WireLimits& limits) {
  std::string out;
  out.reserve(1024);
  Encoder encoder(&out, objects, limits);
  // The length is unknown until the body is encoded, so four zero bytes hold its place and the
  // StoreLittle at the end fills them in.
  encoder.U32(0);  // the length, filled in below
  out.append(kMagic, sizeof kMagic);
  encoder.U16(kWireVersion);
  encoder.U8(static_cast<uint8_t>(frame.kind));
  // The flags byte is always 0. DecodeFrame refuses any other value.
  encoder.U8(0);
  encoder.U64(frame.requestId);
  encoder.U64(frame.objectId);

  auto arguments = [&] {
    // The count must fit its four-byte field before Count charges it against the element limit.
    if (frame.args.size() > std::numeric_limits<uint32_t>::max()) {
      encoder.Fail(Num(frame.args.size()) + " arguments");
    }
    encoder.Count(frame.args.size(), "the argument list");
    encoder.U32(static_cast<uint32_t>(frame.args.size()));
    for (const Variant& arg : frame.args) encoder.Value(arg, 0);
  };
  switch (frame.kind) {
    case FrameKind::kCall:
      encoder.Text(frame.member, "member name");
      arguments();
      break;
    case FrameKind::kAnswer:
      encoder.Value(frame.value, 0);
      arguments();
      break;
    case FrameKind::kError:
      encoder.Text(frame.errorClass, "error class name");
      encoder.Text(frame.errorBaseClass, "error base class name");
      encoder.Text(frame.errorMessage, "error message");
      // Sent as 32 bits. DecodeFrame casts it back to int32_t.
      encoder.U32(static_cast<uint32_t>(frame.errorCode));
      break;
    case FrameKind::kPropertyGet:
      encoder.Text(frame.member, "member name");
      break;
    case FrameKind::kPropertyPut:
      encoder.Text(frame.member, "member name");
      encoder.Value(frame.value, 0);
      break;
    case FrameKind::kRelease:
      break;
    default:
      encoder.Fail("frame kind " + Num(static_cast<unsigned>(frame.kind)));
  }

  // The length excludes its own four bytes. It is checked only after the whole body is encoded, so
  // an oversized frame is refused with offset 0.
  const size_t length = out.size() - kFramePrefixBytes;
  if (length > limits.maxFrameBytes || length > std::numeric_limits<uint32_t>::max()) {
    throw EWireError("Cannot encode: a frame of " + Num(length) +
                         " bytes is larger than the limit of " + Num(limits.maxFrameBytes),
                     0);
  }
  StoreLittle(out.data(), length, 4);
  return out;
}

// Expects exactly one frame: a prefix and `length` bytes, no fewer and no more.
Frame DecodeFrame(std::string_view bytes, WireObjectTable* objects, const WireLimits& limits) {
  Decoder prefix(bytes, 0, objects, limits);
  const uint32_t length = prefix.U32("frame length");
  if (length < kFrameHeaderBytes) {
    throw EWireError("frame length " + Num(length) + " is shorter than the " +
                         Num(kFrameHeaderBytes) + "-byte header",
                     0);
  }
  if (length > limits.maxFrameBytes) {
    throw EWireError("frame length " + Num(length) + " is larger than the limit of " +
                         Num(limits.maxFrameBytes),
                     0);
  }
  // The prefix read succeeded, so bytes holds at least kFramePrefixBytes and the subtraction
  // cannot wrap.
  if (bytes.size() - kFramePrefixBytes < length) {
    throw EWireError("frame is truncated: its length says " + Num(length) + " bytes but " +
                         Num(bytes.size() - kFramePrefixBytes) + " follow",
                     bytes.size());
  }
  if (bytes.size() - kFramePrefixBytes > length) {
    throw EWireError(Num(bytes.size() - kFramePrefixBytes - length) +
                         " bytes follow the end of the frame",
                     kFramePrefixBytes + length);
  }

  // The body decoder's base is kFramePrefixBytes, so its offsets count from the start of the
  // frame, prefix included.
  Decoder in(bytes.substr(kFramePrefixBytes), kFramePrefixBytes, objects, limits);
  for (size_t i = 0; i < sizeof kMagic; ++i) {
    if (static_cast<char>(in.U8("magic")) != kMagic[i]) {
      in.Fail("not a frame: wrong magic", kFramePrefixBytes);
    }
  }
  const size_t versionAt = in.Offset();
  const uint16_t version = in.U16("version");
  if (version != kWireVersion) {
    in.Fail("unsupported version " + Num(version) + " (this side speaks " + Num(kWireVersion) + ")",
            versionAt);
  }
  const size_t kindAt = in.Offset();
  const uint8_t kind = in.U8("kind");
  if (!KnownKind(kind)) in.Fail("unknown frame kind " + Num(kind), kindAt);
  const size_t flagsAt = in.Offset();
  const uint8_t flags = in.U8("flags");
  if (flags != 0) in.Fail("unknown flags " + Num(flags), flagsAt);

  Frame frame;
  frame.kind = static_cast<FrameKind>(kind);
  frame.requestId = in.U64("request id");
  frame.objectId = in.U64("object id");

  auto arguments = [&] {
    const size_t at = in.Offset();
    const uint32_t count = in.U32("argument count");
    in.Count(count, "argument list", at);
    frame.args.reserve(count);
    for (uint32_t i = 0; i < count; ++i) frame.args.push_back(in.Value(0));
  };
  switch (frame.kind) {
    case FrameKind::kCall:
      frame.member = in.Text("member name");
      arguments();
      break;
    case FrameKind::kAnswer:
      frame.value = in.Value(0);
      arguments();
      break;
    case FrameKind::kError:
      frame.errorClass = in.Text("error class name");
      frame.errorBaseClass = in.Text("error base class name");
      frame.errorMessage = in.Text("error message");
      frame.errorCode = static_cast<int32_t>(in.U32("error code"));
      break;
    case FrameKind::kPropertyGet:
      frame.member = in.Text("member name");
      break;
    case FrameKind::kPropertyPut:
      frame.member = in.Text("member name");
      frame.value = in.Value(0);
      break;
    case FrameKind::kRelease:
      break;
  }
  // Requires the whole body to have been read, whatever the kind.
  in.End(FrameKindName(frame.kind));
  return frame;
}

// A version byte and one value, with no frame header or length. This is the layout
// DeserializeVariant reads.
std::string SerializeVariant(const Variant& value, WireObjectTable* objects,
                             const WireLimits& limits) {
  std::string out;
  Encoder encoder(&out, objects, limits);
  encoder.U8(static_cast<uint8_t>(kWireVersion));
  encoder.Value(value, 0);
  return out;
}

// Refuses a version byte that differs from kWireVersion, or any byte left over after the value.
Variant DeserializeVariant(std::string_view bytes, WireObjectTable* objects,
                           const WireLimits& limits) {
  Decoder in(bytes, 0, objects, limits);
  const uint8_t version = in.U8("version");
  if (version != kWireVersion) {
    in.Fail("unsupported version " + Num(version) + " (this side speaks " + Num(kWireVersion) + ")",
            0);
  }
  Variant value = in.Value(0);
  in.End("value");
  return value;
}

// ---------------------------------------------------------------------------
// FrameReader

FrameReader::FrameReader(WireObjectTable* objects, WireLimits limits)
    : objects_(objects), limits_(limits) {}

// Once a prefix has been refused, the place where the next frame starts is unknown, so every later
// Feed or Next raises this.
void FrameReader::Broken() const {
  throw EWireError("the stream has no frame boundary since an earlier error: " + failure_,
                   static_cast<size_t>(consumed_ + checked_));
}

void FrameReader::Feed(std::string_view bytes) {
  if (!failure_.empty()) Broken();
  // Drop what was taken out once it is the larger part, so that a long-lived
  // connection neither grows nor copies much.
  if (start_ > 0 && start_ >= buffer_.size() - start_) {
    buffer_.erase(0, start_);
    checked_ -= start_;
    consumed_ += start_;
    start_ = 0;
  }
  buffer_.append(bytes.data(), bytes.size());
  CheckPrefixes();
}

// checked_ is the buffer position of the next unvetted prefix. It steps over the body of each
// vetted frame, even one not fully arrived, and may run past the buffer's end until the rest
// comes.
void FrameReader::CheckPrefixes() {
  while (checked_ + kFramePrefixBytes <= buffer_.size()) {
    uint32_t length = 0;
    for (size_t i = 0; i < kFramePrefixBytes; ++i) {
      length |= static_cast<uint32_t>(static_cast<uint8_t>(buffer_[checked_ + i])) << (8 * i);
    }
    std::string fault;
    if (length < kFrameHeaderBytes) {
      fault = "frame length " + Num(length) + " is shorter than the " + Num(kFrameHeaderBytes) +
              "-byte header";
    } else if (length > limits_.maxFrameBytes) {
      fault = "frame length " + Num(length) + " is larger than the limit of " +
              Num(limits_.maxFrameBytes);
    }
    if (!fault.empty()) {
      // Recorded before throwing, so later calls fail in Broken instead of reading from a position
      // that no longer marks a frame.
      failure_ = fault + " at stream offset " + Num(consumed_ + checked_);
      throw EWireError(fault, static_cast<size_t>(consumed_ + checked_));
    }
    checked_ += kFramePrefixBytes + length;
  }
}

// Returns false until a whole frame is buffered, and raises for a frame that is fully buffered but
// fails to decode.
bool FrameReader::Next(Frame* frame) {
  if (!failure_.empty()) Broken();
  if (Pending() < kFramePrefixBytes) return false;
  uint32_t length = 0;
  for (size_t i = 0; i < kFramePrefixBytes; ++i) {
    length |= static_cast<uint32_t>(static_cast<uint8_t>(buffer_[start_ + i])) << (8 * i);
  }
  // CheckPrefixes has vetted this length.
  const size_t total = kFramePrefixBytes + length;
  if (Pending() < total) return false;

  const std::string_view bytes(buffer_.data() + start_, total);
  const uint64_t frameOffset = consumed_ + start_;
  start_ += total;  // consumed whether or not it decodes, so the next frame stays readable
  try {
    *frame = DecodeFrame(bytes, objects_, limits_);
  } catch (const EWireError& error) {
    // Offsets are restated for the stream. For example, a fault 12 bytes into a frame at stream
    // offset 500 is reported at 512.
    throw EWireError(error.Detail() + " (frame from stream offset " + Num(frameOffset) + ")",
                     static_cast<size_t>(frameOffset + error.Offset()));
  }
  return true;
}

}  // namespace pellor
