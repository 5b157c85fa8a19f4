/*
 * Converts forms, single values and dialogs between the GB and Big5 code pages for one form.
 * Construction copies the code pages and kinds from the client profile and takes the shared
 * translator when either kind converts. ConvertValue and RevertValue carry data values.
 * ConvertForm walks the form's owned components, consulting exceptionList_ as filled by
 * ConvertFormExcept, and changes their published fonts, texts, lists, styles and panels by
 * reflection. It then hands class-specific contents to a converter found by class name in a
 * mutex-guarded registry, where the nearest ancestor's entry wins.
 */
#include "module/language/code_converter.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "module/config/pellor_ini.h"
#include "platform/classes/properties.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/comctrls_views.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/stdctrls.h"

namespace pevf {

using pellor::PropKind;
using pellor::TComponent;
using pellor::TPropInfo;
using pellor::Variant;

// ---- Content converters -------------------------------------------------------------

std::string TContentConversion::Text(std::string_view text) const { return converter.ConvertText(kind, text); }

// Each line is replaced in place by its converted text.
void TContentConversion::Lines(pellor::TStringList& lines) const {
  for (int i = 0; i < lines.Count(); ++i) lines.Set(i, Text(lines[i]));
}

// The conversion's kind is not used here: the font always follows the converter's interface kind.
void TContentConversion::Font(pellor::TFont& font) const {
  TCodeConverter::SetFontForKind(converter.UIConvertKind(), font);
}

namespace {

// Items and columns are gathered before any is renamed: a sorted list view
// moves an item as its caption changes, and walking by index would then
// convert one item twice and skip another.
void ConvertListView(TComponent& component, const TContentConversion& conversion) {
  // Columns and items are converted whether or not the contents flag is set, unlike tree views and
  // grids.
  auto& view = static_cast<pellor::TListView&>(component);
  for (int i = 0; i < view.Columns().Count(); ++i) {
    pellor::TListColumn* column = view.Columns().Items(i);
    column->SetCaption(conversion.Text(column->Caption()));
  }
  std::vector<pellor::TListItem*> items;
  for (int i = 0; i < view.Items().Count(); ++i) items.push_back(view.Items().Item(i));
  for (pellor::TListItem* item : items) {
    // Sub-items are copied out, converted and written back as a whole list before the caption
    // changes.
    pellor::TStringList subItems = item->SubItems();
    conversion.Lines(subItems);
    item->SetSubItems(subItems);
    item->SetCaption(conversion.Text(item->Caption()));
  }
}

void ConvertTreeView(TComponent& component, const TContentConversion& conversion) {
  // Tree nodes count as large contents, so nothing happens without the contents flag.
  if (!conversion.contents) return;
  auto& view = static_cast<pellor::TTreeView&>(component);
  std::vector<pellor::TTreeNode*> nodes;
  for (int i = 0; i < view.Items().Count(); ++i) nodes.push_back(view.Items().Item(i));
  for (pellor::TTreeNode* node : nodes) node->SetText(conversion.Text(node->Text()));
}

// Every row and column from 0 is visited, fixed ones included. Empty cells are left untouched.
void ConvertGridCells(pellor::TStringGrid& grid, const TContentConversion& conversion) {
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int col = 0; col < grid.ColCount(); ++col) {
      const std::string& text = grid.Cells(col, row);
      if (!text.empty()) grid.SetCells(col, row, conversion.Text(text));
    }
  }
}

void ConvertStringGrid(TComponent& component, const TContentConversion& conversion) {
  if (conversion.contents) ConvertGridCells(static_cast<pellor::TStringGrid&>(component), conversion);
}

// The align grid's own converter wins over the string grid one, so it converts the cells itself,
// then each cell hint, its own fonts and its own text lists.
void ConvertStringAlignGrid(TComponent& component, const TContentConversion& conversion) {
  if (!conversion.contents) return;
  auto& grid = static_cast<pellor::TStringAlignGrid&>(component);
  ConvertGridCells(grid, conversion);
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int col = 0; col < grid.ColCount(); ++col) {
      const std::string& hint = grid.CellHint(col, row);
      if (!hint.empty()) grid.SetCellHint(col, row, conversion.Text(hint));
    }
  }
  for (pellor::TFont* font : grid.OwnFonts()) conversion.Font(*font);
  for (pellor::TStringList* lines : grid.OwnTextLists()) conversion.Lines(*lines);
}

// Keys are upper case, so registration and lookup ignore the case of class names.
struct ContentRegistry {
  std::mutex mutex;
  std::map<std::string, TContentConverter> byClass;  // upper-case class name
};

ContentRegistry& Contents() {
  // The registry is built on first use and never freed, so it stays usable during static
  // destruction. Function-local static initialisation runs once even across threads. The four
  // platform classes are put in here, so a later registration under one of their names replaces
  // them.
  static ContentRegistry* registry = [] {
    auto* made = new ContentRegistry();
    made->byClass["TLISTVIEW"] = ConvertListView;
    made->byClass["TTREEVIEW"] = ConvertTreeView;
    made->byClass["TSTRINGGRID"] = ConvertStringGrid;
    made->byClass["TSTRINGALIGNGRID"] = ConvertStringAlignGrid;
    return made;
  }();
  return *registry;
}

TContentConverter FindContentConverter(const pellor::TClassInfo* type) {
  ContentRegistry& registry = Contents();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // The walk goes from the component's class up its parents. For a class derived from TListView
  // with no entry of its own, ConvertListView is found at the first parent.
  for (; type != nullptr; type = type->ClassParent()) {
    auto found = registry.byClass.find(pellor::UpperCase(type->ClassName()));
    if (found != registry.byClass.end()) return found->second;
  }
  return nullptr;
}

// ---- Published properties ------------------------------------------------------------

// A published property of `kind` that can be written, or nullptr.
const TPropInfo* WritableProp(const TComponent& component, std::string_view name, PropKind kind) {
  const TPropInfo* info = pellor::FindPropInfo(component, name);
  // The kind must match exactly and the property must be writable; otherwise callers skip the
  // property.
  return info != nullptr && info->kind == kind && !info->ReadOnly() ? info : nullptr;
}

std::optional<int64_t> ItemIndexOf(const TComponent& component) {
  // Without a writable integer ItemIndex there is nothing to restore, and nullopt tells
  // RestoreItemIndex so.
  if (WritableProp(component, "ItemIndex", PropKind::kInteger) == nullptr) return std::nullopt;
  return pellor::GetPropValue(component, "ItemIndex").AsInt64();
}

int ItemCountOf(const TComponent& component) {
  const TPropInfo* items = pellor::FindPropInfo(component, "Items");
  // Components without a string-list Items property count 0 items, which makes every index out of
  // range for the restore.
  return items != nullptr && items->kind == PropKind::kStrings ? pellor::GetStringsProp(component, "Items").Count()
                                                               : 0;
}

// Selects item `index` again when converting the texts (or the style)
// dropped the selection: a combo box whose text was converted before its
// items found no item equal to it.
void RestoreItemIndex(TComponent& component, std::optional<int64_t> index) {
  // With 5 items, index 2 is restored; -1 (no selection) and 5 are not.
  if (!index || *index < 0 || *index >= ItemCountOf(component)) return;
  // The property is written only when converting changed the selection, which avoids a needless
  // change event.
  if (ItemIndexOf(component) != index) pellor::SetPropValue(component, "ItemIndex", Variant(*index));
}

// The properties ConvertForm converts, in the order it converts them.
constexpr const char* kFontProps[] = {"Font", "TitleFont"};
constexpr const char* kTextProps[] = {"Caption", "Hint", "ButtonHint", "Text"};
constexpr const char* kListProps[] = {"Items", "Lines"};

// Names in `kept` are already upper case, so only `name` is upper-cased here. An empty list keeps
// nothing.
bool Kept(const std::vector<std::string>& kept, std::string_view name) {
  return std::find(kept.begin(), kept.end(), pellor::UpperCase(name)) != kept.end();
}

}  // namespace

void RegisterContentConverter(std::string_view className, TContentConverter converter) {
  ContentRegistry& registry = Contents();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // The name is upper-cased the same way as in FindContentConverter, so "TListView" and
  // "tlistview" are one entry.
  registry.byClass[pellor::UpperCase(className)] = std::move(converter);
}

std::string StandardButtonCaption(std::string_view buttonName) {
  static const std::pair<const char*, const char*> kCaptions[] = {
      {"Yes", "&Yes"},       {"No", "&No"},         {"OK", "OK"},
      {"Cancel", "Cancel"},  {"Abort", "&Abort"},   {"Retry", "&Retry"},
      {"Ignore", "&Ignore"}, {"All", "&All"},       {"NoToAll", "N&o to All"},
      {"YesToAll", "Yes to &All"}, {"Help", "&Help"},
  };
  for (const auto& [name, caption] : kCaptions) {
    // Names match without regard to case: "notoall" gives "N&o to All". OK and Cancel have no
    // accelerator.
    if (pellor::SameText(name, buttonName)) return caption;
  }
  return std::string(buttonName);
}

// ---- TCodeConverter ------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCodeConverter, pellor::TComponent);

void TCodeConverter::DefineProperties(pellor::PropertyBuilder<TCodeConverter>& p) {
  // DesignType is published so that stored forms can carry it. Setting it changes nothing that the
  // constructor already read.
  p.Enum("DesignType", kDesignTypeInfo, &TCodeConverter::DesignType, &TCodeConverter::SetDesignType);
}

TCodeConverter::TCodeConverter(TComponent* owner) : TComponent(owner) {
  // Read here, while DesignType is still dtClient: a value stored with the
  // form arrives only after this, so the client profile is always the one.
  TPellorIniC profile;
  systemCodePage_ = profile.SystemCodePage;
  uiCodePage_ = profile.UICodePage;
  dbCodePage_ = profile.DBCodePage;
  uiConvertKind_ = profile.UIConvertKind;
  dbConvertKind_ = profile.DBConvertKind;
  // A GB interface over a Big5 database converts every value it shows,
  // though its forms stay as designed: the library serves either kind.
  if (uiConvertKind_ != 0 || dbConvertKind_ != 0) translator_ = SharedTranslatorOrRaise();
}

TCodeConverter::~TCodeConverter() = default;

// ---- Values ------------------------------------------------------------------------------

std::string TCodeConverter::ConvertText(int kind, std::string_view text) const {
  // Without a translator the text comes back as a copy. Otherwise every kind is handed to the
  // translator.
  if (translator_ == nullptr) return std::string(text);
  return translator_->Convert(kind, text);
}

Variant TCodeConverter::ConvertValue(int kind, const Variant& value) const {
  // Only the two text-converting kinds go further; any other kind, or no translator, returns the
  // value itself.
  if ((kind != kConvertBig5ToGB && kind != kConvertGBToBig5) || translator_ == nullptr) return value;
  switch (value.Type()) {
    case pellor::VarType::kString: return Variant(translator_->Convert(kind, value.RawString()));
    case pellor::VarType::kWideString: {
      // With kConvertGBToBig5, a wide text is narrowed in the GB code page, converted, and widened
      // from the Big5 one.
      const int from = kind == kConvertGBToBig5 ? pellor::kCodePageGB : pellor::kCodePageBig5;
      const int to = kind == kConvertGBToBig5 ? pellor::kCodePageBig5 : pellor::kCodePageGB;
      return Variant(
          pellor::AnsiToWide(translator_->Convert(kind, pellor::WideToAnsi(value.RawWideString(), from)), to));
    }
    case pellor::VarType::kArray: {
      // The copy keeps the array's shape, and each element is replaced by its converted value.
      // Elements of a one-dimensional array recurse, which reaches nested arrays.
      Variant converted = value;
      if (value.Dims() == 1) {
        for (int i = 0; i < converted.Count(); ++i) converted[i] = ConvertValue(kind, value[i]);
      } else if (value.Dims() == 2) {
        // Both dimensions are walked from index 0 to HighBound inclusive. Arrays of three or more
        // dimensions come back as an unchanged copy.
        for (int i = 0; i <= value.HighBound(1); ++i) {
          for (int j = 0; j <= value.HighBound(2); ++j) converted.At(i, j) = ConvertValue(kind, value.At(i, j));
        }
      }
      return converted;
    }
    default: return value;
  }
}

Variant TCodeConverter::RevertValue(int kind, const Variant& value) const {
  // The direction is inverted: with a UI kind of kConvertGBToBig5, reverting runs
  // kConvertBig5ToGB. Kinds 0, 3 and 4 map to 0, and the value returns untouched.
  const int back = kind == kConvertBig5ToGB ? kConvertGBToBig5 : kind == kConvertGBToBig5 ? kConvertBig5ToGB : 0;
  if (back == 0) return value;
  try {
    return ConvertValue(back, value);
  } catch (const std::exception&) {
    return value;
  }
}

Variant TCodeConverter::UIRevert(const Variant& value) const { return RevertValue(uiConvertKind_, value); }

// UIToDB inverts the database kind, so it undoes what DBToUI did.
Variant TCodeConverter::UIToDB(const Variant& value) const { return RevertValue(dbConvertKind_, value); }

// ---- Fonts and dialogs ------------------------------------------------------------------

void TCodeConverter::SetFontForKind(int kind, pellor::TFont& font) {
  font.SetName("SimSun");
  // Kinds 2 and 3 take the Big5 character set; every other value, including ones outside 0 to 4,
  // takes GB2312. The face is SimSun in every case.
  font.SetCharset(kind == 2 || kind == 3 ? pellor::CHINESEBIG5_CHARSET : pellor::GB2312_CHARSET);
}

int TCodeConverter::ShowConvertedMessage(const std::string& text, pellor::DialogKind kind,
                                         const std::vector<int>& buttons) {
  // No dialog is built for an empty text, and 0 is returned.
  if (text.empty()) return 0;
  pellor::MessageDialogRequest request;
  request.kind = kind;
  request.text = text;
  if (uiCodePage_ == "936" || systemCodePage_ == "936") request.text += "      ";
  pellor::TCustomForm* form = pellor::GetOwnerForm(this);
  if (form != nullptr && form->WindowState() == pellor::wsMinimized) form->SetWindowState(pellor::wsNormal);
  // Without an owner form, the dialog is titled with the application's title.
  request.caption = form != nullptr ? form->Caption() : pellor::Application().Title();
  // Buttons follow index order, not the order of `buttons`: {2, 0} shows button 0 first.
  // Duplicates give one button, and indices outside the table are ignored.
  for (int button = 0; button < pellor::kDialogButtonCount; ++button) {
    if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) continue;
    const char* name = pellor::kDialogButtonNames[button];
    request.buttons.push_back(pellor::DialogButton{name, StandardButtonCaption(name)});
  }
  // The first of OK, Yes and Retry that is present becomes the default. When none is present,
  // defaultButton keeps its initial value.
  for (const char* preferred : {"OK", "Yes", "Retry"}) {
    auto has = [preferred](const pellor::DialogButton& b) { return b.name == preferred; };
    if (std::any_of(request.buttons.begin(), request.buttons.end(), has)) {
      request.defaultButton = preferred;
      break;
    }
  }
  // A temporary font carries the face and character set of the interface kind into the request.
  pellor::TFont font;
  SetFontForKind(uiConvertKind_, font);
  request.fontName = font.Name();
  request.fontCharset = font.Charset();
  return pellor::CurrentPlatform().MessageDialog(request);
}

// ---- Forms -------------------------------------------------------------------------------

const std::string* TCodeConverter::ExceptionEntry(std::string_view componentName) const {
  const std::string name = pellor::UpperCase(componentName);
  for (const std::string& entry : exceptionList_.Lines()) {
    // Only the part before the first separator is compared, ignoring case; an entry without a
    // separator is compared whole. The first matching entry wins.
    if (pellor::UpperCase(std::string_view(entry).substr(0, entry.find(kExceptionSeparator))) == name) return &entry;
  }
  return nullptr;
}

void TCodeConverter::ConvertForm(pellor::TCustomForm& form, bool useExceptionList, bool convertContents) {
  // Without a translator or with UI kind 0, the form stays exactly as designed.
  if (translator_ == nullptr || uiConvertKind_ == 0) return;
  // The caption becomes Big5 only on a 950 system, whatever the UI kind; on other systems it stays
  // as designed.
  if (systemCodePage_ == "950") form.SetCaption(ConvertText(kConvertGBToBig5, form.Caption()));
  for (const char* name : {"Hint", "ButtonHint"}) {
    if (WritableProp(form, name, PropKind::kText) != nullptr) {
      pellor::SetPropValue(form, name, Variant(ConvertText(uiConvertKind_, pellor::GetPropText(form, name))));
    }
  }
  pellor::TScreen& screen = pellor::Screen();
  // These fonts belong to the screen, not the form, so each converted form sets them again.
  for (pellor::TFont* font : {screen.IconFont(), screen.HintFont(), screen.MenuFont()}) {
    SetFontForKind(uiConvertKind_, *font);
  }
  pellor::TApplication& application = pellor::Application();
  // The second toggle restores the ShowHint value. Only the switch itself is wanted.
  application.SetShowHint(!application.ShowHint());
  application.SetShowHint(!application.ShowHint());

  // Only components the form owns directly are visited.
  for (int i = 0; i < form.ComponentCount(); ++i) {
    TComponent& component = *form.Components(i);
    const std::string* entry = useExceptionList ? ExceptionEntry(component.Name()) : nullptr;
    // Unnamed components always get the full conversion, even if an entry with an empty name
    // exists.
    if (entry == nullptr || component.Name().empty()) {
      ConvertComponent(component, nullptr, convertContents);
      continue;
    }
    std::vector<std::string> kept;
    // For the entry Edit1, Text, Hint with kExceptionSeparator between the parts, `kept` becomes
    // {"TEXT", "HINT"}, trimmed and upper-cased. The bare entry Edit1 gives an empty list.
    for (std::string_view rest = *entry; rest.find(kExceptionSeparator) != std::string_view::npos;) {
      rest.remove_prefix(rest.find(kExceptionSeparator) + 1);
      kept.push_back(pellor::UpperCase(pellor::Trim(rest.substr(0, rest.find(kExceptionSeparator)))));
    }
    ConvertComponent(component, &kept, convertContents);
  }
}

void TCodeConverter::ConvertComponent(TComponent& component, const std::vector<std::string>* kept,
                                      bool convertContents) const {
  // Components with an entry return after this block, so the contents, combo box and menu steps
  // never reach them.
  if (kept != nullptr) {
    if (WritableProp(component, "ParentFont", PropKind::kBoolean) != nullptr) {
      pellor::SetPropValue(component, "ParentFont", Variant(false));
    }
    // An entry without properties keeps the component as designed.
    if (!kept->empty()) ConvertProperties(component, *kept);
    return;
  }
  // Order matters: properties, including Style, come first, so OwnerDrawPlainComboBox sees the
  // style that ConvertStyle left.
  ConvertProperties(component, {});
  ConvertContents(component, convertContents);
  OwnerDrawPlainComboBox(component);
  // Every menu reaching this point is owner-drawn, whatever its class.
  if (auto* menu = dynamic_cast<pellor::TMenu*>(&component)) menu->SetOwnerDraw(true);
}

void TCodeConverter::ConvertProperties(TComponent& component, const std::vector<std::string>& kept) const {
  // The selection is read before texts and style change, and RestoreItemIndex puts it back at the
  // end.
  const std::optional<int64_t> itemIndex = ItemIndexOf(component);
  for (const char* name : kFontProps) {
    const TPropInfo* info = pellor::FindPropInfo(component, name);
    if (Kept(kept, name) || info == nullptr || info->kind != PropKind::kFont) continue;
    // A font property whose object is not a TFont is skipped.
    if (auto* font = dynamic_cast<pellor::TFont*>(pellor::GetObjectProp(component, name))) {
      SetFontForKind(uiConvertKind_, *font);
    }
  }
  for (const char* name : kTextProps) {
    if (Kept(kept, name) || WritableProp(component, name, PropKind::kText) == nullptr) continue;
    const std::string text = pellor::GetPropText(component, name);
    // Empty texts are not written back.
    if (!text.empty()) pellor::SetPropValue(component, name, Variant(ConvertText(uiConvertKind_, text)));
  }
  for (const char* name : kListProps) {
    if (Kept(kept, name) || WritableProp(component, name, PropKind::kStrings) == nullptr) continue;
    // Items and Lines are copied out, converted line by line and written back as one list.
    pellor::TStringList lines = pellor::GetStringsProp(component, name);
    for (int i = 0; i < lines.Count(); ++i) lines.Set(i, ConvertText(uiConvertKind_, lines[i]));
    pellor::SetStringsProp(component, name, lines);
  }
  if (!Kept(kept, "Style")) ConvertStyle(component);
  // Only Panels objects that are status panels are touched; each panel's text is converted in
  // index order.
  if (!Kept(kept, "Panels") && pellor::FindPropInfo(component, "Panels") != nullptr) {
    if (auto* panels = dynamic_cast<pellor::TStatusPanels*>(pellor::GetObjectProp(component, "Panels"))) {
      for (int i = 0; i < panels->Count(); ++i) {
        panels->Items(i)->SetText(ConvertText(uiConvertKind_, panels->Items(i)->Text()));
      }
    }
  }
  RestoreItemIndex(component, itemIndex);
}

// Lists drawn by the window system draw in the machine's character set;
// owner-drawn ones draw in the control's font, which now has the
// interface's.
void TCodeConverter::ConvertStyle(TComponent& component) const {
  // The enum's type name decides the mapping: csDropDown becomes csOwnerDrawVariable,
  // csDropDownList becomes csOwnerDrawFixed and lbStandard becomes lbOwnerDrawFixed. Every other
  // style, and every other Style enum, is left alone.
  const TPropInfo* style = WritableProp(component, "Style", PropKind::kEnum);
  if (style == nullptr) return;
  const std::string current = pellor::GetPropText(component, "Style");
  std::string next;
  if (style->enumType->typeName == "TComboBoxStyle") {
    next = current == "csDropDown" ? "csOwnerDrawVariable" : current == "csDropDownList" ? "csOwnerDrawFixed" : "";
  } else if (style->enumType->typeName == "TListBoxStyle") {
    next = current == "lbStandard" ? "lbOwnerDrawFixed" : "";
  }
  if (!next.empty()) pellor::SetPropValue(component, "Style", Variant(next));
}

void TCodeConverter::OwnerDrawPlainComboBox(TComponent& component) const {
  if (uiConvertKind_ != kConvertBig5ToGB && uiConvertKind_ != kConvertGBToBig5) return;
  auto* combo = dynamic_cast<pellor::TComboBox*>(&component);
  // Only the exact class TComboBox qualifies, not its descendants. A csDropDown combo that
  // ConvertStyle made csOwnerDrawVariable is made csOwnerDrawFixed here under kinds 1 and 2.
  if (combo == nullptr || combo->ClassType().ClassName() != "TComboBox" || combo->Style() == pellor::csSimple) {
    return;
  }
  combo->SetStyle(pellor::csOwnerDrawFixed);
  // A combo box with items but no selection gets item 0 selected.
  if (combo->ItemIndex() < 0 && combo->Items().Count() > 0) combo->SetItemIndex(0);
}

void TCodeConverter::ConvertContents(TComponent& component, bool convertContents) const {
  if (uiConvertKind_ != kConvertBig5ToGB && uiConvertKind_ != kConvertGBToBig5) return;
  // The conversion carries the interface kind and the caller's contents flag; each content
  // converter decides what the flag means.
  if (TContentConverter convert = FindContentConverter(&component.ClassType())) {
    convert(component, TContentConversion{*this, uiConvertKind_, convertContents});
  }
}

void TCodeConverter::ConvertFormExcept(pellor::TCustomForm& form, const Variant& entries, bool convertContents) {
  // Each call replaces the previous list rather than adding to it.
  exceptionList_.Clear();
  std::vector<Variant> elements;
  // A blank value gives an empty list, and ConvertForm still runs with exceptions on but no entry
  // matching. A single non-array value counts as one entry.
  if (entries.IsArray() && entries.Dims() == 1) {
    elements = entries.Elements();
  } else if (!entries.IsBlank()) {
    elements.push_back(entries);
  }
  for (const Variant& element : elements) {
    std::string entry;
    // An element such as ["Edit1", "Text"] is joined into Edit1, separator, Text. A plain string
    // element is used as it stands.
    if (element.IsArray() && element.Dims() == 1) {
      for (int i = 0; i < element.Count(); ++i) {
        if (i > 0) entry += kExceptionSeparator;
        entry += pellor::VarToStr(element[i]);
      }
    } else {
      entry = pellor::VarToStr(element);
    }
    exceptionList_.Add(std::move(entry));
  }
  ConvertForm(form, true, convertContents);
}

}  // namespace pevf
