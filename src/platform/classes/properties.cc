/*
 * Reads and writes an object's published properties, events and handlers by name at run time. Each
 * TClassInfo builds its own TPropertyTable once, on first use, from its definer. Look-ups walk the
 * parent chain from the most derived class, so a redeclared name shadows the ancestor's entry.
 * Access by name first resolves a dotted path with Walk into a Target (object, property, component
 * context). It then converts between Variant or text forms and the accessor that the property's
 * kind carries, raising EPropertyError with a description of the object on every refusal.
 * Component references resolve names through the owner chain of that context, and BindEvent joins
 * event slots to handler methods whose std::function signatures match.
 */
#include "platform/classes/properties.h"

#include <algorithm>
#include <cstdio>

#include "platform/classes/component.h"
#include "platform/rtl/strutils.h"

namespace pellor {

// ---- Names and tables --------------------------------------------------------

int TEnumInfo::Ordinal(std::string_view name) const {
  // Linear scan in ordinal order; the index of the first name that matches without regard to case
  // is the ordinal, so {"alNone","alTop"} gives 1 for "ALTOP".
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameText(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// Case is ignored and the first matching entry wins, so a map listing two names for one value
// accepts both.
std::optional<int64_t> TIdentMap::ValueOf(std::string_view name) const {
  for (const TIdentEntry& entry : entries) {
    if (SameText(entry.name, name)) return entry.value;
  }
  return std::nullopt;
}

// Exact numeric comparison, first entry wins; several names for one value always show as the
// earliest listed.
std::optional<std::string_view> TIdentMap::NameOf(int64_t value) const {
  for (const TIdentEntry& entry : entries) {
    if (entry.value == value) return entry.name;
  }
  return std::nullopt;
}

std::string Int32ToIdentText(int32_t value, const TIdentMap& names) {
  // The int32 is widened with its sign before it is compared with the entries' int64 values.
  if (auto name = names.NameOf(value)) return std::string(*name);
  char buffer[16];
  // The cast to uint32 keeps the bit pattern, so -1 prints as "$FFFFFFFF"; nine characters plus
  // the terminator fit the 16-byte buffer.
  std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<uint32_t>(value));
  return buffer;
}

std::optional<int32_t> IdentTextToInt32(std::string_view text, const TIdentMap& names) {
  std::string trimmed = Trim(text);
  // A name of the map takes precedence over numeric parsing of the same text.
  if (auto value = names.ValueOf(trimmed)) return static_cast<int32_t>(*value);
  auto number = TryStrToInt64(trimmed);
  // Both signed and unsigned 32-bit ranges are accepted: -5 and 4294967291 each pass.
  if (!number || *number < INT32_MIN || *number > static_cast<int64_t>(UINT32_MAX)) return std::nullopt;
  // Going through uint32 wraps the unsigned range: 4294967291 becomes 0xFFFFFFFB, read as int32
  // -5, and 2147483653 becomes -2147483643.
  return static_cast<int32_t>(static_cast<uint32_t>(*number));
}

// These names appear in refusal messages through TypeName when a property has no enum, object or
// ident type of its own.
const char* PropKindName(PropKind kind) {
  switch (kind) {
    case PropKind::kInteger: return "Integer";
    case PropKind::kFloat: return "Float";
    case PropKind::kText: return "String";
    case PropKind::kChar: return "Char";
    case PropKind::kEnum: return "Enumeration";
    case PropKind::kBoolean: return "Boolean";
    case PropKind::kSet: return "Set";
    case PropKind::kColor: return "TColor";
    case PropKind::kStrings: return "TStrings";
    case PropKind::kObject: return "Object";
    case PropKind::kFont: return "TFont";
    case PropKind::kReference: return "Component";
  }
  return "?";
}

// A property counts as writable only when the setter its kind uses is present, which is the
// accessor SetPropValue and the other writers call after RequireWritable.
bool TPropInfo::ReadOnly() const {
  switch (kind) {
    case PropKind::kFloat: return !setFloat;
    case PropKind::kText: return !setText;
    case PropKind::kStrings: return !setStrings;
    case PropKind::kObject:
    case PropKind::kFont: return true;  // the object itself stays; its properties change
    case PropKind::kReference: return !setReference;
    // Integer, char, enum, boolean, set and colour all write through setOrdinal.
    default: return !setOrdinal;
  }
}

namespace {

// Case-insensitive search over one class's own list; returns a raw pointer owned by the unique_ptr
// in the list.
template <class Info>
const Info* FindByName(const std::vector<std::unique_ptr<Info>>& list, std::string_view name) {
  for (const auto& info : list) {
    if (SameText(info->name, name)) return info.get();
  }
  return nullptr;
}

template <class Info>
void AddUnique(std::vector<std::unique_ptr<Info>>& list, Info info, const char* what) {
  // Uniqueness is checked only within one class's table, so a derived class may redeclare an
  // ancestor's name, while "caption" after "Caption" in the same class throws.
  if (FindByName(list, info.name) != nullptr) {
    throw EPropertyError(std::string(what) + " '" + info.name + "' is declared twice");
  }
  // Entries are stored behind unique_ptr so pointers handed out stay valid as the vector grows.
  list.push_back(std::make_unique<Info>(std::move(info)));
}

}  // namespace

// The third argument only supplies the word that begins the duplicate-name message.
void TPropertyTable::AddProperty(TPropInfo info) { AddUnique(properties_, std::move(info), "Property"); }
void TPropertyTable::AddEvent(TEventInfo info) { AddUnique(events_, std::move(info), "Event"); }
void TPropertyTable::AddHandler(THandlerInfo info) { AddUnique(handlers_, std::move(info), "Handler"); }

// These search only the entries this class declared itself; TClassInfo walks the parents.
const TPropInfo* TPropertyTable::FindProperty(std::string_view name) const { return FindByName(properties_, name); }
const TEventInfo* TPropertyTable::FindEvent(std::string_view name) const { return FindByName(events_, name); }
const THandlerInfo* TPropertyTable::FindHandler(std::string_view name) const { return FindByName(handlers_, name); }

// The table is not built here; Table builds it lazily from define_.
TClassInfo::TClassInfo(std::string_view name, const TClassInfo* parent, Definer define)
    : name_(name), parent_(parent), define_(define) {}

TClassInfo::~TClassInfo() = default;

const TPropertyTable& TClassInfo::Table() const {
  // call_once builds the table exactly once even when several threads ask first; a null definer
  // leaves an empty table.
  std::call_once(built_, [this] {
    auto table = std::make_unique<TPropertyTable>();
    if (define_ != nullptr) define_(*table);
    // table_ is assigned only after the definer finishes, and a definer that throws leaves the
    // flag unset so the next call retries.
    table_ = std::move(table);
  });
  return *table_;
}

// The walk starts at this class, so a class inherits from itself.
bool TClassInfo::InheritsFrom(std::string_view className) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (SameText(c->name_, className)) return true;
  }
  return false;
}

// Compares identities, not names, so two distinct class infos with equal names differ here.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (c == &other) return true;
  }
  return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  // Most derived class first, so a redeclared property shadows the ancestor's declaration.
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (const TPropInfo* info = c->Table().FindProperty(name)) return info;
  }
  return nullptr;
}

const TEventInfo* TClassInfo::FindEvent(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (const TEventInfo* info = c->Table().FindEvent(name)) return info;
  }
  return nullptr;
}

const THandlerInfo* TClassInfo::FindHandler(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (const THandlerInfo* info = c->Table().FindHandler(name)) return info;
  }
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
  std::vector<const TClassInfo*> chain;
  // The chain is collected from this class upwards, then read in reverse so the root's properties
  // come first.
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) chain.push_back(c);
  std::vector<const TPropInfo*> result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const auto& info : (*it)->Table().Properties()) {
      auto same = std::find_if(result.begin(), result.end(),
                               [&](const TPropInfo* p) { return SameText(p->name, info->name); });
      // A redeclaration replaces the earlier pointer in place: if TControl lists Caption at index
      // 2 and TFoo redeclares it, index 2 now holds TFoo's entry.
      if (same != result.end()) {
        *same = info.get();
      } else {
        result.push_back(info.get());
      }
    }
  }
  return result;
}

// ---- Paths ------------------------------------------------------------------------

namespace {

// Gives "edName (TEdit)" for a named component, else just the class name, for messages.
std::string Describe(const TPersistent& object) {
  const auto* component = dynamic_cast<const TComponent*>(&object);
  if (component != nullptr && !component->Name().empty()) {
    return component->Name() + " (" + object.ClassName() + ")";
  }
  return object.ClassName();
}

std::string TypeName(const TPropInfo& info) {
  // Checked before idents, so a boolean shows "Boolean" through kBooleanInfo, and a set prefixes
  // "set of".
  if (info.enumType != nullptr) {
    return info.kind == PropKind::kSet ? "set of " + std::string(info.enumType->typeName)
                                       : std::string(info.enumType->typeName);
  }
  if (info.objectClass != nullptr) return info.objectClass->ClassName();
  if (info.idents != nullptr) return std::string(info.idents->typeName);
  return PropKindName(info.kind);
}

// Builds messages of the form "Invalid value 'x' for property 'Align' (TAlign) of pnl (TPanel):
// why", the reason part appearing only when given.
[[noreturn]] void RefuseValue(const TPersistent& object, const TPropInfo& info, const std::string& shown,
                              const std::string& why = "") {
  throw EPropertyError("Invalid value '" + shown + "' for property '" + info.name + "' (" + TypeName(info) +
                       ") of " + Describe(object) + (why.empty() ? "" : ": " + why));
}

// What a path leads to: the object holding the last property, the property,
// and the component whose owners resolve component names.
struct Target {
  TPersistent* object;
  const TPropInfo* info;
  // Starts as the path's first object when it is a component and moves only to later objects that
  // are components; null when none was.
  TComponent* context;
};

// Looks through the object's whole class chain, so inherited properties are found.
const TPropInfo* RequireProperty(const TPersistent& object, std::string_view name) {
  const TPropInfo* info = object.ClassType().FindProperty(name);
  if (info == nullptr) {
    throw EPropertyError("Property '" + std::string(name) + "' does not exist in " + Describe(object));
  }
  return info;
}

bool IsObjectKind(PropKind kind) {
  // Reference is included so a path may continue through a referenced component to its properties.
  return kind == PropKind::kObject || kind == PropKind::kFont || kind == PropKind::kReference;
}

Target Walk(const TPersistent& start, std::string_view path) {
  // Walk takes a const start for readers but hands back a mutable object so writers can call
  // setters on it.
  TPersistent* object = const_cast<TPersistent*>(&start);
  TComponent* context = dynamic_cast<TComponent*>(object);
  std::vector<std::string> segments = SplitString(path, ".");
  // No bound is needed: the loop returns at the last segment or throws before it.
  for (size_t i = 0;; ++i) {
    std::string name = Trim(segments[i]);
    if (name.empty()) {
      throw EPropertyError("Property path '" + std::string(path) + "' of " + Describe(start) + " has an empty name");
    }
    const TPropInfo* info = RequireProperty(*object, name);
    // The last segment is never followed into, so it may be a property of any kind.
    if (i + 1 == segments.size()) return {object, info, context};
    if (!IsObjectKind(info->kind)) {
      throw EPropertyError("Property '" + info->name + "' of " + Describe(*object) +
                           " is no object, so '" + std::string(path) + "' leads nowhere");
    }
    // Only intermediate segments call getObject, which IsObjectKind guarantees the property
    // carries.
    TPersistent* next = info->getObject(*object);
    if (next == nullptr) {
      throw EPropertyError("Property '" + info->name + "' of " + Describe(*object) + " is not set, so '" +
                           std::string(path) + "' leads nowhere");
    }
    object = next;
    // For "Font.Color" on a component, context stays the component unless the font object is
    // itself a TComponent.
    if (auto* component = dynamic_cast<TComponent*>(object)) context = component;
  }
}

void RequireWritable(const Target& t) {
  if (t.info->ReadOnly()) {
    throw EPropertyError("Property '" + t.info->name + "' of " + Describe(*t.object) + " is read-only");
  }
}

// ---- Component references -----------------------------------------------------------

// The components whose owned components a reference name is looked up in:
// the owners of `context` from the nearest outwards, or `context` itself when
// it has no owner.
std::vector<TComponent*> LookupRoots(TComponent* context) {
  // A null context yields no roots, so every name lookup fails.
  std::vector<TComponent*> roots;
  if (context == nullptr) return roots;
  if (context->Owner() == nullptr) {
    // An unowned component is its own root; an owned one is excluded and searched only as one of
    // its owner's components.
    roots.push_back(context);
  } else {
    // For a button owned by a form owned by an application the roots are [form, application],
    // nearest first.
    for (TComponent* root = context->Owner(); root != nullptr; root = root->Owner()) roots.push_back(root);
  }
  return roots;
}

TComponent* FindInRoots(const std::vector<TComponent*>& roots, std::string_view name) {
  for (TComponent* root : roots) {
    // Each root matches its own name before its owned components, so a reference may point at the
    // owner itself.
    if (SameText(root->Name(), name)) return root;
    if (TComponent* found = root->FindComponent(name)) return found;
  }
  return nullptr;
}

// Resolves "name" or "Owner.name"; nullptr when not found.
TComponent* ResolveReference(TComponent* context, std::string_view text) {
  std::vector<TComponent*> roots = LookupRoots(context);
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) return FindInRoots(roots, text);
  TComponent* owner = FindInRoots(roots, Trim(text.substr(0, dot)));
  return owner != nullptr ? owner->FindComponent(Trim(text.substr(dot + 1))) : nullptr;
}

// Writes the shortest name that ResolveReference can read back: the bare name when it resolves to
// the same component from this context, else "Owner.Name".
std::string ReferenceName(TComponent* context, const TPersistent* target) {
  const auto* component = dynamic_cast<const TComponent*>(target);
  // An unset reference or a non-component gives the empty text.
  if (component == nullptr) return "";
  if (ResolveReference(context, component->Name()) == component) return component->Name();
  const TComponent* owner = component->Owner();
  if (owner != nullptr && !owner->Name().empty()) return owner->Name() + "." + component->Name();
  // With an unnamed owner there is no qualified form, so the bare name is written even though it
  // may resolve elsewhere.
  return component->Name();
}

// ---- Value conversions ----------------------------------------------------------------

std::string Shown(const Variant& value) {
  // Used only for messages; a value whose text conversion throws shows as "?" rather than
  // replacing the refusal.
  if (value.IsNull()) return "Null";
  if (value.IsArray()) return "(array)";
  if (value.IsDispatch()) return "(object)";
  try {
    return value.AsString();
  } catch (const Exception&) {
    return "?";
  }
}

// Integer value of a non-text Variant; nullopt for null, arrays and objects.
std::optional<int64_t> NumberOf(const Variant& value) {
  // A text or other scalar whose conversion throws also gives nullopt, which callers turn into a
  // refusal.
  if (value.IsNull() || value.IsArray() || value.Type() == VarType::kDispatch) return std::nullopt;
  try {
    return value.AsInt64();
  } catch (const Exception&) {
    return std::nullopt;
  }
}

std::string SetText(const TEnumInfo& type, uint64_t bits) {
  std::string text = "[";
  // Bits beyond the named values or the 64th are not shown: with names
  // {fsBold,fsItalic,fsUnderline}, bits 5 gives "[fsBold,fsUnderline]".
  for (size_t i = 0; i < type.names.size() && i < 64; ++i) {
    if ((bits >> i) & 1) {
      if (text.size() > 1) text += ",";
      text += type.names[i];
    }
  }
  return text + "]";
}

std::optional<uint64_t> ParseSet(const TEnumInfo& type, std::string_view text) {
  std::string body = Trim(text);
  // Brackets are optional, but an opening one needs a closing one; "[" alone fails because its
  // last character is not "]".
  if (!body.empty() && body.front() == '[') {
    if (body.back() != ']') return std::nullopt;
    body = body.substr(1, body.size() - 2);
  }
  uint64_t bits = 0;
  // Empty text and "[]" both give the empty set.
  if (Trim(body).empty()) return bits;
  for (const std::string& part : SplitString(body, ",")) {
    int ordinal = type.Ordinal(Trim(part));
    // Any unknown name refuses the whole text; "[fsBold, fsUnderline]" gives 1|4 = 5.
    if (ordinal < 0 || ordinal >= 64) return std::nullopt;
    bits |= uint64_t{1} << ordinal;
  }
  return bits;
}

std::optional<int64_t> ParseBoolean(std::string_view text) {
  std::string trimmed = Trim(text);
  if (SameText(trimmed, "True")) return 1;
  if (SameText(trimmed, "False")) return 0;
  // Any integer text counts, non-zero being true: "2" gives 1.
  if (auto number = TryStrToInt64(trimmed)) return *number != 0 ? 1 : 0;
  return std::nullopt;
}

// The ordinal a Variant gives for an ordinal-kind property, or a refusal.
int64_t OrdinalFor(const Target& t, const Variant& value) {
  const TPropInfo& info = *t.info;
  const std::string shown = Shown(value);
  // Each refusal carries the value as Shown renders it, with an optional reason.
  auto refuse = [&](const std::string& why = "") { RefuseValue(*t.object, info, shown, why); };

  switch (info.kind) {
    case PropKind::kInteger: {
      std::optional<int64_t> number;
      if (value.IsText()) {
        std::string text = Trim(value.AsString());
        // Names of the ident map are tried before numbers, so a name that parses as a number still
        // resolves as the name.
        if (info.idents != nullptr) number = info.idents->ValueOf(text);
        if (!number) number = TryStrToInt64(text);
      } else {
        number = NumberOf(value);
      }
      if (!number) refuse();
      // The range comes from the builder's C++ type: for a uint8_t property "300" is refused as
      // out of range 0..255.
      if (*number < info.minValue || *number > info.maxValue) {
        refuse("out of range " + IntToStr(info.minValue) + ".." + IntToStr(info.maxValue));
      }
      return *number;
    }
    case PropKind::kChar: {
      if (value.IsText()) {
        std::string text = value.AsString();
        // Empty text gives 0, a single byte its unsigned value, so "A" gives 65.
        if (text.size() <= 1) return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        // "#n" is the form GetPropText writes for unprintable bytes, so "#9" reads back as 9.
        if (text[0] == '#') {
          if (auto code = TryStrToInt(text.substr(1)); code && *code >= 0 && *code <= 255) return *code;
        }
        refuse("one character expected");
      }
      auto number = NumberOf(value);
      if (!number || *number < 0 || *number > 255) refuse();
      return *number;
    }
    case PropKind::kEnum: {
      const int64_t count = static_cast<int64_t>(info.enumType->names.size());
      std::optional<int64_t> ordinal;
      if (value.IsText()) {
        std::string text = Trim(value.AsString());
        // Numeric text is tried first, so "1" selects ordinal 1 even if a value name happened to
        // read "1".
        ordinal = TryStrToInt64(text);
        if (!ordinal) {
          int found = info.enumType->Ordinal(text);
          if (found >= 0) ordinal = found;
        }
      } else if (value.Type() == VarType::kBoolean) {
        ordinal = value.AsBoolean() ? 1 : 0;  // the ordinal of a boolean, not -1
      } else {
        ordinal = NumberOf(value);
      }
      // Only ordinals 0..count-1 pass; with three names, 3 is refused.
      if (!ordinal || *ordinal < 0 || *ordinal >= count) refuse();
      return *ordinal;
    }
    case PropKind::kBoolean: {
      if (value.Type() == VarType::kBoolean) return value.AsBoolean() ? 1 : 0;
      std::optional<int64_t> flag;
      if (value.IsText()) {
        flag = ParseBoolean(value.AsString());
      } else if (auto number = NumberOf(value)) {
        flag = *number != 0 ? 1 : 0;
      }
      if (!flag) refuse();
      return *flag;
    }
    case PropKind::kSet: {
      const size_t count = info.enumType->names.size();
      // Mask of the valid bits: three names give 0b111; 64 or more names would overflow the shift,
      // so every bit is allowed.
      const uint64_t all = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
      std::optional<uint64_t> bits;
      if (value.IsText()) {
        bits = ParseSet(*info.enumType, value.AsString());
      } else if (auto number = NumberOf(value); number && *number >= 0) {
        bits = static_cast<uint64_t>(*number);
      }
      // Bits outside the named values refuse: with three names, 8 is refused.
      if (!bits || (*bits & ~all) != 0) refuse();
      return static_cast<int64_t>(*bits);
    }
    case PropKind::kColor: {
      std::optional<int32_t> color;
      if (value.IsText()) {
        color = IdentTextToInt32(value.AsString(), *info.idents);
      } else if (auto number = NumberOf(value); number && *number >= INT32_MIN && *number <= UINT32_MAX) {
        color = static_cast<int32_t>(static_cast<uint32_t>(*number));
      }
      if (!color) refuse();
      return *color;
    }
    default:
      break;
  }
  // Kinds without an ordinal form end in a refusal here.
  RefuseValue(*t.object, info, shown);
}

TStringList LinesOf(const Target& t, const Variant& value) {
  TStringList lines;
  if (value.IsArray()) {
    // Only a flat array of lines is taken; each element must itself be a scalar.
    if (value.Dims() != 1) RefuseValue(*t.object, *t.info, Shown(value), "one-dimensional array expected");
    for (const Variant& line : value.Elements()) {
      if (line.IsArray() || line.IsDispatch()) RefuseValue(*t.object, *t.info, Shown(value));
      lines.Add(VarToStr(line));
    }
    return lines;
  }
  if (value.IsDispatch()) RefuseValue(*t.object, *t.info, Shown(value));
  // Non-array text is split into lines by the string list itself.
  lines.SetText(VarToStr(value));
  return lines;
}

}  // namespace

// ---- Access by name -----------------------------------------------------------------

const TPropInfo* FindPropInfo(const TPersistent& instance, std::string_view name) {
  // Only one trimmed segment; dotted paths are not followed here, unlike IsPublishedProp.
  return instance.ClassType().FindProperty(Trim(name));
}

bool IsPublishedProp(const TPersistent& instance, std::string_view path) {
  try {
    // False also when an intermediate segment is no object or is unset, since Walk throws there;
    // other exception types pass through.
    Walk(instance, path);
    return true;
  } catch (const EPropertyError&) {
    return false;
  }
}

namespace {

Variant ValueOf(const Target& t) {
  const TPropInfo& info = *t.info;
  switch (info.kind) {
    case PropKind::kInteger:
    case PropKind::kColor: return Variant(info.getOrdinal(*t.object));
    case PropKind::kFloat: return Variant(info.getFloat(*t.object));
    case PropKind::kText: return Variant(info.getText(*t.object));
    case PropKind::kChar: {
      int64_t code = info.getOrdinal(*t.object);
      // Code 0 reads as the empty text, matching OrdinalFor, which writes 0 for empty text.
      return Variant(code == 0 ? std::string() : std::string(1, static_cast<char>(code)));
    }
    case PropKind::kEnum: {
      int64_t ordinal = info.getOrdinal(*t.object);
      // An ordinal outside the names is returned as a number rather than refused.
      if (ordinal >= 0 && ordinal < static_cast<int64_t>(info.enumType->names.size())) {
        return Variant(std::string(info.enumType->names[ordinal]));
      }
      return Variant(ordinal);
    }
    case PropKind::kBoolean: return Variant(info.getOrdinal(*t.object) != 0);
    case PropKind::kSet: return Variant(SetText(*info.enumType, static_cast<uint64_t>(info.getOrdinal(*t.object))));
    case PropKind::kStrings: return Variant(info.getStrings(*t.object).Text());
    case PropKind::kReference: return Variant(ReferenceName(t.context, info.getObject(*t.object)));
    case PropKind::kObject:
    case PropKind::kFont:
      throw EPropertyError("Property '" + info.name + "' of " + Describe(*t.object) +
                           " is an object; address one of its properties (" + info.name + ".Name)");
  }
  // Reached only for a kind value outside the listed ones.
  return Variant();
}

}  // namespace

// Dotted paths are resolved first, then the Variant form is chosen by the last property's kind.
Variant GetPropValue(const TPersistent& instance, std::string_view path) {
  return ValueOf(Walk(instance, path));
}

std::string GetPropText(const TPersistent& instance, std::string_view path) {
  Target t = Walk(instance, path);
  const TPropInfo& info = *t.info;
  switch (info.kind) {
    case PropKind::kInteger: {
      int64_t value = info.getOrdinal(*t.object);
      if (info.idents != nullptr) {
        // A value without a name in the map falls back to decimal.
        if (auto name = info.idents->NameOf(value)) return std::string(*name);
      }
      return IntToStr(value);
    }
    case PropKind::kColor: return Int32ToIdentText(static_cast<int32_t>(info.getOrdinal(*t.object)), *info.idents);
    case PropKind::kFloat: return FloatToStr(info.getFloat(*t.object));
    case PropKind::kChar: {
      int64_t code = info.getOrdinal(*t.object);
      // Unprintable bytes use "#n": a tab gives "#9", 200 gives "#200", both accepted back by
      // SetPropValue.
      if (code < 32 || code > 126) return "#" + IntToStr(code);
      return std::string(1, static_cast<char>(code));
    }
    case PropKind::kBoolean: return info.getOrdinal(*t.object) != 0 ? "True" : "False";
    // Text, enum, set, strings and reference take their text from the Variant form.
    default: return ValueOf(t).AsString();
  }
}

void SetPropValue(TPersistent& instance, std::string_view path, const Variant& value) {
  Target t = Walk(instance, path);
  const TPropInfo& info = *t.info;
  // Object and font properties are refused before the read-only check, so the message steers to
  // their sub-properties.
  if (info.kind == PropKind::kObject || info.kind == PropKind::kFont) {
    throw EPropertyError("Property '" + info.name + "' of " + Describe(*t.object) +
                         " is an object; set one of its properties (" + info.name + ".Name)");
  }
  // After this check, the setter used for the kind below is present, since ReadOnly tests the same
  // accessor.
  RequireWritable(t);
  switch (info.kind) {
    case PropKind::kFloat: {
      std::optional<double> number;
      if (value.IsText()) {
        number = TryStrToFloat(value.AsString());
      } else if (!value.IsNull() && !value.IsArray() && value.Type() != VarType::kDispatch) {
        // A conversion that throws leaves number empty and ends in the refusal below.
        try {
          number = value.AsFloat();
        } catch (const Exception&) {
        }
      }
      if (!number) RefuseValue(*t.object, info, Shown(value));
      info.setFloat(*t.object, *number);
      return;
    }
    case PropKind::kText:
      if (value.IsArray() || value.IsDispatch()) RefuseValue(*t.object, info, Shown(value));
      info.setText(*t.object, VarToStr(value));
      return;
    case PropKind::kStrings: info.setStrings(*t.object, LinesOf(t, value)); return;
    case PropKind::kReference: {
      // A blank value clears the reference without any lookup.
      if (value.IsBlank()) {
        info.setReference(*t.object, nullptr);
        return;
      }
      if (!value.IsText()) RefuseValue(*t.object, info, Shown(value), "a component name expected");
      std::string name = Trim(value.AsString());
      TComponent* component = nullptr;
      // Text that trims to empty also clears, passing nullptr to the setter.
      if (!name.empty()) {
        component = ResolveReference(t.context, name);
        if (component == nullptr) RefuseValue(*t.object, info, name, "no such component");
      }
      // The setter returns false only when the found component is not of the property's class.
      if (!info.setReference(*t.object, component)) {
        RefuseValue(*t.object, info, name, "the component is a " + component->ClassName());
      }
      return;
    }
    // Integer, char, enum, boolean, set and colour are converted by OrdinalFor, which refuses
    // before the setter runs.
    default: info.setOrdinal(*t.object, OrdinalFor(t, value)); return;
  }
}

TPersistent* GetObjectProp(const TPersistent& instance, std::string_view path) {
  Target t = Walk(instance, path);
  // The last segment is read, not walked through, so an unset property returns nullptr instead of
  // throwing.
  if (!IsObjectKind(t.info->kind)) {
    throw EPropertyError("Property '" + t.info->name + "' of " + Describe(*t.object) + " is no object");
  }
  return t.info->getObject(*t.object);
}

void SetReferenceProp(TPersistent& instance, std::string_view path, TComponent* target) {
  Target t = Walk(instance, path);
  if (t.info->kind != PropKind::kReference) {
    throw EPropertyError("Property '" + t.info->name + "' of " + Describe(*t.object) + " is no component reference");
  }
  RequireWritable(t);
  // A null target is always accepted by the builder's setter and clears the reference, so a false
  // result means a non-null target of the wrong class.
  if (!t.info->setReference(*t.object, target)) {
    RefuseValue(*t.object, *t.info, target->Name(), "the component is a " + target->ClassName());
  }
}

TStringList GetStringsProp(const TPersistent& instance, std::string_view path) {
  Target t = Walk(instance, path);
  if (t.info->kind != PropKind::kStrings) {
    throw EPropertyError("Property '" + t.info->name + "' of " + Describe(*t.object) + " is no string list");
  }
  // The getter builds a TStringList from the class's value, so changing it does not change the
  // object.
  return t.info->getStrings(*t.object);
}

void SetStringsProp(TPersistent& instance, std::string_view path, const TStringList& lines) {
  Target t = Walk(instance, path);
  if (t.info->kind != PropKind::kStrings) {
    throw EPropertyError("Property '" + t.info->name + "' of " + Describe(*t.object) + " is no string list");
  }
  // Replacement goes through the class's setter, which sees the whole new list.
  RequireWritable(t);
  t.info->setStrings(*t.object, lines);
}

// ---- Events ------------------------------------------------------------------------------

namespace {

const TEventInfo* RequireEvent(const TComponent& component, std::string_view event) {
  // The event name is trimmed before the look-up, which walks the component's class chain.
  const TEventInfo* info = component.ClassType().FindEvent(Trim(event));
  if (info == nullptr) {
    throw EPropertyError("Event '" + std::string(event) + "' does not exist in " + Describe(component));
  }
  return info;
}

}  // namespace

void BindEvent(TComponent& component, std::string_view event, TComponent& handlerOwner, std::string_view handler) {
  const TEventInfo* slot = RequireEvent(component, event);
  std::string handlerName = Trim(handler);
  // An empty handler name clears the slot before any owner or handler check.
  if (handlerName.empty()) {
    slot->clear(component);
    return;
  }
  bool ownerChain = false;
  // The chain starts at the component itself, so a component may serve its own events.
  for (const TComponent* c = &component; c != nullptr && !ownerChain; c = c->Owner()) ownerChain = c == &handlerOwner;
  if (!ownerChain) {
    throw EPropertyError("Handler '" + handlerName + "' of " + Describe(handlerOwner) + " cannot serve " +
                         Describe(component) + ": handlers come from the component or its owners");
  }
  // The handler is looked up in the handler owner's class chain, not the component's.
  const THandlerInfo* method = handlerOwner.ClassType().FindHandler(handlerName);
  if (method == nullptr) {
    throw EPropertyError("Handler '" + handlerName + "' does not exist in " + Describe(handlerOwner));
  }
  // Both signatures are typeid(std::function<Sig>), so equality makes the any_cast in the slot's
  // assign succeed on what bind returns.
  if (method->signature != slot->signature) {
    throw EPropertyError("Handler '" + method->name + "' of " + Describe(handlerOwner) + " does not fit event '" +
                         slot->name + "' of " + Describe(component));
  }
  slot->assign(component, method->bind(handlerOwner));
}

bool EventAssigned(const TComponent& component, std::string_view event) {
  // The slot's accessor takes a non-const object; the builder's version only tests whether the
  // std::function is set.
  return RequireEvent(component, event)->assigned(const_cast<TComponent&>(component));
}

}  // namespace pellor
