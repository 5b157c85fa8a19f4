/*
 * Turns the provider protocol's values into nested Variant arrays and back. Every incoming shape
 * is checked, and the first mismatch throws an EDatabaseError prefixed "Malformed provider data".
 * Helpers shared by providers that apply deltas live here too: version comparison, refusal
 * exceptions and error recording. TProviderServer exposes registered IProviders as dispatch
 * methods that decode arguments, call the provider and encode the answer. TRemoteProvider is the
 * other end: it prepends its provider name to each call and decodes the reply, so the same
 * encoders and decoders meet on both sides.
 */
#include "platform/db/provider.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"

namespace pellor {

namespace {

// Limits on what a packet may describe; anything larger is refused as
// malformed rather than allocated.
constexpr int kMaxFields = 4096;
// Field sizes above this are refused.
constexpr int64_t kMaxFieldSize = 1 << 30;

// [[noreturn]] lets value-returning checks end with this call and no return statement.
[[noreturn]] void Malformed(const std::string& what) { throw EDatabaseError("Malformed provider data: " + what); }

// The checks below name what they read as `what` followed by `part`; the
// name is put together only for the message, since a packet's field
// definitions are read on every opening and a delta's changes by the hundred.
std::string Named(std::string_view what, std::string_view part) { return std::string(what) + std::string(part); }

// The elements of a one-dimensional array of at least `count` of them.
std::span<const Variant> ElementsOf(const Variant& array, size_t count, std::string_view what) {
  // Refuses non-arrays, arrays with more than one dimension, and arrays that are too short; extra
  // elements are allowed. The span views the array's storage, so it is valid only while that
  // Variant lives.
  if (!array.IsArray() || array.Dims() != 1) Malformed(Named(what, " is not a one-dimensional array"));
  const std::span<const Variant> elements = array.ElementView();
  if (elements.size() < count) Malformed(Named(what, " has too few elements"));
  return elements;
}

// Asks for index + 1 elements; for example, index 3 needs at least 4.
const Variant& Element(const Variant& array, int index, std::string_view what) {
  return ElementsOf(array, static_cast<size_t>(index) + 1, what)[static_cast<size_t>(index)];
}

void CheckArray(const Variant& v, std::string_view what, std::string_view part = {}) {
  if (!v.IsArray() || v.Dims() != 1) Malformed(Named(what, part) + " is not a one-dimensional array");
}

// Floats pass only when finite and whole and below 9e15 in magnitude, inside the range where
// doubles hold every integer exactly. So 3.0 gives 3, while 3.5, 1e16 and any text are refused.
int64_t IntegerOf(const Variant& v, std::string_view what, std::string_view part = {}) {
  if (v.Type() == VarType::kInteger) return v.AsInt64();
  if (v.Type() == VarType::kFloat) {
    double d = v.AsFloat();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return static_cast<int64_t>(d);
  }
  Malformed(Named(what, part) + " is not an integer");
}

// A nonzero integer is true and Empty is false. Texts, floats and other types are refused.
bool BooleanOf(const Variant& v, std::string_view what, std::string_view part = {}) {
  if (v.Type() == VarType::kBoolean) return v.AsBoolean();
  if (v.Type() == VarType::kInteger) return v.AsInt64() != 0;
  if (v.IsEmpty()) return false;
  Malformed(Named(what, part) + " is not a boolean");
}

// Empty reads as "", and wide texts come back through AsString. Anything else is refused.
std::string TextOf(const Variant& v, std::string_view what, std::string_view part = {}) {
  if (v.Type() == VarType::kString) return v.RawString();
  if (v.Type() == VarType::kWideString) return v.AsString();
  if (v.IsEmpty()) return "";
  Malformed(Named(what, part) + " is not a text");
}

// Empty is accepted only when no values are expected. An array must hold exactly the expected
// count; for example, 2 values for 3 fields is refused as "has 2 values for 3 fields".
std::vector<Variant> ValuesOf(const Variant& v, size_t expected, std::string_view what, std::string_view part) {
  if (v.IsEmpty()) {
    if (expected == 0) return {};
    Malformed(Named(what, part) + " is missing");
  }
  CheckArray(v, what, part);
  if (static_cast<size_t>(v.Count()) != expected) {
    Malformed(Named(what, part) + " has " + IntToStr(v.Count()) + " values for " +
              IntToStr(static_cast<int64_t>(expected)) + " fields");
  }
  return v.Elements();
}

// No values are sent as Empty, which ValuesOf reads back as zero values.
Variant ArrayOfValues(std::vector<Variant> values) {
  if (values.empty()) return Variant();
  return Variant::ArrayOf(std::move(values));
}

}  // namespace

// ---- shapes ----------------------------------------------------------------------

// Every opening carries its field definitions, and one program opens the
// same table again and again: each thread keeps the last definitions it
// encoded and decoded, and a repeat costs a comparison instead.
Variant FieldDefsToVariant(const std::vector<TFieldDef>& defs) {
  // Each definition becomes [name, type name, size, required, precision]. The array is sized by
  // its highest index, so an empty list gives Array(-1). The IsEmpty check keeps the first call
  // from matching the still-empty cache.
  thread_local std::vector<TFieldDef> lastDefs;
  thread_local Variant lastEncoded;
  if (!lastEncoded.IsEmpty() && defs == lastDefs) return lastEncoded;
  Variant result = Variant::Array(static_cast<int>(defs.size()) - 1);
  for (size_t i = 0; i < defs.size(); ++i) {
    const TFieldDef& d = defs[i];
    result[static_cast<int>(i)] = Variant::ArrayOf({Variant(d.name), Variant(std::string(FieldTypeName(d.dataType))),
                                                    Variant(d.size), Variant(d.required), Variant(d.precision)});
  }
  lastDefs = defs;
  lastEncoded = result;
  return result;
}

// The cache is written only after a complete decode, so a rejected packet is never remembered.
// Elements 3 and 4 are optional, and when they are missing required and precision keep the
// TFieldDef defaults. Names are trimmed, sizes are limited to 0..kMaxFieldSize and precisions to
// 0..1000.
std::vector<TFieldDef> FieldDefsFromVariant(const Variant& value) {
  thread_local Variant lastEncoded;
  thread_local std::vector<TFieldDef> lastDefs;
  if (!lastEncoded.IsEmpty() && value == lastEncoded) return lastDefs;
  CheckArray(value, "field definitions");
  if (value.Count() > kMaxFields) Malformed("too many field definitions");
  std::vector<TFieldDef> defs;
  defs.reserve(static_cast<size_t>(value.Count()));
  for (int i = 0; i < value.Count(); ++i) {
    const Variant& item = value[i];
    const std::string what = "field definition " + IntToStr(i);
    CheckArray(item, what);
    if (item.Count() < 3) Malformed(what + " has too few elements");
    TFieldDef def;
    def.name = Trim(TextOf(item[0], what, " name"));
    if (def.name.empty()) Malformed(what + " has no name");
    const std::string typeName = TextOf(item[1], what, " type");
    auto type = FieldTypeFromName(typeName);
    if (!type) Malformed(what + " has the unknown type '" + typeName + "'");
    def.dataType = *type;
    int64_t size = IntegerOf(item[2], what, " size");
    if (size < 0 || size > kMaxFieldSize) Malformed(what + " has the size " + IntToStr(size));
    def.size = static_cast<int>(size);
    if (item.Count() > 3) def.required = BooleanOf(item[3], what, " required flag");
    if (item.Count() > 4) {
      int64_t precision = IntegerOf(item[4], what, " precision");
      if (precision < 0 || precision > 1000) Malformed(what + " has the precision " + IntToStr(precision));
      def.precision = static_cast<int>(precision);
    }
    defs.push_back(std::move(def));
  }
  // Names compared in sorted order (a few hundred fields would make pairs by
  // the ten thousand): by length first, which settles most pairs at once,
  // then folded, then by position, so that the later of two twins is named.
  std::vector<size_t> order(defs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string& x = defs[a].name;
    const std::string& y = defs[b].name;
    if (x.size() != y.size()) return x.size() < y.size();
    const int folded = CompareText(x, y);
    return folded != 0 ? folded < 0 : a < b;
  });
  // Twins end up next to each other. For example, "Qty" at position 2 and "QTY" at 5 sort as 2
  // then 5, and the message names "QTY".
  for (size_t i = 1; i < order.size(); ++i) {
    if (SameText(defs[order[i - 1]].name, defs[order[i]].name)) {
      Malformed("the field '" + defs[order[i]].name + "' is defined twice");
    }
  }
  lastEncoded = value;
  lastDefs = defs;
  return defs;
}

// Rows that are not an array, such as Empty, are sent as an empty array.
Variant PacketToVariant(const ProviderPacket& packet) {
  return Variant::ArrayOf({packet.rows.IsArray() ? packet.rows : Variant::Array(-1), Variant(packet.allFetched)});
}

// Rows may come as Empty or as a one-dimensional array. Elements after the second are ignored.
ProviderPacket PacketFromVariant(const Variant& value) {
  ProviderPacket packet;
  packet.rows = Element(value, 0, "packet");
  if (!packet.rows.IsEmpty()) CheckArray(packet.rows, "packet rows");
  packet.allFetched = BooleanOf(Element(value, 1, "packet"), "all-fetched flag");
  return packet;
}

// Four elements in this order: cursor, field definitions, rows, all-fetched flag, matching
// OpenResultFromVariant.
Variant OpenResultToVariant(const ProviderOpenResult& result) {
  return Variant::ArrayOf({Variant(result.cursor), FieldDefsToVariant(result.fieldDefs),
                           result.packet.rows.IsArray() ? result.packet.rows : Variant::Array(-1),
                           Variant(result.packet.allFetched)});
}

ProviderOpenResult OpenResultFromVariant(const Variant& value) {
  ProviderOpenResult result;
  result.cursor = IntegerOf(Element(value, 0, "open answer"), "cursor");
  result.fieldDefs = FieldDefsFromVariant(Element(value, 1, "open answer"));
  result.packet.rows = Element(value, 2, "open answer");
  if (!result.packet.rows.IsEmpty()) CheckArray(result.packet.rows, "packet rows");
  result.packet.allFetched = BooleanOf(Element(value, 3, "open answer"), "all-fetched flag");
  return result;
}

// Any kind other than insert or delete goes out with the modify code. Each change is [kind, row
// id, originals, values, changed flags], with empty parts sent as Empty.
Variant DeltaToVariant(const Delta& delta) {
  std::vector<Variant> names(delta.fieldNames.begin(), delta.fieldNames.end());
  // Each part is made in its place: a delta brings its changes by the hundred.
  std::vector<Variant> changes;
  changes.reserve(delta.changes.size());
  for (const DeltaChange& c : delta.changes) {
    int kind = c.kind == ukInsert ? kDeltaInsert : c.kind == ukDelete ? kDeltaDelete : kDeltaModify;
    std::vector<Variant> parts;
    parts.reserve(5);
    parts.emplace_back(kind);
    parts.emplace_back(c.rowId);
    parts.push_back(ArrayOfValues(c.originals));
    parts.push_back(ArrayOfValues(c.values));
    parts.push_back(ArrayOfValues(std::vector<Variant>(c.changed.begin(), c.changed.end())));
    changes.push_back(Variant::ArrayOf(std::move(parts)));
  }
  return Variant::ArrayOf({Variant::ArrayOf(std::move(names)), Variant::ArrayOf(std::move(changes))});
}

// Each change must have at least five elements, and only the parts its kind uses are read. Each
// part read must hold exactly one value per field name. An insert ignores originals and flags, and
// a delete ignores values and flags.
Delta DeltaFromVariant(const Variant& value) {
  Delta delta;
  const Variant& names = Element(value, 0, "delta");
  CheckArray(names, "delta field names");
  if (names.Count() > kMaxFields) Malformed("too many delta fields");
  for (int i = 0; i < names.Count(); ++i) delta.fieldNames.push_back(TextOf(names[i], "delta field name"));
  const Variant& changes = Element(value, 1, "delta");
  CheckArray(changes, "delta changes");
  size_t n = delta.fieldNames.size();
  delta.changes.reserve(static_cast<size_t>(changes.Count()));
  for (int i = 0; i < changes.Count(); ++i) {
    // "delta change N", written without an allocation.
    char buffer[32] = "delta change ";
    // The head is 13 characters and the 32-byte buffer leaves room for any int. For example, i =
    // 42 gives "delta change 42" with length 15.
    constexpr size_t kHead = sizeof "delta change " - 1;
    const size_t length = static_cast<size_t>(std::to_chars(buffer + kHead, buffer + sizeof buffer, i).ptr - buffer);
    const std::string_view what(buffer, length);
    // A change is read from one view of its elements: a delta brings them
    // by the hundred.
    const std::span<const Variant> item = ElementsOf(changes[i], 5, what);
    DeltaChange c;
    int64_t kind = IntegerOf(item[0], what, " kind");
    c.rowId = IntegerOf(item[1], what, " row id");
    const Variant& originals = item[2];
    const Variant& values = item[3];
    const Variant& changed = item[4];
    switch (kind) {
      case kDeltaInsert:
        c.kind = ukInsert;
        c.values = ValuesOf(values, n, what, " values");
        break;
      case kDeltaModify: {
        c.kind = ukModify;
        c.originals = ValuesOf(originals, n, what, " original values");
        c.values = ValuesOf(values, n, what, " values");
        for (const Variant& flag : ValuesOf(changed, n, what, " changed flags")) {
          c.changed.push_back(BooleanOf(flag, what, " changed flag"));
        }
        break;
      }
      case kDeltaDelete:
        c.kind = ukDelete;
        c.originals = ValuesOf(originals, n, what, " original values");
        break;
      default: Malformed(Named(what, " has the unknown kind ") + IntToStr(kind));
    }
    delta.changes.push_back(std::move(c));
  }
  return delta;
}

// Each error becomes [row id, message, code, previous code, context, current values]. The error
// count goes beside the array as its own element.
Variant ApplyResultToVariant(const ApplyResult& result) {
  Variant errors = Variant::Array(static_cast<int>(result.errors.size()) - 1);
  for (size_t i = 0; i < result.errors.size(); ++i) {
    const ApplyError& e = result.errors[i];
    errors[static_cast<int>(i)] = Variant::ArrayOf({Variant(e.rowId), Variant(e.message), Variant(e.errorCode),
                                                    Variant(e.previousError), Variant(e.context), e.currentValues});
  }
  return Variant::ArrayOf({Variant(result.errorCount), errors, Variant(result.committed)});
}

// The error count is checked only for its range, and is taken as sent regardless of how many
// errors the array holds. Current values may be Empty or a one-dimensional array.
ApplyResult ApplyResultFromVariant(const Variant& value) {
  ApplyResult result;
  int64_t count = IntegerOf(Element(value, 0, "apply answer"), "error count");
  if (count < 0 || count > INT32_MAX) Malformed("the error count " + IntToStr(count));
  result.errorCount = static_cast<int>(count);
  const Variant& errors = Element(value, 1, "apply answer");
  CheckArray(errors, "apply errors");
  for (int i = 0; i < errors.Count(); ++i) {
    std::string what = "apply error " + IntToStr(i);
    const Variant& item = errors[i];
    ApplyError e;
    e.rowId = IntegerOf(Element(item, 0, what), what + " row id");
    e.message = TextOf(Element(item, 1, what), what + " message");
    e.errorCode = static_cast<int>(IntegerOf(Element(item, 2, what), what + " code"));
    e.previousError = static_cast<int>(IntegerOf(Element(item, 3, what), what + " previous code"));
    e.context = TextOf(Element(item, 4, what), what + " context");
    e.currentValues = Element(item, 5, what);
    if (!e.currentValues.IsEmpty()) CheckArray(e.currentValues, what + " current values");
    result.errors.push_back(std::move(e));
  }
  result.committed = BooleanOf(Element(value, 2, "apply answer"), "committed flag");
  return result;
}

// ---- applying a delta ------------------------------------------------------------------

namespace {

// Dates and booleans count as numbers here, so SameVersionValue compares them through AsFloat.
bool IsNumberLike(const Variant& v) {
  return v.IsNumeric() || v.Type() == VarType::kDate || v.Type() == VarType::kBoolean;
}

// A text's characters without trailing blanks. A narrow text's last bytes
// can only be blanks when they are single-byte characters: trail bytes of
// 936 and 950 lie above 0x3F.
std::u16string CharactersOf(const Variant& text, int codePage) {
  // Narrow texts are trimmed before conversion. Every trailing character at or below a space,
  // control characters included, is then cut from the wide result, so "AB  " and a wide "AB"
  // compare equal.
  std::u16string wide = text.Type() == VarType::kWideString ? text.RawWideString()
                                                             : AnsiToWide(TrimRight(text.RawString()), codePage);
  size_t end = wide.size();
  while (end > 0 && wide[end - 1] <= u' ') --end;
  wide.resize(end);
  return wide;
}

// An empty column list means the position is itself the column index. A position past the row's
// end reads as Null, so a shorter row compares as Nulls.
const Variant& ValueAt(const std::vector<Variant>& row, const std::vector<int>& columns, size_t position) {
  static const Variant kNull = Variant::Null();
  size_t index = columns.empty() ? position : static_cast<size_t>(columns[position]);
  return index < row.size() ? row[index] : kNull;
}

}  // namespace

// A blank matches only another blank. Two integers compare exactly. Any other numeric pairing
// compares as floats, so integer 5 equals a text "5.0" when it converts, and a text that fails to
// convert never matches. Two narrow texts compare bytes after trimming trailing blanks, and mixed
// or wide texts compare characters. Anything else uses Variant equality.
bool SameVersionValue(const Variant& held, const Variant& original, int codePage) {
  if (held.IsBlank() || original.IsBlank()) return held.IsBlank() && original.IsBlank();
  if (IsNumberLike(held) || IsNumberLike(original)) {
    if (held.Type() == VarType::kInteger && original.Type() == VarType::kInteger) {
      return held.AsInt64() == original.AsInt64();
    }
    try {
      return held.AsFloat() == original.AsFloat();
    } catch (const Exception&) {
      return false;  // a text that is no number
    }
  }
  if (held.IsText() && original.IsText()) {
    if (held.Type() == VarType::kString && original.Type() == VarType::kString) {
      return TrimRight(held.RawString()) == TrimRight(original.RawString());
    }
    return CharactersOf(held, codePage) == CharactersOf(original, codePage);
  }
  return held == original;
}

// Given a version position, only that value decides. Without one, every position is compared: all
// mapped columns, or with no mapping as many as the longer row holds.
bool RowUnchanged(const std::vector<Variant>& held, const std::vector<Variant>& originals,
                  const std::vector<int>& columns, int versionPosition, int codePage) {
  if (versionPosition >= 0) {
    const size_t p = static_cast<size_t>(versionPosition);
    return SameVersionValue(ValueAt(held, columns, p), ValueAt(originals, columns, p), codePage);
  }
  const size_t positions = columns.empty() ? std::max(held.size(), originals.size()) : columns.size();
  for (size_t p = 0; p < positions; ++p) {
    if (!SameVersionValue(ValueAt(held, columns, p), ValueAt(originals, columns, p), codePage)) return false;
  }
  return true;
}

// The current values go back to the client with the error code and the protocol's fixed message.
void RefuseChangedRow(Variant current) {
  throw ERowRefused(kApplyErrorChanged, kApplyChangedMessage, std::move(current));
}

void RefuseKeyViolation(Variant current) {
  throw ERowRefused(kApplyErrorKeyViolation, kApplyKeyViolationMessage, std::move(current));
}

// Database and conversion errors become invalid-row refusals, so one bad row does not end the
// delta. Any other exception passes to the caller.
std::optional<ERowRefused> TryApplyRow(const std::function<void()>& step) {
  try {
    step();
  } catch (const ERowRefused& refusal) {
    return refusal;
  } catch (const EDatabaseError& e) {
    return ERowRefused(kApplyErrorInvalid, e.Message());
  } catch (const EConvertError& e) {
    return ERowRefused(kApplyErrorInvalid, e.Message());
  }
  return std::nullopt;
}

// previousError keeps its default. With maxErrors 2 the third refusal returns false and clears
// committed; a negative maxErrors never stops.
bool RecordRefusal(ApplyResult& result, const DeltaChange& change, const ERowRefused& refusal, int maxErrors) {
  ApplyError error;
  error.rowId = change.rowId;
  error.message = refusal.Message();
  error.errorCode = refusal.Code();
  error.context = change.kind == ukInsert ? "Insert" : change.kind == ukDelete ? "Delete" : "Modify";
  error.currentValues = refusal.Current();
  result.errors.push_back(std::move(error));
  if (maxErrors >= 0 && static_cast<int>(result.errors.size()) > maxErrors) {
    result.committed = false;
    return false;
  }
  return true;
}

// ---- TProviderServer ------------------------------------------------------------------

TProviderServer::TProviderServer(std::string className) : TDispatchObject(std::move(className)) {
  // Each method is registered with its minimum and maximum argument counts. The first argument is
  // always the provider name, resolved by ProviderOf. Counts may be -1, which the providers treat
  // as no limit, and values above INT32_MAX are refused before the narrowing cast.
  AddMethod(kAsGetProviderNames, 0, 0, [this](VarArgs&) {
    std::vector<Variant> names;
    for (const std::string& name : ProviderNames()) names.emplace_back(name);
    return Variant::ArrayOf(names);
  });
  AddMethod(kAsGetFieldDefs, 1, 1, [this](VarArgs& a) { return FieldDefsToVariant(ProviderOf(a[0])->GetFieldDefs()); });
  AddMethod(kAsDataRequest, 2, 2, [this](VarArgs& a) { return ProviderOf(a[0])->DataRequest(a[1]); });
  AddMethod(kAsOpen, 4, 4, [this](VarArgs& a) {
    int64_t packetRecords = IntegerOf(a[3], "packet size");
    if (packetRecords < -1 || packetRecords > INT32_MAX) Malformed("the packet size " + IntToStr(packetRecords));
    return OpenResultToVariant(ProviderOf(a[0])->Open(a[1], a[2], static_cast<int>(packetRecords)));
  });
  AddMethod(kAsGetRecords, 3, 3, [this](VarArgs& a) {
    int64_t count = IntegerOf(a[2], "row count");
    if (count < -1 || count > INT32_MAX) Malformed("the row count " + IntToStr(count));
    return PacketToVariant(ProviderOf(a[0])->GetRecords(IntegerOf(a[1], "cursor"), static_cast<int>(count)));
  });
  AddMethod(kAsGetRecordCount, 2, 2,
            [this](VarArgs& a) { return Variant(ProviderOf(a[0])->GetRecordCount(IntegerOf(a[1], "cursor"))); });
  AddMethod(kAsApplyUpdates, 3, 3, [this](VarArgs& a) {
    int64_t maxErrors = IntegerOf(a[2], "maximum error count");
    if (maxErrors < -1 || maxErrors > INT32_MAX) Malformed("the maximum error count " + IntToStr(maxErrors));
    return ApplyResultToVariant(ProviderOf(a[0])->ApplyUpdates(DeltaFromVariant(a[1]), static_cast<int>(maxErrors)));
  });
  AddMethod(kAsClose, 2, 2, [this](VarArgs& a) {
    ProviderOf(a[0])->CloseCursor(IntegerOf(a[1], "cursor"));
    return Variant();
  });
}

// A name already present is matched without regard to case and its provider is replaced. The entry
// keeps its first spelling and position.
void TProviderServer::RegisterProvider(const std::string& name, std::shared_ptr<IProvider> provider) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : providers_) {
    if (SameText(entry.first, name)) {
      entry.second = std::move(provider);
      return;
    }
  }
  providers_.emplace_back(name, std::move(provider));
}

// Returns a shared_ptr copy, so a caller keeps the provider alive even if it is replaced during
// the call.
std::shared_ptr<IProvider> TProviderServer::FindProvider(std::string_view name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : providers_)
    if (SameText(entry.first, name)) return entry.second;
  return nullptr;
}

std::vector<std::string> TProviderServer::ProviderNames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : providers_) names.push_back(entry.first);
  return names;
}

std::shared_ptr<IProvider> TProviderServer::ProviderOf(const Variant& name) const {
  std::string text = TextOf(name, "provider name");
  std::shared_ptr<IProvider> provider = FindProvider(text);
  if (provider == nullptr) throw EDatabaseError("Provider '" + text + "' not found");
  return provider;
}

// ---- TRemoteProvider ---------------------------------------------------------------------

TRemoteProvider::TRemoteProvider(Variant appServer, std::string providerName)
    : appServer_(std::move(appServer)), providerName_(std::move(providerName)) {}

// Puts the provider name first, where every TProviderServer method reads it as a[0].
Variant TRemoteProvider::Call(const char* method, VarArgs args) {
  args.insert(args.begin(), Variant(providerName_));
  return DispatchInvoke(appServer_, method, args);
}

std::vector<TFieldDef> TRemoteProvider::GetFieldDefs() { return FieldDefsFromVariant(Call(kAsGetFieldDefs, {})); }

Variant TRemoteProvider::DataRequest(const Variant& data) { return Call(kAsDataRequest, {data}); }

ProviderOpenResult TRemoteProvider::Open(const Variant& condition, const Variant& order, int packetRecords) {
  return OpenResultFromVariant(Call(kAsOpen, {condition, order, Variant(packetRecords)}));
}

ProviderPacket TRemoteProvider::GetRecords(int64_t cursor, int count) {
  return PacketFromVariant(Call(kAsGetRecords, {Variant(cursor), Variant(count)}));
}

// The reply goes through IntegerOf, so a whole-number float is accepted.
int64_t TRemoteProvider::GetRecordCount(int64_t cursor) {
  return IntegerOf(Call(kAsGetRecordCount, {Variant(cursor)}), "record count");
}

ApplyResult TRemoteProvider::ApplyUpdates(const Delta& delta, int maxErrors) {
  return ApplyResultFromVariant(Call(kAsApplyUpdates, {DeltaToVariant(delta), Variant(maxErrors)}));
}

void TRemoteProvider::CloseCursor(int64_t cursor) { Call(kAsClose, {Variant(cursor)}); }

// ---- remote-server components --------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCustomRemoteServer, TComponent);
PELLOR_DEFINE_CLASS(TLocalConnection, TCustomRemoteServer);

// The name appears in quotes in the message only when one is set.
Variant TLocalConnection::GetServer() {
  if (!appServer_.IsDispatch()) {
    throw EConnectionError("The connection " + (Name().empty() ? std::string("") : "'" + Name() + "' ") +
                           "has no application server");
  }
  return appServer_;
}

}  // namespace pellor
