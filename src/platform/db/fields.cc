/*
 * Implements the typed fields of a dataset: a base field that reads and writes its value through
 * its owning dataset, and subclasses for strings, integers, floats, booleans, dates, bytes, blobs,
 * variants and aggregates. Every write goes through SetValue, which passes the value to the
 * virtual ConvertValue so a subclass can parse text, cut it to Size, range-check it or refuse it
 * before the dataset stores it. Reads go through Value, and the As getters and GetText turn the
 * stored variant back into the requested type or text. Structural settings such as the dataset,
 * name, kind and size are refused while the dataset is open, while display settings notify an open
 * dataset. Free helpers parse date and time text by the current short date format, split lists of
 * field names, and create the right subclass from a field type or a class name.
 */
#include "platform/db/fields.h"

#include <cmath>
#include <cstdio>

#include "platform/db/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace pellor {

// ---- type names and classes ---------------------------------------------------

std::string_view FieldTypeName(TFieldType type) {
  // Out-of-range enum values map to the first name entry instead of reading past the table.
  size_t i = static_cast<size_t>(type);
  return i < std::size(kFieldTypeNames) ? kFieldTypeNames[i] : kFieldTypeNames[0];
}

std::optional<TFieldType> FieldTypeFromName(std::string_view name) {
  // Surrounding blanks are ignored; an unknown name gives a negative ordinal and so no value.
  int ordinal = kFieldTypeInfo.Ordinal(Trim(name));
  if (ordinal < 0) return std::nullopt;
  return static_cast<TFieldType>(ordinal);
}

bool IsStringFieldType(TFieldType t) {
  // ftMemo counts as a string type here and also as a blob type in IsBlobFieldType, so these
  // categories overlap.
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo;
}
bool IsIntegerFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint;
}
bool IsFloatFieldType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD; }
// Numeric is the union of integer and float types, so ftCurrency and ftBCD also count as numeric.
bool IsNumericFieldType(TFieldType t) { return IsIntegerFieldType(t) || IsFloatFieldType(t); }
bool IsDateTimeFieldType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }
bool IsBlobFieldType(TFieldType t) { return t == ftBlob || t == ftMemo; }

// Splits on semicolons or commas, trims each name and drops empty ones; " A; B,,C " gives A, B and
// C, and an empty input gives an empty list.
std::vector<std::string> SplitFieldNames(std::string_view names) {
  std::vector<std::string> result;
  std::string current;
  auto flush = [&] {
    std::string name = Trim(current);
    if (!name.empty()) result.push_back(name);
    current.clear();
  };
  for (char c : names) {
    if (c == ';' || c == ',') {
      flush();
    } else {
      current.push_back(c);
    }
  }
  // The last name has no separator after it, so it is flushed once more after the loop.
  flush();
  return result;
}

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Date and time texts: the short date format's order of year, month and day,
// parts separated by any non-digit; or eight digits YYYYMMDD; then a time
// hh:nn[:ss[.zzz]] after a blank.
bool ParseDatePart(std::string_view text, TDateTime& out) {
  // Digits are gathered into runs and any other character ends a run, so a run of non-digits acts
  // as one separator and leading or trailing separators add no empty part.
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      cur.push_back(c);
    } else if (!cur.empty()) {
      parts.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  int y = 0, m = 0, d = 0;
  // A single run of exactly eight digits is read as four digits of year, two of month and two of
  // day, with no reference to the format setting.
  if (parts.size() == 1 && parts[0].size() == 8) {
    y = std::stoi(parts[0].substr(0, 4));
    m = std::stoi(parts[0].substr(4, 2));
    d = std::stoi(parts[0].substr(6, 2));
  } else if (parts.size() == 3) {
    // Runs longer than four digits are rejected, which also keeps std::stoi well inside its range.
    for (const std::string& p : parts)
      if (p.size() > 4) return false;
    // The order comes from the first y, m and d letters of the short date format, in either case;
    // "dd/mm/yyyy" gives "dmy". A format lacking any of the three letters falls back to year,
    // month, day.
    std::string order;
    for (char c : CurrentFormatSettings().shortDateFormat) {
      // Setting bit 0x20 turns an ASCII upper-case letter into lower case and leaves lower-case
      // letters as they are.
      char lower = static_cast<char>(c | 0x20);
      if ((lower == 'y' || lower == 'm' || lower == 'd') && order.find(lower) == std::string::npos) order.push_back(lower);
    }
    if (order.size() != 3) order = "ymd";
    for (int i = 0; i < 3; ++i) {
      int v = std::stoi(parts[i]);
      if (order[i] == 'y') {
        y = v;
        // Only a year written with one or two digits is widened: 49 becomes 2049 and 50 becomes
        // 1950, while a three-digit year is kept as written.
        if (parts[i].size() <= 2) y += y < 50 ? 2000 : 1900;
      } else if (order[i] == 'm') {
        m = v;
      } else {
        d = v;
      }
    }
  } else {
    return false;
  }
  // Month and day ranges are left to TryEncodeDate, whose result decides success.
  return TryEncodeDate(y, m, d, out);
}

// Colons and periods both split parts, blanks are skipped and any other character rejects the
// text; "12:30:15.250" gives 12, 30, 15 and 250 as hour, minute, second and millisecond.
bool ParseTimePart(std::string_view text, TDateTime& out) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      cur.push_back(c);
    } else if (c == ':' || c == '.') {
      parts.push_back(cur);
      cur.clear();
    } else if (c != ' ') {
      return false;
    }
  }
  // The part after the last separator is always pushed, so a trailing separator leaves an empty
  // part that the loop below rejects.
  parts.push_back(cur);
  // Fewer than two or more than four parts fail; parts not given stay zero, so "9:05" is 9 hours,
  // 5 minutes, 0 seconds and 0 milliseconds.
  if (parts.size() < 2 || parts.size() > 4) return false;
  int v[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < parts.size(); ++i) {
    // Empty parts and parts longer than three digits fail before std::stoi; value ranges are
    // checked by TryEncodeTime.
    if (parts[i].empty() || parts[i].size() > 3) return false;
    v[i] = std::stoi(parts[i]);
  }
  return TryEncodeTime(v[0], v[1], v[2], v[3], out);
}

// Splits the trimmed text at its first blank into a date part and a time part and combines them as
// a day number plus a day fraction; the field type decides which parts are allowed.
std::optional<TDateTime> ParseDateTimeText(std::string_view raw, TFieldType type) {
  std::string text = Trim(raw);
  TDateTime date = 0, time = 0;
  // A time field accepts only a time, and its result is the day fraction alone.
  if (type == ftTime) {
    if (!ParseTimePart(text, time)) return std::nullopt;
    return time;
  }
  size_t blank = text.find(' ');
  std::string datePart = blank == std::string::npos ? text : text.substr(0, blank);
  std::string timePart = blank == std::string::npos ? "" : Trim(text.substr(blank + 1));
  // For a date-time field, a single token containing a colon is taken as a time only, giving a
  // value with no date part.
  if (blank == std::string::npos && datePart.find(':') != std::string::npos && type == ftDateTime) {
    if (!ParseTimePart(datePart, time)) return std::nullopt;
    return time;
  }
  if (!ParseDatePart(datePart, date)) return std::nullopt;
  if (!timePart.empty()) {
    // A date field rejects any text after the date.
    if (type == ftDate) return std::nullopt;
    if (!ParseTimePart(timePart, time)) return std::nullopt;
  }
  // For negative dates the time is subtracted so it moves the value further from zero: date -2
  // with time 0.25 gives -2.25, not -1.75.
  return date < 0 ? date - time : date + time;
}

// Narrow strings pass through unchanged, wide strings are converted to the given code page, and
// other types use the variant's own string form.
std::string NarrowText(const Variant& v, int codePage) {
  switch (v.Type()) {
    case VarType::kString: return v.RawString();
    case VarType::kWideString: return WideToAnsi(v.RawWideString(), codePage);
    default: return v.AsString();
  }
}

// True only for text variants made of nothing but blanks; non-text values are never blank text,
// and a wide string counts only plain spaces as blank.
bool BlankText(const Variant& v) {
  if (v.Type() == VarType::kString) return Trim(v.RawString()).empty();
  if (v.Type() == VarType::kWideString) return v.RawWideString().find_first_not_of(u' ') == std::u16string::npos;
  return false;
}

}  // namespace

// ---- TField ---------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TField, TComponent);

void TField::DefineProperties(PropertyBuilder<TField>& p) {
  // Registers each published property with its getter and setter, together with the four event
  // slots.
  p.Text("FieldName", &TField::FieldName, &TField::SetFieldName)
      .Text("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
      .Integer("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
      .Bool("Visible", &TField::Visible, &TField::SetVisible)
      .Bool("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly)
      .Bool("Required", &TField::Required, &TField::SetRequired)
      .Text("EditMask", &TField::EditMask, &TField::SetEditMask)
      .Integer("Index", &TField::Index, &TField::SetIndex)
      .Integer("Size", &TField::Size, &TField::SetSize)
      .Enum("FieldKind", kFieldKindInfo, &TField::FieldKind, &TField::SetFieldKind)
      .Enum("Alignment", kAlignmentInfo, &TField::Alignment, &TField::SetAlignment)
      .Reference("DataSet", &TField::DataSet, &TField::SetDataSet)
      .Reference("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet)
      .Text("KeyFields", &TField::KeyFields, &TField::SetKeyFields)
      .Text("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields)
      .Text("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField)
      .Event("OnChange", &TField::OnChange)
      .Event("OnValidate", &TField::OnValidate)
      .Event("OnGetText", &TField::OnGetText)
      .Event("OnSetText", &TField::OnSetText);
}

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField() {
  // Detaching here keeps the dataset's field list from holding a pointer to a destroyed field.
  if (dataSet_ != nullptr) dataSet_->RemoveField(this);
}

// Both the old and the new dataset must be closed, and the new one must not already hold a field
// of this name; an unnamed field skips the name check.
void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if ((dataSet_ != nullptr && dataSet_->Active()) || (dataSet != nullptr && dataSet->Active())) {
    DatabaseError("Cannot perform this operation on an open dataset", dataSet_ != nullptr ? dataSet_ : dataSet);
  }
  if (dataSet != nullptr && !fieldName_.empty() && dataSet->FindField(fieldName_) != nullptr) {
    DatabaseError("Duplicate field name " + Quoted(fieldName_), dataSet);
  }
  // The field leaves the old list before joining the new one, so it is never listed by two
  // datasets at once.
  if (dataSet_ != nullptr) dataSet_->RemoveField(this);
  dataSet_ = nullptr;
  if (dataSet != nullptr) dataSet->AddField(this);
  dataSet_ = dataSet;
}

// Without a dataset any name is accepted; with one, the dataset must be closed and the name must
// not belong to another field, while finding this same field is allowed.
void TField::SetFieldName(const std::string& name) {
  if (name == fieldName_) return;
  if (dataSet_ != nullptr) {
    if (dataSet_->Active()) DatabaseError("Cannot perform this operation on an open dataset", dataSet_);
    TField* other = dataSet_->FindField(name);
    if (other != nullptr && other != this) DatabaseError("Duplicate field name " + Quoted(name), dataSet_);
  }
  fieldName_ = name;
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == fieldKind_) return;
  // Like the name and size, the kind is fixed while the dataset is open.
  if (dataSet_ != nullptr && dataSet_->Active()) DatabaseError("Cannot perform this operation on an open dataset", dataSet_);
  fieldKind_ = kind;
}

// Position in the dataset's field list, found by a linear scan; -1 when the field has no dataset
// or is not on its list.
int TField::Index() const {
  if (dataSet_ == nullptr) return -1;
  const auto& list = dataSet_->FieldList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == this) return static_cast<int>(i);
  return -1;
}

void TField::SetIndex(int index) {
  // Without a dataset the call does nothing; with one, MoveField places the field.
  if (dataSet_ != nullptr) dataSet_->MoveField(this, index);
}

void TField::SetSize(int size) {
  if (size == size_) return;
  if (dataSet_ != nullptr && dataSet_->Active()) DatabaseError("Cannot perform this operation on an open dataset", dataSet_);
  // Negative sizes are stored as zero; CutToSize and the wide-string check treat a size of zero as
  // no limit.
  size_ = size < 0 ? 0 : size;
}

void TField::LayoutChanged() {
  // Only an open dataset is told of the change; a closed one gets no event.
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deLayoutChange);
}

void TField::SetDisplayLabel(const std::string& label) {
  if (label == displayLabel_) return;
  displayLabel_ = label;
  Changed("DisplayLabel");
  LayoutChanged();
}

int TField::DisplayWidth() const {
  // A negative stored width means none was set, and a default is computed from the data type;
  // string types use their Size, or 20 when Size is zero.
  if (displayWidth_ >= 0) return displayWidth_;
  switch (dataType_) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return size_ > 0 ? size_ : 20;
    case ftSmallint: return 6;
    case ftInteger: return 11;
    case ftWord: return 5;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDate:
    case ftTime: return 10;
    case ftDateTime: return 18;
    default: return 10;
  }
}

void TField::SetDisplayWidth(int width) {
  if (width == displayWidth_) return;
  // Negative widths are stored as zero, so this setter cannot bring back the computed default.
  displayWidth_ = width < 0 ? 0 : width;
  Changed("DisplayWidth");
  LayoutChanged();
}

void TField::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed("Visible");
  LayoutChanged();
}

void TField::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  Changed("ReadOnly");
  // Controls bound to the field follow its read-only state.
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deDataSetChange);
}

void TField::SetEditMask(const std::string& mask) {
  if (mask == editMask_) return;
  editMask_ = mask;
  Changed("EditMask");
  // Like SetReadOnly, a mask change sends deDataSetChange rather than a layout change.
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deDataSetChange);
}

void TField::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed("Alignment");
  LayoutChanged();
}

void TField::SetLookupDataSet(TDataSet* dataSet) { lookupDataSet_.Set(dataSet); }

// Editing needs a field that is not read-only and an open dataset; data fields also need the
// dataset to allow edits, calculated and internal-calc fields are then always writable, and any
// other kind is not.
bool TField::CanModify() const {
  if (readOnly_ || dataSet_ == nullptr || !dataSet_->Active()) return false;
  switch (fieldKind_) {
    case fkData: return dataSet_->CanModify();
    case fkCalculated:
    case fkInternalCalc: return true;
    default: return false;
  }
}

// Without a dataset the field uses kCodePageGB for its text conversions.
int TField::CodePage() const { return dataSet_ != nullptr ? dataSet_->CodePage() : kCodePageGB; }

// Cuts 8-bit text to at most size bytes without splitting a character. With size 5 and characters
// of length 2 at offsets 0, 2 and 4, i goes 0, 2, 4, then 4 + 2 exceeds 5, so four bytes are kept.
// Text already short enough, or a size of zero or less, is returned unchanged.
std::string TField::CutToSize(const std::string& text, int size) const {
  if (size <= 0 || text.size() <= static_cast<size_t>(size)) return text;
  int cp = CodePage();
  size_t i = 0;
  size_t limit = static_cast<size_t>(size);
  while (i < limit) {
    const size_t length = CharLengthAt(text, i, cp);
    if (i + length > limit) break;  // the character would be split: leave it out whole
    i += length;
  }
  return text.substr(0, i);
}

void TField::AccessError(const char* typeName) const {
  DatabaseError("Cannot access field " + Quoted(DisplayName()) + " as type " + typeName);
}

// Goes through Value, so while validating it reports on the value held in validatingValue_.
bool TField::IsNull() const { return Value().IsBlank(); }

Variant TField::Value() const {
  // While validating_ is set, the value in validatingValue_ is returned in place of asking the
  // dataset.
  if (validating_) return validatingValue_;
  if (dataSet_ == nullptr) DatabaseError("Field " + Quoted(DisplayName()) + " has no dataset");
  return dataSet_->GetFieldValue(*this);
}

void TField::SetValue(const Variant& value) {
  if (dataSet_ == nullptr) DatabaseError("Field " + Quoted(DisplayName()) + " has no dataset");
  // Every write passes through the virtual ConvertValue first, so a subclass can parse, cut or
  // refuse the value before the dataset stores it.
  dataSet_->SetFieldValue(*this, ConvertValue(value));
}

Variant TField::OldValue() const {
  if (dataSet_ == nullptr) DatabaseError("Field " + Quoted(DisplayName()) + " has no dataset");
  return dataSet_->GetFieldOldValue(*this);
}

Variant TField::ConvertValue(const Variant& value) const {
  // Base rule: blank values become Null and object references are refused; anything else is stored
  // as given.
  if (value.IsBlank()) return Variant::Null();
  if (value.IsDispatch()) AccessError("Object");
  return value;
}

VarType TField::StorageType() const { return VarType::kEmpty; }

// Blank gives an empty string, wide text is converted through the field's code page, and arrays
// and objects cannot be read as a string.
std::string TField::AsString() const {
  Variant v = Value();
  if (v.IsBlank()) return "";
  if (v.Type() == VarType::kWideString) return WideToAnsi(v.RawWideString(), CodePage());
  if (v.IsArray() || v.IsDispatch()) AccessError("String");
  return v.AsString();
}

void TField::SetAsString(const std::string& text) { SetValue(Variant(text)); }

// Wide values are returned as stored; anything else goes through AsString and is widened with the
// same code page, so a subclass's AsString override shapes the result.
std::u16string TField::AsWideString() const {
  Variant v = Value();
  if (v.IsBlank()) return u"";
  if (v.Type() == VarType::kWideString) return v.RawWideString();
  return AnsiToWide(AsString(), CodePage());
}

void TField::SetAsWideString(const std::u16string& text) { SetValue(Variant(text)); }

// Blank reads as 0; wide strings are first narrowed through AsString and then converted as 8-bit
// text.
int64_t TField::AsLargeInt() const {
  Variant v = Value();
  if (v.IsBlank()) return 0;
  if (v.IsArray() || v.IsDispatch()) AccessError("LargeInt");
  if (v.Type() == VarType::kWideString) return Variant(AsString()).AsInt64();
  return v.AsInt64();
}

int TField::AsInteger() const {
  Variant v = Value();
  if (v.IsBlank()) return 0;
  if (v.IsArray() || v.IsDispatch()) AccessError("Integer");
  if (v.Type() == VarType::kWideString) return Variant(AsString()).AsInteger();
  return v.AsInteger();
}

double TField::AsFloat() const {
  Variant v = Value();
  if (v.IsBlank()) return 0.0;
  if (v.IsArray() || v.IsDispatch()) AccessError("Float");
  // Text is trimmed and parsed with TryStrToFloat; text that does not parse raises EConvertError
  // rather than a database error.
  if (v.IsText()) {
    std::string text = Trim(AsString());
    auto parsed = TryStrToFloat(text);
    if (!parsed) throw EConvertError(Quoted(text) + " is not a valid floating point value");
    return *parsed;
  }
  return v.AsFloat();
}

bool TField::AsBoolean() const {
  Variant v = Value();
  if (v.IsBlank()) return false;
  if (v.IsArray() || v.IsDispatch()) AccessError("Boolean");
  // Text whose first letter is T or Y, in either case, reads as true and F or N as false; any
  // other text, such as "1", falls through to the variant's own boolean conversion.
  if (v.IsText()) {
    std::string text = Trim(AsString());
    if (!text.empty()) {
      // Clearing bit 0x20 turns an ASCII lower-case letter into upper case.
      char c = static_cast<char>(text[0] & ~0x20);
      if (c == 'T' || c == 'Y') return true;
      if (c == 'F' || c == 'N') return false;
    }
  }
  return v.AsBoolean();
}

TDateTime TField::AsDateTime() const {
  Variant v = Value();
  if (v.IsBlank()) return 0.0;
  if (v.IsArray() || v.IsDispatch()) AccessError("DateTime");
  // Text is parsed as a date-time, so it may hold a date, a date and a time, or a time alone.
  if (v.IsText()) {
    std::string text = AsString();
    auto parsed = ParseDateTimeText(text, ftDateTime);
    if (!parsed) throw EConvertError(Quoted(text) + " is not a valid date and time");
    return *parsed;
  }
  return v.AsDate();
}

// The base text ignores displayText; subclasses override it to choose between display and edit
// formats.
std::string TField::GetText(bool displayText) const { return AsString(); }

std::string TField::Text() const {
  // An OnGetText handler replaces GetText entirely; it gets false here and true in DisplayText,
  // and whatever it leaves in text is returned.
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField*>(this), text, false);
    return text;
  }
  return GetText(false);
}

std::string TField::DisplayText() const {
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField*>(this), text, true);
    return text;
  }
  return GetText(true);
}

void TField::SetText(const std::string& text) {
  // An OnSetText handler replaces the normal path; without one the text goes through SetAsString
  // and so through ConvertValue.
  if (OnSetText) {
    OnSetText(this, text);
  } else {
    SetAsString(text);
  }
}

void TField::FocusControl() {
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deFocusControl, this);
}

// ---- text fields -------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TStringField, TField);

void TStringField::DefineProperties(PropertyBuilder<TStringField>& p) {
  p.Bool("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar);
}

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  // New string fields start with a size of 20.
  SetSize(20);
}

std::string TStringField::AsString() const {
  std::string text = TField::AsString();
  // For fixed-char fields trailing blanks are stripped from the text read.
  return FixedChar() ? TrimRight(text) : text;
}

Variant TStringField::ConvertValue(const Variant& value) const {
  if (value.IsBlank()) return Variant::Null();
  if (value.IsArray() || value.IsDispatch()) AccessError("String");
  // Any value is made 8-bit in the field's code page and then cut to Size bytes without splitting
  // a character.
  return Variant(CutToSize(NarrowText(value, CodePage()), Size()));
}

PELLOR_DEFINE_CLASS(TWideStringField, TField);

TWideStringField::TWideStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftWideString);
  SetSize(20);
}

// Size counts UTF-16 code units here, not bytes; non-wide values are first narrowed and then
// widened with the same code page.
Variant TWideStringField::ConvertValue(const Variant& value) const {
  if (value.IsBlank()) return Variant::Null();
  if (value.IsArray() || value.IsDispatch()) AccessError("WideString");
  std::u16string text = value.Type() == VarType::kWideString ? value.RawWideString()
                                                               : AnsiToWide(NarrowText(value, CodePage()), CodePage());
  // With Size 3 and a text whose third and fourth units form a surrogate pair, n drops from 3 to
  // 2, so only the first two units remain.
  if (Size() > 0 && text.size() > static_cast<size_t>(Size())) {
    size_t n = static_cast<size_t>(Size());
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;  // never half a surrogate pair
    text.resize(n);
  }
  return Variant(std::move(text));
}

// ---- numbers --------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TNumericField, TField);

void TNumericField::DefineProperties(PropertyBuilder<TNumericField>& p) {
  p.Text("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat)
      .Text("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}

// Numeric fields start right-justified.
TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetAlignment(taRightJustify); }

void TNumericField::SetDisplayFormat(const std::string& format) {
  if (format == displayFormat_) return;
  displayFormat_ = format;
  Changed("DisplayFormat");
  LayoutChanged();
}

void TNumericField::SetEditFormat(const std::string& format) {
  if (format == editFormat_) return;
  editFormat_ = format;
  // Unlike DisplayFormat, a new edit format sends no layout event.
  Changed("EditFormat");
}

std::string TNumericField::FormatNumber(double value, bool displayText, bool integral) const {
  // The editor falls back to the display format when it has none of its own.
  const std::string& format = (displayText || editFormat_.empty()) ? displayFormat_ : editFormat_;
  // Uses the chosen format when one is set; otherwise integral values print through an int64 cast
  // and others through FloatToStr.
  if (!format.empty()) return FormatFloat(format, value);
  return integral ? IntToStr(static_cast<int64_t>(value)) : FloatToStr(value);
}

PELLOR_DEFINE_CLASS(TIntegerField, TNumericField);

void TIntegerField::DefineProperties(PropertyBuilder<TIntegerField>& p) {
  p.Integer("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue)
      .Integer("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue);
}

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) { SetDataType(ftInteger); }

void TIntegerField::SetAsString(const std::string& text) {
  // Text that is empty after trimming is stored as Null; other text is passed on untrimmed for
  // ConvertValue to parse.
  SetValue(Trim(text).empty() ? Variant::Null() : Variant(text));
}

// Text is trimmed and parsed as a 64-bit integer, floats and dates are converted after a size
// check, and other types go straight through AsInt64; the result must then fall inside the allowed
// range.
Variant TIntegerField::ConvertValue(const Variant& value) const {
  if (value.IsBlank() || BlankText(value)) return Variant::Null();
  if (value.IsArray() || value.IsDispatch()) AccessError("Integer");
  int64_t v;
  if (value.IsText()) {
    std::string text = Trim(NarrowText(value, CodePage()));
    auto parsed = TryStrToInt64(text);
    if (!parsed) DatabaseError(Quoted(text) + " is not a valid integer value for field " + Quoted(DisplayName()));
    v = *parsed;
  } else if (value.Type() == VarType::kFloat || value.Type() == VarType::kDate) {
    double d = value.AsFloat();
    // Magnitudes above 9.2e18 would not fit in int64, whose limit is about 9.22e18, so they are
    // refused before conversion together with infinities and NaN.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) {
      DatabaseError(FloatToStr(d) + " is not a valid value for field " + Quoted(DisplayName()));
    }
    v = value.AsInt64();
  } else {
    v = value.AsInt64();
  }
  int64_t lo = typeMin_, hi = typeMax_;
  // A user range is used only when MinValue or MaxValue is non-zero; with both zero the type's own
  // bounds apply, so a range of exactly 0 to 0 cannot be set. A smallint field with MinValue 1 and
  // MaxValue 10 refuses 11; with both zero it refuses 40000, above 32767.
  if (minValue_ != 0 || maxValue_ != 0) {
    lo = minValue_;
    hi = maxValue_;
  }
  if (v < lo || v > hi) {
    DatabaseError(IntToStr(v) + " is not a valid value for field " + Quoted(DisplayName()) +
                  ". The allowed range is " + IntToStr(lo) + " to " + IntToStr(hi));
  }
  return Variant(v);
}

std::string TIntegerField::GetText(bool displayText) const {
  Variant v = Value();
  if (v.IsBlank()) return "";
  // The integer is passed as a double with integral set, so without a format it prints with no
  // decimals.
  return FormatNumber(static_cast<double>(v.AsInt64()), displayText, true);
}

PELLOR_DEFINE_CLASS(TSmallintField, TIntegerField);
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftSmallint);
  typeMin_ = -32768;
  typeMax_ = 32767;
}

PELLOR_DEFINE_CLASS(TWordField, TIntegerField);
TWordField::TWordField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftWord);
  typeMin_ = 0;
  typeMax_ = 65535;
}

PELLOR_DEFINE_CLASS(TLargeintField, TIntegerField);
TLargeintField::TLargeintField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftLargeint);
  // These bounds span all of int64, so for large-int fields the range check matters only when a
  // user range is set.
  typeMin_ = INT64_MIN;
  typeMax_ = INT64_MAX;
}

PELLOR_DEFINE_CLASS(TFloatField, TNumericField);

void TFloatField::DefineProperties(PropertyBuilder<TFloatField>& p) {
  p.Bool("Currency", &TFloatField::Currency, &TFloatField::SetCurrency)
      .Integer("Precision", &TFloatField::Precision, &TFloatField::SetPrecision)
      .Float("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue)
      .Float("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
}

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { SetDataType(ftFloat); }

void TFloatField::SetCurrency(bool currency) {
  if (currency == currency_) return;
  currency_ = currency;
  LayoutChanged();
}

void TFloatField::SetAsString(const std::string& text) {
  // Same blank-to-Null rule as integer fields.
  SetValue(Trim(text).empty() ? Variant::Null() : Variant(text));
}

// Text is trimmed and parsed, dates give their serial number and anything else goes through
// AsFloat; infinities and NaN are refused.
Variant TFloatField::ConvertValue(const Variant& value) const {
  if (value.IsBlank() || BlankText(value)) return Variant::Null();
  if (value.IsArray() || value.IsDispatch()) AccessError("Float");
  double v;
  if (value.IsText()) {
    std::string text = Trim(NarrowText(value, CodePage()));
    auto parsed = TryStrToFloat(text);
    if (!parsed) DatabaseError(Quoted(text) + " is not a valid floating point value for field " + Quoted(DisplayName()));
    v = *parsed;
  } else if (value.Type() == VarType::kDate) {
    v = value.AsDate();
  } else {
    v = value.AsFloat();
  }
  if (!std::isfinite(v)) DatabaseError("Invalid floating point value for field " + Quoted(DisplayName()));
  // Unlike integer fields there is no type range: with MinValue and MaxValue both zero nothing is
  // checked. With MinValue 0 and MaxValue 100, 100.5 is refused.
  if ((minValue_ != 0 || maxValue_ != 0) && (v < minValue_ || v > maxValue_)) {
    DatabaseError(FloatToStr(v) + " is not a valid value for field " + Quoted(DisplayName()) +
                  ". The allowed range is " + FloatToStr(minValue_) + " to " + FloatToStr(maxValue_));
  }
  return Variant(v);
}

std::string TFloatField::GetText(bool displayText) const {
  Variant v = Value();
  if (v.IsBlank()) return "";
  double d = v.AsFloat();
  // Chooses in order: the display or edit format, then the fixed two-decimal currency layout, then
  // Precision significant digits, then FloatToStr.
  const std::string& format = (displayText || EditFormat().empty()) ? DisplayFormat() : EditFormat();
  if (!format.empty()) return FormatFloat(format, d);
  // Display text groups thousands while edit text does not, so 1234.5 shows as 1,234.50 with a
  // comma separator and edits as 1234.50.
  if (currency_) return FormatFloat(displayText ? "#,##0.00" : "0.00", d);
  // Only a Precision from 1 to 14 is used as a count of significant digits; 0, negative values and
  // 15 or more fall back to FloatToStr.
  if (precision_ > 0 && precision_ < 15) return Format("%." + IntToStr(precision_) + "g", {Variant(d)});
  return FloatToStr(d);
}

PELLOR_DEFINE_CLASS(TCurrencyField, TFloatField);
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  SetDataType(ftCurrency);
  // Currency fields are float fields with the currency layout switched on.
  SetCurrency(true);
}

PELLOR_DEFINE_CLASS(TBCDField, TFloatField);
TBCDField::TBCDField(TComponent* owner) : TFloatField(owner) {
  SetDataType(ftBCD);
  SetSize(4);
}

// ---- booleans -----------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TBooleanField, TField);

void TBooleanField::DefineProperties(PropertyBuilder<TBooleanField>& p) {
  p.Text("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(ftBoolean); }

namespace {

// Splits DisplayValues at the first semicolon into true and false texts: "Yes;No" gives Yes and
// No, and with no semicolon the whole string is the true text and the false text is empty.
std::pair<std::string, std::string> BoolTexts(const std::string& displayValues) {
  size_t semi = displayValues.find(';');
  if (semi == std::string::npos) return {displayValues, ""};
  return {displayValues.substr(0, semi), displayValues.substr(semi + 1)};
}

// True when typed is a non-empty leading part of full under SameText; an empty full text therefore
// never matches non-empty input.
bool PrefixOf(const std::string& typed, const std::string& full) {
  return !typed.empty() && typed.size() <= full.size() && SameText(typed, std::string_view(full).substr(0, typed.size()));
}

}  // namespace

void TBooleanField::SetDisplayValues(const std::string& values) {
  if (values == displayValues_) return;
  displayValues_ = values;
  LayoutChanged();
}

void TBooleanField::SetAsString(const std::string& text) {
  // Only an exactly empty string becomes Null here; blank text still reaches ConvertValue, which
  // trims it and also yields Null.
  SetValue(text.empty() ? Variant::Null() : Variant(text));
}

Variant TBooleanField::ConvertValue(const Variant& value) const {
  if (value.IsBlank()) return Variant::Null();
  if (value.IsArray() || value.IsDispatch()) AccessError("Boolean");
  if (value.IsText()) {
    std::string text = Trim(NarrowText(value, CodePage()));
    if (text.empty()) return Variant::Null();
    auto [trueText, falseText] = BoolTexts(displayValues_);
    // False texts are tried before true ones, so input that begins both, such as "Ye" with
    // DisplayValues "Yes;Yet", reads as false. The words False and True are accepted as well as
    // DisplayValues.
    if (PrefixOf(text, falseText) || PrefixOf(text, "False")) return Variant(false);
    if (PrefixOf(text, trueText) || PrefixOf(text, "True")) return Variant(true);
    // Numeric text is the last resort: "0" gives false and any other number true.
    if (auto n = TryStrToFloat(text)) return Variant(*n != 0.0);
    DatabaseError(Quoted(text) + " is not a valid boolean value for field " + Quoted(DisplayName()));
  }
  return Variant(value.AsBoolean());
}

std::string TBooleanField::GetText(bool displayText) const {
  Variant v = Value();
  if (v.IsBlank()) return "";
  auto [trueText, falseText] = BoolTexts(displayValues_);
  // With no semicolon in DisplayValues, false values show as empty text.
  return v.AsBoolean() ? trueText : falseText;
}

// ---- dates and times -------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TDateTimeField, TField);

void TDateTimeField::DefineProperties(PropertyBuilder<TDateTimeField>& p) {
  p.Text("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
}

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) { SetDataType(ftDateTime); }

void TDateTimeField::SetDisplayFormat(const std::string& format) {
  if (format == displayFormat_) return;
  displayFormat_ = format;
  Changed("DisplayFormat");
  LayoutChanged();
}

void TDateTimeField::SetAsString(const std::string& text) {
  SetValue(Trim(text).empty() ? Variant::Null() : Variant(text));
}

// Returns the edit text of GetText rather than the raw variant, so it follows the short date, long
// time or "c" format by the field's type.
std::string TDateTimeField::AsString() const { return GetText(false); }

// Text is parsed by the field's own type, booleans are refused, and numbers or dates are taken as
// serial values; the result is then cut to the part the type keeps.
Variant TDateTimeField::ConvertValue(const Variant& value) const {
  if (value.IsBlank() || BlankText(value)) return Variant::Null();
  if (value.IsArray() || value.IsDispatch()) AccessError("DateTime");
  double d;
  if (value.IsText()) {
    std::string text = NarrowText(value, CodePage());
    auto parsed = ParseDateTimeText(text, DataType());
    if (!parsed) {
      const char* what = DataType() == ftDate ? "date" : DataType() == ftTime ? "time" : "date and time";
      throw EConvertError(Quoted(Trim(text)) + " is not a valid " + what);
    }
    d = *parsed;
  } else if (value.Type() == VarType::kBoolean) {
    AccessError("DateTime");
  } else {
    d = value.Type() == VarType::kDate ? value.AsDate() : value.AsFloat();
  }
  if (!std::isfinite(d)) DatabaseError("Invalid date for field " + Quoted(DisplayName()));
  // A date field keeps whole days and a time field only the day fraction as a positive amount:
  // -2.25 becomes -2 for a date and 0.25 for a time.
  if (DataType() == ftDate) d = std::trunc(d);
  if (DataType() == ftTime) d = std::fabs(d - std::trunc(d));
  return Variant::Date(d);
}

std::string TDateTimeField::GetText(bool displayText) const {
  Variant v = Value();
  if (v.IsBlank()) return "";
  double d = v.Type() == VarType::kDate ? v.AsDate() : v.AsFloat();
  std::string format;
  // Display text uses DisplayFormat when set; edit text, or display text without a format, uses
  // the short date format for dates, the long time format for times and "c" for date-times.
  if (displayText && !displayFormat_.empty()) {
    format = displayFormat_;
  } else if (DataType() == ftDate) {
    format = CurrentFormatSettings().shortDateFormat;
  } else if (DataType() == ftTime) {
    format = CurrentFormatSettings().longTimeFormat;
  } else {
    format = "c";
  }
  return FormatDateTime(format, d);
}

PELLOR_DEFINE_CLASS(TDateField, TDateTimeField);
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) { SetDataType(ftDate); }

PELLOR_DEFINE_CLASS(TTimeField, TDateTimeField);
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) { SetDataType(ftTime); }

// ---- bytes, blobs, memos ----------------------------------------------------------------

PELLOR_DEFINE_CLASS(TBinaryField, TField);

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) {
  SetDataType(ftVarBytes);
  SetSize(16);
}

Variant TBinaryField::ConvertValue(const Variant& value) const {
  if (value.IsBlank()) return Variant::Null();
  // Only narrow strings are accepted as bytes; longer data is cut to Size bytes with no regard for
  // character boundaries.
  if (value.Type() != VarType::kString) AccessError("Bytes");
  std::string bytes = value.RawString();
  if (Size() > 0 && bytes.size() > static_cast<size_t>(Size())) bytes.resize(Size());
  return Variant(std::move(bytes));
}

std::string TBinaryField::GetText(bool displayText) const {
  // Byte fields never show their content as text, only a marker of their type.
  return DataType() == ftBytes ? "(BYTES)" : "(VARBYTES)";
}

PELLOR_DEFINE_CLASS(TBytesField, TBinaryField);
TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) { SetDataType(ftBytes); }

PELLOR_DEFINE_CLASS(TVarBytesField, TBinaryField);
TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner) { SetDataType(ftVarBytes); }

PELLOR_DEFINE_CLASS(TBlobField, TField);

TBlobField::TBlobField(TComponent* owner) : TField(owner) { SetDataType(ftBlob); }

Variant TBlobField::ConvertValue(const Variant& value) const {
  if (value.IsBlank()) return Variant::Null();
  if (value.IsArray() || value.IsDispatch()) AccessError("Blob");
  // Blob content is stored as 8-bit text; wide strings are converted to the field's code page.
  return Variant(NarrowText(value, CodePage()));
}

std::string TBlobField::GetText(bool displayText) const {
  // The marker's case shows whether the field holds data: lower case when null, upper case when it
  // has content.
  bool null = Value().IsBlank();
  if (DataType() == ftMemo) return null ? "(memo)" : "(MEMO)";
  return null ? "(blob)" : "(BLOB)";
}

PELLOR_DEFINE_CLASS(TMemoField, TBlobField);
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { SetDataType(ftMemo); }

// ---- variants, objects, nested datasets, aggregates ------------------------------------

PELLOR_DEFINE_CLASS(TVariantField, TField);
TVariantField::TVariantField(TComponent* owner) : TField(owner) { SetDataType(ftVariant); }

// Same rule as the base conversion: anything but blanks and objects is stored as given.
Variant TVariantField::ConvertValue(const Variant& value) const {
  if (value.IsBlank()) return Variant::Null();
  if (value.IsDispatch()) AccessError("Object");
  return value;
}

PELLOR_DEFINE_CLASS(TObjectField, TVariantField);
TObjectField::TObjectField(TComponent* owner) : TVariantField(owner) { SetDataType(ftADT); }
std::string TObjectField::GetText(bool displayText) const { return "(ADT)"; }

PELLOR_DEFINE_CLASS(TDataSetField, TObjectField);
TDataSetField::TDataSetField(TComponent* owner) : TObjectField(owner) { SetDataType(ftDataSet); }
std::string TDataSetField::GetText(bool displayText) const { return "(DATASET)"; }

PELLOR_DEFINE_CLASS(TAggregateField, TField);

void TAggregateField::DefineProperties(PropertyBuilder<TAggregateField>& p) {
  p.Text("Expression", &TAggregateField::Expression, &TAggregateField::SetExpression)
      .Bool("Active", &TAggregateField::Active, &TAggregateField::SetActive)
      .Text("DisplayFormat", &TAggregateField::DisplayFormat, &TAggregateField::SetDisplayFormat);
}

TAggregateField::TAggregateField(TComponent* owner) : TField(owner) {
  SetDataType(ftAggregate);
  // Aggregate fields take the fkAggregate kind, which CanModify never lets be edited.
  SetFieldKind(fkAggregate);
  SetAlignment(taRightJustify);
}

Variant TAggregateField::ConvertValue(const Variant& value) const {
  // Every write is refused with a database error, whatever the value.
  DatabaseError("Field " + Quoted(DisplayName()) + " cannot be modified");
}

std::string TAggregateField::GetText(bool displayText) const {
  Variant v = Value();
  if (v.IsBlank()) return "";
  // DisplayFormat applies only to numeric results and to both display and edit text; other values
  // use the variant's string form.
  if (v.IsNumeric() && !displayFormat_.empty()) return FormatFloat(displayFormat_, v.AsFloat());
  return v.AsString();
}

// ---- creation by type and class name ------------------------------------------------------

namespace {

// ftFixedChar gets a string field with FixedChar switched on, and ftVariant, ftUnknown and any
// value outside the switch get a variant field.
TField* NewFieldOfType(TFieldType type, TComponent* owner) {
  switch (type) {
    case ftString: return new TStringField(owner);
    case ftFixedChar: {
      auto* f = new TStringField(owner);
      f->SetFixedChar(true);
      return f;
    }
    case ftWideString: return new TWideStringField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBCD: return new TBCDField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftBlob: return new TBlobField(owner);
    case ftMemo: return new TMemoField(owner);
    case ftADT: return new TObjectField(owner);
    case ftDataSet: return new TDataSetField(owner);
    case ftAggregate: return new TAggregateField(owner);
    case ftVariant:
    case ftUnknown: return new TVariantField(owner);
  }
  return new TVariantField(owner);
}

}  // namespace

std::unique_ptr<TField> CreateFieldOfType(TFieldType type) {
  // The field is created without an owner and handed over in a unique_ptr.
  return std::unique_ptr<TField>(NewFieldOfType(type, nullptr));
}

// Passes the owner to the new field and returns a plain pointer.
TField* CreateFieldOfType(TFieldType type, TComponent& owner) { return NewFieldOfType(type, &owner); }

// Matches the class name with SameText against a fixed table and builds a field of the mapped
// type; unknown names give nullptr. TObjectField and TADTField both map to ftADT, and no entry
// maps to ftFixedChar, so a string field made by name starts with FixedChar off.
TField* CreateFieldByClassName(std::string_view className, TComponent* owner) {
  struct Entry {
    std::string_view name;
    TFieldType type;
  };
  static constexpr Entry kClasses[] = {
      {"TStringField", ftString},       {"TWideStringField", ftWideString}, {"TSmallintField", ftSmallint},
      {"TIntegerField", ftInteger},     {"TWordField", ftWord},             {"TLargeintField", ftLargeint},
      {"TBooleanField", ftBoolean},     {"TFloatField", ftFloat},           {"TCurrencyField", ftCurrency},
      {"TBCDField", ftBCD},             {"TDateField", ftDate},             {"TTimeField", ftTime},
      {"TDateTimeField", ftDateTime},   {"TBytesField", ftBytes},           {"TVarBytesField", ftVarBytes},
      {"TBlobField", ftBlob},           {"TMemoField", ftMemo},             {"TObjectField", ftADT},
      {"TADTField", ftADT},             {"TDataSetField", ftDataSet},       {"TVariantField", ftVariant},
      {"TAggregateField", ftAggregate},
  };
  for (const Entry& e : kClasses)
    if (SameText(e.name, className)) return NewFieldOfType(e.type, owner);
  return nullptr;
}

}  // namespace pellor
