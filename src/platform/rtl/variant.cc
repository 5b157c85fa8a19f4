/*
 * Implements a tagged value: type_ picks which of int_, float_, bool_, text_ or ref_ holds the
 * data. ref_ shares heap data (wide text, dispatch objects, array data) between copies. Arrays are
 * copy-on-write: every mutating accessor goes through MutableArray, which clones the VarArrayData
 * while other variants still share it. The As* conversions dispatch on type_ and parse text
 * through the strutils helpers, throwing EVariantError for impossible conversions and
 * EConvertError for unparsable text.
 */
#include "platform/rtl/variant.h"

#include <cmath>
#include <limits>

#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"

namespace pellor {

namespace {

// A function-local static, so RawWideString can return a reference for non-wide variants.
const std::u16string& EmptyWide() {
  static const std::u16string empty;
  return empty;
}

[[noreturn]] void CannotConvert(VarType from, const char* to) {
  throw EVariantError(std::string("Could not convert variant of type (") + VarTypeName(from) +
                      ") into type (" + to + ")");
}

[[noreturn]] void BadTextConversion(const std::string& text, const char* to) {
  throw EConvertError("Could not convert variant of type (String) into type (" + std::string(to) +
                      "): '" + text + "'");
}

}  // namespace

// Any value outside the listed cases reports "Unknown".
const char* VarTypeName(VarType type) {
  switch (type) {
    case VarType::kEmpty: return "Empty";
    case VarType::kNull: return "Null";
    case VarType::kInteger: return "Integer";
    case VarType::kFloat: return "Double";
    case VarType::kBoolean: return "Boolean";
    case VarType::kString: return "String";
    case VarType::kWideString: return "OleStr";
    case VarType::kDate: return "Date";
    case VarType::kDispatch: return "Dispatch";
    case VarType::kArray: return "Array";
  }
  return "Unknown";
}

Variant::Variant(int value) : type_(VarType::kInteger), int_(value) {}
Variant::Variant(int64_t value) : type_(VarType::kInteger), int_(value) {}
Variant::Variant(unsigned value) : type_(VarType::kInteger), int_(value) {}
Variant::Variant(double value) : type_(VarType::kFloat), float_(value) {}
Variant::Variant(bool value) : type_(VarType::kBoolean), int_(0) { bool_ = value; }

// A null pointer gives an empty string rather than failing.
Variant::Variant(const char* text)
    : type_(VarType::kString), text_(text ? text : "") {}

Variant::Variant(std::string text)
    : type_(VarType::kString), text_(std::move(text)) {}

Variant::Variant(std::u16string text)
    : type_(VarType::kWideString), ref_(std::make_shared<std::u16string>(std::move(text))) {}

Variant::Variant(const char16_t* text)
    : type_(VarType::kWideString), ref_(std::make_shared<std::u16string>(text ? text : u"")) {}

// A null object skips SetRef, so the variant keeps the type_ it gets by default.
Variant::Variant(DispatchPtr object) : int_(0) {
  if (object) {
    SetRef(VarType::kDispatch, std::static_pointer_cast<void>(std::move(object)));
  }
}

// A date is a day count in float_, distinguished from a float only by its type.
Variant Variant::Date(double dayCount) {
  Variant v;
  v.type_ = VarType::kDate;
  v.float_ = dayCount;
  return v;
}

// high is inclusive, so Array(-1) is an empty array and Array(2) has three Empty elements.
Variant Variant::Array(int high) {
  if (high < -1) throw EVariantError("Variant array bounds error: high bound " + IntToStr(high));
  Variant v;
  auto data = std::make_shared<VarArrayData>();
  data->dims = 1;
  data->high1 = high;
  data->items.resize(static_cast<size_t>(high + 1));
  v.SetRef(VarType::kArray, std::move(data));
  return v;
}

Variant Variant::Array2(int high1, int high2) {
  if (high1 < -1 || high2 < -1) {
    throw EVariantError("Variant array bounds error: high bounds " + IntToStr(high1) + ", " +
                        IntToStr(high2));
  }
  Variant v;
  auto data = std::make_shared<VarArrayData>();
  data->dims = 2;
  data->high1 = high1;
  data->high2 = high2;
  // Row-major storage with (high1 + 1) × (high2 + 1) items: Array2(1, 2) holds 6 items, and (i, j)
  // sits at i × 3 + j.
  data->items.resize(static_cast<size_t>(high1 + 1) * static_cast<size_t>(high2 + 1));
  v.SetRef(VarType::kArray, std::move(data));
  return v;
}

// This overload and the const one copy the items and delegate to the rvalue overload.
Variant Variant::ArrayOf(std::initializer_list<Variant> items) {
  return ArrayOf(std::vector<Variant>(items));
}

Variant Variant::ArrayOf(const std::vector<Variant>& items) { return ArrayOf(std::vector<Variant>(items)); }

Variant Variant::ArrayOf(std::vector<Variant>&& items) {
  Variant v = Array(-1);
  // v was just created and shares its data with no other variant, so Items() can be written
  // without MutableArray.
  v.Items().high1 = static_cast<int>(items.size()) - 1;
  v.Items().items = std::move(items);
  return v;
}

const VarArrayData& Variant::ArrayData() const {
  if (type_ != VarType::kArray) throw EVariantError("Variant is not an array");
  return Items();
}

VarArrayData& Variant::MutableArray() {
  if (type_ != VarType::kArray) throw EVariantError("Variant is not an array");
  // Copy-on-write: data still shared with other variants is cloned first, so a write never shows
  // through their copies. The elements are copied with their own copy constructors.
  if (ref_.use_count() > 1) ref_ = std::make_shared<VarArrayData>(Items());
  return Items();
}

int Variant::Dims() const { return type_ == VarType::kArray ? Items().dims : 0; }

// Dimension 1 exists for every array, dimension 2 only for two-dimensional ones; any other
// dimension throws.
int Variant::HighBound(int dim) const {
  const VarArrayData& data = ArrayData();
  if (dim == 1) return data.high1;
  if (dim == 2 && data.dims == 2) return data.high2;
  throw EVariantError("Variant array has no dimension " + IntToStr(dim));
}

// 1-D arrays report high1 + 1; 2-D arrays report the total of all their items.
int Variant::Count() const {
  if (type_ != VarType::kArray) return 0;
  const VarArrayData& data = Items();
  return data.dims == 1 ? data.high1 + 1 : static_cast<int>(data.items.size());
}

static void CheckIndex(const VarArrayData& data, int dims, int i, int j) {
  if (data.dims != dims) {
    throw EVariantError("Variant array has " + IntToStr(data.dims) + " dimension(s), accessed with " +
                        IntToStr(dims) + " index(es)");
  }
  if (i < 0 || i > data.high1 || (dims == 2 && (j < 0 || j > data.high2))) {
    throw EVariantError("Variant array index out of bounds: " + IntToStr(i) +
                        (dims == 2 ? ", " + IntToStr(j) : std::string()));
  }
}

// The span points into the shared item storage. It holds only as long as that storage is neither
// resized nor released, and a later non-const access may move this variant onto a clone.
std::span<const Variant> Variant::ElementView() const {
  const VarArrayData& data = ArrayData();
  if (data.dims != 1) {
    throw EVariantError("Variant array has " + IntToStr(data.dims) + " dimension(s), read as one");
  }
  return std::span<const Variant>(data.items.data(), static_cast<size_t>(data.high1 + 1));
}

const Variant& Variant::operator[](int i) const {
  const VarArrayData& data = ArrayData();
  CheckIndex(data, 1, i, 0);
  return data.items[static_cast<size_t>(i)];
}

Variant& Variant::operator[](int i) {
  // Bounds are checked on the possibly shared data first, so a bad index throws before any clone
  // is made.
  CheckIndex(ArrayData(), 1, i, 0);
  return MutableArray().items[static_cast<size_t>(i)];
}

const Variant& Variant::At(int i, int j) const {
  const VarArrayData& data = ArrayData();
  CheckIndex(data, 2, i, j);
  return data.items[static_cast<size_t>(i) * static_cast<size_t>(data.high2 + 1) +
                    static_cast<size_t>(j)];
}

Variant& Variant::At(int i, int j) {
  CheckIndex(ArrayData(), 2, i, j);
  VarArrayData& data = MutableArray();
  return data.items[static_cast<size_t>(i) * static_cast<size_t>(data.high2 + 1) +
                    static_cast<size_t>(j)];
}

// Changes the last dimension's high bound and keeps the items that still fit. A 1-D resize
// truncates or appends Empty elements. A 2-D array keeps its rows and changes its width.
void Variant::RedimPreserve(int newHigh) {
  if (newHigh < -1) throw EVariantError("Variant array bounds error: high bound " + IntToStr(newHigh));
  VarArrayData& data = MutableArray();
  if (data.dims == 1) {
    data.high1 = newHigh;
    data.items.resize(static_cast<size_t>(newHigh + 1));
    return;
  }
  // Row-major storage: growing the last dimension moves every row.
  const size_t oldWidth = static_cast<size_t>(data.high2 + 1);
  const size_t newWidth = static_cast<size_t>(newHigh + 1);
  const size_t rows = static_cast<size_t>(data.high1 + 1);
  std::vector<Variant> items(rows * newWidth);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < std::min(oldWidth, newWidth); ++c) {
      // When 2×3 grows to 2×5, item (1, 2) moves from index 1 × 3 + 2 = 5 to 1 × 5 + 2 = 7; the
      // new cells are Empty.
      items[r * newWidth + c] = std::move(data.items[r * oldWidth + c]);
    }
  }
  data.items = std::move(items);
  data.high2 = newHigh;
}

// Returns a copy of every item, unlike ElementView.
std::vector<Variant> Variant::Elements() const {
  const VarArrayData& data = ArrayData();
  if (data.dims != 1) throw EVariantError("Variant array is not one-dimensional");
  return data.items;
}

// Gives the stored text only for kWideString, without any conversion; every other type yields the
// shared empty string.
const std::u16string& Variant::RawWideString() const {
  return type_ == VarType::kWideString ? Wide() : EmptyWide();
}

// Null, Dispatch and Array throw. Floats use FloatToStr's 15 significant digits, and wide text is
// narrowed with the system code page.
std::string Variant::AsString() const {
  switch (type_) {
    case VarType::kEmpty: return std::string();
    case VarType::kInteger: return IntToStr(int_);
    case VarType::kFloat: return FloatToStr(float_);
    case VarType::kBoolean: return bool_ ? "True" : "False";
    case VarType::kString: return Text();
    case VarType::kWideString: return WideToAnsi(Wide(), SystemCodePage());
    case VarType::kDate: return FormatDateTime("c", float_);
    default: CannotConvert(type_, "String");
  }
}

std::u16string Variant::AsWideString() const {
  switch (type_) {
    case VarType::kWideString: return Wide();
    case VarType::kString: return AnsiToWide(Text(), SystemCodePage());
    // Other types go through AsString, so they convert, or throw, exactly as AsString does.
    default: return AnsiToWide(AsString(), SystemCodePage());
  }
}

int64_t Variant::AsInt64() const {
  switch (type_) {
    case VarType::kEmpty: return 0;
    case VarType::kInteger: return int_;
    // True converts to -1, not 1.
    case VarType::kBoolean: return bool_ ? -1 : 0;
    case VarType::kFloat:
    case VarType::kDate: {
      double rounded = std::nearbyint(float_);  // half to even, as the original
      // 9.2233720368547758e18 is 2^63, so the accepted range is [-2^63, 2^63) and the cast is
      // defined. NaN fails every comparison and throws here.
      if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) {
        throw EVariantError("Variant overflow: " + FloatToStr(float_) + " is not an integer value");
      }
      return static_cast<int64_t>(rounded);
    }
    case VarType::kString:
    case VarType::kWideString: {
      std::string text = AsString();
      // Integer syntax is tried first, so hex texts such as "$FF" work. A float text then goes
      // through the float rule, so "2.5" gives 2 and "1e3" gives 1000.
      if (auto value = TryStrToInt64(text)) return *value;
      // The original accepted "1.0"-style texts for integers by way of floats.
      if (auto f = TryStrToFloat(text)) return Variant(*f).AsInt64();
      BadTextConversion(text, "Integer");
    }
    default: CannotConvert(type_, "Integer");
  }
}

// Conversion rules are those of AsInt64, with an extra range check for int.
int Variant::AsInteger() const {
  int64_t value = AsInt64();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw EVariantError("Variant overflow: " + IntToStr(value) + " does not fit an Integer");
  }
  return static_cast<int>(value);
}

double Variant::AsFloat() const {
  switch (type_) {
    case VarType::kEmpty: return 0.0;
    case VarType::kInteger: return static_cast<double>(int_);
    // True converts to -1.0, matching AsInt64.
    case VarType::kBoolean: return bool_ ? -1.0 : 0.0;
    case VarType::kFloat:
    case VarType::kDate: return float_;
    case VarType::kString:
    case VarType::kWideString: {
      std::string text = AsString();
      if (auto value = TryStrToFloat(text)) return *value;
      BadTextConversion(text, "Double");
    }
    // Null, Dispatch and Array throw; texts use TryStrToFloat, which has no hex form.
    default: CannotConvert(type_, "Double");
  }
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case VarType::kEmpty: return false;
    case VarType::kBoolean: return bool_;
    case VarType::kInteger: return int_ != 0;
    case VarType::kFloat:
    case VarType::kDate: return float_ != 0.0;
    case VarType::kString:
    case VarType::kWideString: {
      // Text is trimmed, then matched against "True" and "False" ignoring case; otherwise a
      // numeric text is true when non-zero. "yes" throws.
      std::string text = Trim(AsString());
      if (SameText(text, "True")) return true;
      if (SameText(text, "False")) return false;
      if (auto value = TryStrToFloat(text)) return *value != 0.0;
      BadTextConversion(text, "Boolean");
    }
    default: CannotConvert(type_, "Boolean");
  }
}

// Only Empty, Date, Float and Integer convert; texts throw instead of being parsed as dates.
double Variant::AsDate() const {
  switch (type_) {
    case VarType::kEmpty: return 0.0;
    case VarType::kDate:
    case VarType::kFloat: return float_;
    case VarType::kInteger: return static_cast<double>(int_);
    default: CannotConvert(type_, "Date");
  }
}

DispatchPtr Variant::AsDispatch() const {
  if (type_ == VarType::kDispatch) return std::static_pointer_cast<IDispatchObject>(ref_);
  // Empty gives a null pointer; any other non-dispatch type throws.
  if (type_ == VarType::kEmpty) return nullptr;
  CannotConvert(type_, "Dispatch");
}

bool Variant::operator==(const Variant& other) const {
  if (IsNumeric() && other.IsNumeric()) {
    // Two integers compare exactly; any other numeric pair compares as doubles, so Integer 1
    // equals Float 1.0.
    if (type_ == VarType::kInteger && other.type_ == VarType::kInteger) return int_ == other.int_;
    return AsFloat() == other.AsFloat();
  }
  // Beyond numerics, values of different types never match, so String "1" differs from Integer 1
  // and from a WideString "1".
  if (type_ != other.type_) return false;
  switch (type_) {
    case VarType::kEmpty:
    case VarType::kNull: return true;
    case VarType::kBoolean: return bool_ == other.bool_;
    case VarType::kDate: return float_ == other.float_;
    case VarType::kString: return Text() == other.Text();
    case VarType::kWideString: return Wide() == other.Wide();
    // Dispatch objects match only when both hold the same object.
    case VarType::kDispatch: return ref_ == other.ref_;
    case VarType::kArray: {
      const VarArrayData& a = Items();
      const VarArrayData& b = other.Items();
      // Arrays match when they share the same data, or when their shapes match and every element
      // matches by this operator in turn.
      return ref_ == other.ref_ ||
             (a.dims == b.dims && a.high1 == b.high1 && a.high2 == b.high2 && a.items == b.items);
    }
    default: return false;
  }
}

std::string VarToStr(const Variant& value) {
  // Null becomes an empty string here, where AsString would throw.
  if (value.IsNull()) return std::string();
  return value.AsString();
}

}  // namespace pellor
