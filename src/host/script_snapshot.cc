/*
 * Turns the program's visible windows, the message dialogs shown so far and a beep count into one
 * JSON text, and answers questions about a component's state by name. SnapshotJson walks the
 * screen's visible forms. DescribeWindow collects the components each form owns, depth first, and
 * DescribeComponent adds members according to the component's classes and its published
 * properties. Every program text is converted from the component's code page, taken from its font
 * charset, to UTF-8, and then escaped by JsonString. StateText, ItemTexts, ChosenItem and
 * GridCellText reuse the same item and text rules, so a state read by name matches what the
 * snapshot shows.
 */
#include "host/script_snapshot.h"

#include <charconv>
#include <cstdio>

#include "platform/classes/properties.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/comctrls_views.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/user_state.h"

namespace tamlo {
namespace {

// Builds one JSON object member by member; values are already JSON.
class JsonObject {
 public:
  // The first member opens the object with "{" and later ones are joined with ", ". The closing
  // brace comes only from Done, so members can keep being added. `json` goes in verbatim and must
  // already be valid JSON; only the key is escaped.
  JsonObject& Add(std::string_view key, const std::string& json) {
    text_ += text_.empty() ? "{" : ", ";
    text_ += JsonString(key) + ": " + json;
    return *this;
  }
  JsonObject& Text(std::string_view key, std::string_view utf8) { return Add(key, JsonString(utf8)); }
  JsonObject& Bool(std::string_view key, bool value) { return Add(key, value ? "true" : "false"); }
  JsonObject& Int(std::string_view key, long long value) { return Add(key, std::to_string(value)); }
  // An object that never got a member is "{}". Done leaves text_ unchanged, so it can be called
  // again.
  std::string Done() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

// Joins items that are already JSON with ", " inside brackets; no items gives "[]".
std::string JsonArray(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + items[i];
  return text + "]";
}

std::string JsonTexts(const std::vector<std::string>& utf8) {
  std::vector<std::string> items;
  for (const std::string& text : utf8) items.push_back(JsonString(text));
  return JsonArray(items);
}

// True when the component's class has a property info under that name. It guards each GetPropText
// and GetPropValue below, so only properties the class publishes are read.
bool Published(const pellor::TComponent& component, std::string_view name) {
  return pellor::FindPropInfo(component, name) != nullptr;
}

std::vector<std::string> Utf8Lines(const pellor::TStringList& lines, int codePage) {
  std::vector<std::string> texts;
  for (int i = 0; i < lines.Count(); ++i) texts.push_back(ToUtf8(lines[i], codePage));
  return texts;
}

// "Name[N]" read as N; nullopt for another name or no number from 0.
std::optional<int> IndexedName(std::string_view text, std::string_view name) {
  // Example: "Items[3]" with name "Items" passes the size check (8 >= 5 + 3), matches the prefix
  // ignoring case, and has '[' at index 5 and ']' at the end. The digits are then substr(6, 8 - 5
  // - 2) = "3". "Items[]" is 7 long and fails at once.
  if (text.size() < name.size() + 3 || !pellor::SameText(text.substr(0, name.size()), name) ||
      text[name.size()] != '[' || text.back() != ']') {
    return std::nullopt;
  }
  std::string_view digits = text.substr(name.size() + 1, text.size() - name.size() - 2);
  int value = -1;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // All the digits must be consumed ("3x" fails) and the value must not be negative (from_chars
  // reads "-1"). A number too large for int also ends here, through ec.
  if (ec != std::errc() || ptr != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

// The captions of a page control's visible tabs, in tab order.
std::vector<std::string> TabCaptions(const pellor::TPageControl& pages) {
  std::vector<std::string> captions;
  for (int i = 0; i < pages.TabCount(); ++i) {
    // Each caption is converted with its own page's code page, not the page control's.
    captions.push_back(ToUtf8(pages.PageForTab(i)->Caption(), CodePageOf(*pages.PageForTab(i))));
  }
  return captions;
}

std::vector<std::string> PanelTexts(const pellor::TStatusBar& bar) {
  std::vector<std::string> texts;
  for (int i = 0; i < bar.Panels().Count(); ++i) {
    // Panel texts use the bar's code page, in panel order.
    texts.push_back(ToUtf8(bar.Panels().Items(i)->Text(), CodePageOf(bar)));
  }
  return texts;
}

// One object per item in Items order: its caption, its sub-item texts and whether it is selected.
std::string DescribeListItems(const pellor::TListView& view, int codePage) {
  std::vector<std::string> items;
  for (int i = 0; i < view.Items().Count(); ++i) {
    const pellor::TListItem& item = *view.Items().Item(i);
    JsonObject json;
    json.Text("caption", ToUtf8(item.Caption(), codePage));
    json.Add("subItems", JsonTexts(Utf8Lines(item.SubItems(), codePage)));
    json.Bool("selected", item.Selected());
    items.push_back(json.Done());
  }
  return JsonArray(items);
}

// Nodes come in the flat Items order. Each one carries its level, so the tree's shape can be read
// back from the list.
std::string DescribeNodes(const pellor::TTreeView& view, int codePage) {
  std::vector<std::string> nodes;
  for (int i = 0; i < view.Items().Count(); ++i) {
    const pellor::TTreeNode& node = *view.Items().Item(i);
    JsonObject json;
    json.Text("text", ToUtf8(node.Text(), codePage)).Int("level", node.Level());
    json.Bool("expanded", node.Expanded()).Bool("selected", node.Selected());
    nodes.push_back(json.Done());
  }
  return JsonArray(nodes);
}

// Position and size are written for every grid. Cell rows follow only for string grids: data grids
// are excluded, and GridCellText gives no text for other grids.
void DescribeGrid(pellor::TCustomGrid& grid, int codePage, JsonObject& json) {
  json.Int("col", grid.Col()).Int("row", grid.Row());
  json.Int("colCount", grid.ColCount()).Int("rowCount", grid.RowCount());
  // A data grid tells its records itself (DescribeDataGrid).
  if (dynamic_cast<pellor::TCustomDBGrid*>(&grid) != nullptr || !GridCellText(grid, 0, 0).has_value()) return;
  std::vector<std::string> rows;
  // Every cell is listed, fixed rows and columns included, one array per row.
  for (int row = 0; row < grid.RowCount(); ++row) {
    std::vector<std::string> cells;
    for (int col = 0; col < grid.ColCount(); ++col) {
      // The optional holds a value here, since the check above left only string grids.
      cells.push_back(JsonString(ToUtf8(*GridCellText(grid, col, row), codePage)));
    }
    rows.push_back(JsonArray(cells));
  }
  json.Add("rows", JsonArray(rows));
}

// A data grid as it shows now: the grid paints itself (reading only the
// rows in view, fetching nothing), and what each cell showed is told —
// titles, then the records in view with their texts and colours.
void DescribeDataGrid(pellor::TCustomDBGrid& grid, int codePage, JsonObject& json) {
  pellor::TRecordingCanvas canvas;
  // Painting into a recording canvas fills Painted(), indexed [row][col], with the text and
  // colours each cell showed.
  grid.Paint(canvas);
  const auto& painted = grid.Painted();
  const int fixedCols = grid.FixedCols();
  const int fixedRows = grid.FixedRows();
  std::vector<std::string> titles;
  // Titles are read from painted row 0, and only when the grid has fixed rows. Fixed columns are
  // skipped here and in the records.
  if (fixedRows > 0) {
    for (int col = fixedCols; col < grid.ColCount(); ++col) titles.push_back(ToUtf8(painted[0][col].text, codePage));
  }
  json.Add("titles", JsonTexts(titles));
  pellor::TDataSet* dataSet = grid.DataSet();
  // Without a data set `active` is -1, so no record is marked current.
  const int active = dataSet != nullptr ? dataSet->BrowseActiveRow() : -1;
  std::vector<std::string> records;
  // Record rows start after the fixed rows and cover exactly the rows in view. Example: one fixed
  // row and 5 rows in view gives painted rows 1 to 5.
  for (int row = fixedRows; row < fixedRows + grid.RecordRowsInView(); ++row) {
    std::vector<std::string> cells;
    std::vector<std::string> brushes;
    std::vector<std::string> fonts;
    for (int col = fixedCols; col < grid.ColCount(); ++col) {
      const pellor::TCustomDBGrid::PaintedCell& cell = painted[row][col];
      cells.push_back(JsonString(ToUtf8(cell.text, codePage)));
      brushes.push_back(JsonString(pellor::ColorToString(cell.brush)));
      fonts.push_back(JsonString(pellor::ColorToString(cell.font)));
    }
    const int browseRow = grid.BrowseRowOf(row);
    JsonObject record;
    // recNo is 1-based: browse row 0 is reported as recNo 1.
    record.Int("recNo", browseRow + 1).Bool("current", browseRow == active);
    record.Add("cells", JsonArray(cells)).Add("brush", JsonArray(brushes)).Add("font", JsonArray(fonts));
    records.push_back(record.Done());
  }
  json.Add("records", JsonArray(records));
  json.Int("selectedCount", static_cast<long long>(grid.SelectedList().size()));
}

// The texts an owner-drawn page control drew on each tab, and which tab is
// the active one.
std::string DescribeDrawnTabs(pellor::TPageControl& pages, int codePage) {
  pellor::TRecordingCanvas canvas;
  // Each text call is credited to the tab whose rect contains the call's point. Several calls on
  // one tab are joined in call order, and text drawn outside every tab rect is dropped.
  pages.PaintTabs(canvas);
  std::vector<std::string> tabs;
  for (int tab = 0; tab < pages.TabCount(); ++tab) {
    const pellor::TRect rect = pages.TabRect(tab);
    std::string text;
    for (const pellor::TCanvasCall& call : canvas.Calls()) {
      const bool isText = call.op == pellor::TCanvasCall::kTextOut || call.op == pellor::TCanvasCall::kTextRect ||
                          call.op == pellor::TCanvasCall::kDrawText;
      if (isText && rect.Contains(call.point)) text += call.text;
    }
    JsonObject json;
    json.Text("text", ToUtf8(text, codePage)).Bool("active", tab == pages.TabIndex());
    tabs.push_back(json.Done());
  }
  return JsonArray(tabs);
}

// Members come in a fixed order. Each group appears only when the component has that class or
// publishes that property, so two components can differ in which keys they carry.
std::string DescribeComponent(pellor::TComponent& component) {
  const int codePage = CodePageOf(component);
  JsonObject json;
  json.Text("name", component.Name()).Text("class", component.ClassName());
  auto* control = dynamic_cast<pellor::TControl*>(&component);
  auto* item = dynamic_cast<pellor::TMenuItem*>(&component);
  if (control != nullptr && control->Parent() != nullptr) {
    json.Text("parent", control->Parent()->Name());
  }
  // A part of a compound control (an editor's label, a panel's edits) is
  // owned by that control rather than by the window.
  if (component.Owner() != nullptr && dynamic_cast<pellor::TCustomForm*>(component.Owner()) == nullptr) {
    const pellor::TComponent& owner = *component.Owner();
    // The owner is named by its name, or by its class name when it has none.
    json.Text("owner", owner.Name().empty() ? owner.ClassName() : owner.Name());
  }
  if (Published(component, "Caption")) {
    const std::string caption = pellor::GetPropText(component, "Caption");
    json.Text("caption", ToUtf8(caption, codePage));
    // The underlined letter a user reads in the caption.
    if (const char letter = pellor::AcceleratorOf(caption)) json.Text("accelerator", std::string(1, letter));
  }
  auto* combo = dynamic_cast<pellor::TCustomComboBox*>(&component);
  auto* edit = dynamic_cast<pellor::TCustomEdit*>(&component);
  if (edit != nullptr || combo != nullptr) {
    // `control` is non-null here, since edits and combo boxes are controls. Text() is read rather
    // than the published Text, which catches what a data-aware control shows.
    json.Text("text", ToUtf8(control->Text(), codePage));
    if (edit != nullptr) {
      json.Int("selStart", edit->SelStart()).Int("selLength", edit->SelLength()).Bool("modified", edit->Modified());
    } else {
      // A combo box reports a selection only when it has an edit part.
      if (combo->HasEditPart()) json.Int("selStart", combo->SelStart()).Int("selLength", combo->SelLength());
      json.Bool("droppedDown", combo->DroppedDown());
    }
  } else if (Published(component, "Text")) {
    // Any other component is reported through its published Text, if it has one.
    json.Text("text", ToUtf8(pellor::GetPropText(component, "Text"), codePage));
  }
  if (Published(component, "Checked")) {
    json.Bool("checked", pellor::GetPropValue(component, "Checked").AsBoolean());
  }
  if (auto* box = dynamic_cast<pellor::TCustomCheckBox*>(&component)) {
    // The state name is looked up by State() in kCheckBoxStateNames.
    json.Text("state", pellor::kCheckBoxStateNames[box->State()]);
  }
  if (Published(component, "Down")) json.Bool("down", pellor::GetPropValue(component, "Down").AsBoolean());
  if (dynamic_cast<pellor::TCustomComboBox*>(&component) != nullptr ||
      dynamic_cast<pellor::TCustomListBox*>(&component) != nullptr ||
      dynamic_cast<pellor::TRadioGroup*>(&component) != nullptr ||
      dynamic_cast<pellor::IItemChoice*>(&component) != nullptr) {
    // ItemTexts returns a list for each of the four classes tested above, so the dereference holds
    // for them.
    json.Add("items", JsonTexts(*ItemTexts(component)));
    json.Int("itemIndex", ChosenItem(component));
  }
  if (auto* checks = dynamic_cast<const pellor::IItemChecks*>(&component)) {
    std::vector<std::string> marks;
    for (size_t i = 0; i < ItemTexts(component)->size(); ++i) {
      // One mark per item, in item order, written as bare JSON booleans.
      marks.push_back(checks->ItemChecked(static_cast<int>(i)) ? "true" : "false");
    }
    json.Add("checks", JsonArray(marks));
  }
  if (auto* view = dynamic_cast<pellor::TListView*>(&component)) {
    json.Add("listItems", DescribeListItems(*view, codePage));
  }
  if (auto* state = dynamic_cast<pellor::IUserState*>(&component)) {
    JsonObject entries;
    for (const pellor::IUserState::Entry& entry : state->UserState()) {
      std::vector<std::string> texts;
      for (const std::string& text : entry.texts) texts.push_back(ToUtf8(text, codePage));
      // A list entry becomes an array of texts. Any other entry becomes a single text: its first
      // one, or "" when it has none.
      if (entry.isList) {
        entries.Add(entry.name, JsonTexts(texts));
      } else {
        entries.Text(entry.name, texts.empty() ? "" : texts.front());
      }
    }
    json.Add("userState", entries.Done());
  }
  if (auto* tree = dynamic_cast<pellor::TTreeView*>(&component)) json.Add("nodes", DescribeNodes(*tree, codePage));
  if (auto* pages = dynamic_cast<pellor::TPageControl*>(&component)) {
    // The active page is given by its component name, or null when no page is active.
    json.Add("activePage",
             pages->ActivePage() != nullptr ? JsonString(pages->ActivePage()->Name()) : "null");
    json.Add("tabs", JsonTexts(TabCaptions(*pages)));
    // Only owner-drawn tabs get drawnTabs, because for them the caption need not be what the user
    // sees.
    if (pages->OwnerDraw()) json.Add("drawnTabs", DescribeDrawnTabs(*pages, codePage));
  }
  if (auto* bar = dynamic_cast<pellor::TStatusBar*>(&component)) {
    json.Add("panels", JsonTexts(PanelTexts(*bar)));
    json.Bool("simplePanel", bar->SimplePanel());
    // simpleText is written only while the bar shows its simple panel.
    if (bar->SimplePanel()) json.Text("simpleText", ToUtf8(bar->SimpleText(), codePage));
  }
  if (auto* grid = dynamic_cast<pellor::TCustomGrid*>(&component)) {
    DescribeGrid(*grid, codePage, json);
    json.Bool("editorMode", grid->EditorMode());
    // A data grid adds what it painted after the common grid members.
    if (auto* dataGrid = dynamic_cast<pellor::TCustomDBGrid*>(grid)) DescribeDataGrid(*dataGrid, codePage, json);
  }
  // Visible and enabled come from a control or from a menu item. Other components get neither.
  if (control != nullptr) {
    json.Bool("visible", control->Visible()).Bool("enabled", control->Enabled());
  } else if (item != nullptr) {
    json.Bool("visible", item->Visible()).Bool("enabled", item->Enabled());
  }
  if (Published(component, "ReadOnly")) {
    json.Bool("readOnly", pellor::GetPropValue(component, "ReadOnly").AsBoolean());
  }
  if (auto* windowed = dynamic_cast<pellor::TWinControl*>(&component)) {
    json.Bool("focused", pellor::Focused(windowed));
  }
  // A hint is what a user reads when the mouse rests on the control.
  if (Published(component, "Hint")) {
    std::string hint = pellor::GetPropText(component, "Hint");
    // An empty hint is left out, and showHint is left out with it.
    if (!hint.empty()) {
      json.Text("hint", ToUtf8(hint, codePage));
      if (control != nullptr) json.Bool("showHint", control->ShowHint());
    }
  }
  if (Published(component, "Color")) json.Text("color", pellor::GetPropText(component, "Color"));
  if (Published(component, "Font")) {
    // The font colour is read through the dotted property path "Font.Color".
    json.Text("fontColor", pellor::GetPropText(component, "Font.Color"));
  }
  return json.Done();
}

// Components are listed pre-order by ownership: each component, then what it owns.
void CollectComponents(pellor::TComponent& owner, std::vector<std::string>& out) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    pellor::TComponent* component = owner.Components(i);
    // A form owned by another form is a window of its own.
    if (dynamic_cast<pellor::TCustomForm*>(component) != nullptr) continue;
    // A menu's root item is the menu itself to a user.
    auto* item = dynamic_cast<pellor::TMenuItem*>(component);
    // A menu item without a parent item that belongs to a menu is that menu's root item, so it is
    // not listed.
    if (item == nullptr || item->Parent() != nullptr || item->GetParentMenu() == nullptr) {
      out.push_back(DescribeComponent(*component));
    }
    // Recursion also runs for a skipped root item, so the items under it are still listed. Owned
    // forms are not entered, because of the continue above.
    CollectComponents(*component, out);
  }
}

// A window carries its caption, active, modal and enabled flags, the name of its active control or
// null, and its components.
std::string DescribeWindow(pellor::TCustomForm& form) {
  const int codePage = CodePageOf(form);
  JsonObject json;
  json.Text("name", form.Name()).Text("class", form.ClassName());
  json.Text("caption", ToUtf8(form.Caption(), codePage));
  json.Bool("active", form.Active()).Bool("modal", form.ModalShowing());
  json.Bool("enabled", form.Enabled());
  pellor::TWinControl* focused = form.ActiveControl();
  json.Add("activeControl", focused != nullptr ? JsonString(focused->Name()) : "null");
  std::vector<std::string> components;
  CollectComponents(form, components);
  std::string list = "[";
  for (size_t i = 0; i < components.size(); ++i) {
    // Components go one per line with a fixed indent, so a snapshot file can be read and compared
    // line by line.
    list += (i == 0 ? "\n      " : ",\n      ") + components[i];
  }
  list += components.empty() ? "]" : "\n    ]";
  json.Add("components", list);
  return json.Done();
}

std::string AnswerName(int answer) {
  for (const char* name : pellor::kDialogButtonNames) {
    // The answer gets the name of the first dialog button whose modal result equals it. kModalNone
    // is never matched to a button.
    if (pellor::ModalResultOfButton(name) == answer && answer != pellor::kModalNone) return name;
  }
  // An unmatched kModalNone is named "Help", and any other unmatched answer is written as its
  // number.
  return answer == pellor::kModalNone ? "Help" : std::to_string(answer);
}

// A dialog carries its kind, caption and text, its button names in order, its default button or
// null, and the answer it got.
std::string DescribeDialog(const ShownDialog& dialog) {
  const pellor::MessageDialogRequest& request = dialog.request;
  const int codePage = CodePageOf(request);
  JsonObject json;
  json.Text("kind", pellor::DialogKindName(request.kind));
  json.Text("caption", ToUtf8(request.caption, codePage));
  json.Text("text", ToUtf8(request.text, codePage));
  std::vector<std::string> buttons;
  for (const pellor::DialogButton& button : request.buttons) buttons.push_back(JsonString(button.name));
  json.Add("buttons", JsonArray(buttons));
  json.Add("default", request.defaultButton.empty() ? "null" : JsonString(request.defaultButton));
  json.Text("answer", AnswerName(dialog.answer));
  return json.Done();
}

}  // namespace

int CodePageOf(const pellor::TComponent& component) {
  // A control's code page comes from its font charset. Any other component, such as a menu item,
  // gets the GB code page.
  if (auto* control = dynamic_cast<const pellor::TControl*>(&component)) {
    return pellor::CodePageOfCharset(control->Font()->Charset());
  }
  return pellor::kCodePageGB;
}

int CodePageOf(const pellor::MessageDialogRequest& dialog) {
  return pellor::CodePageOfCharset(dialog.fontCharset);
}

// Converts from the code page to UTF-16, then to UTF-8.
std::string ToUtf8(std::string_view text, int codePage) {
  return pellor::WideToUtf8(pellor::AnsiToWide(text, codePage));
}

// The empty optional passes on a failure of TryWideToAnsi for this code page.
std::optional<std::string> FromUtf8(std::string_view utf8, int codePage) {
  return pellor::TryWideToAnsi(pellor::Utf8ToWide(utf8), codePage);
}

std::string JsonString(std::string_view utf8) {
  // Going through UTF-16 and back replaces invalid bytes, so that whatever
  // a program holds never breaks the document.
  std::string text = pellor::WideToUtf8(pellor::Utf8ToWide(utf8));
  std::string out = "\"";
  for (unsigned char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20 || ch == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
          out += escaped;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  return out + "\"";
}

// Gives no value for a grid that is neither a string grid nor a data grid.
std::optional<std::string> GridCellText(const pellor::TCustomGrid& grid, int col, int row) {
  if (auto* strings = dynamic_cast<const pellor::TStringGrid*>(&grid)) return strings->Cells(col, row);
  if (auto* data = dynamic_cast<const pellor::TCustomDBGrid*>(&grid)) return data->CellText(col, row);
  return std::nullopt;
}

// Checks run in a fixed order, and the first class that matches gives the items. Components of
// none of these classes get nullopt, while a list view, a tree view or an aligned grid always gets
// a vector, which may be empty.
std::optional<std::vector<std::string>> ItemTexts(const pellor::TComponent& component) {
  const int codePage = CodePageOf(component);
  if (auto* combo = dynamic_cast<const pellor::TCustomComboBox*>(&component)) {
    return Utf8Lines(combo->Items(), codePage);
  }
  if (auto* list = dynamic_cast<const pellor::TCustomListBox*>(&component)) {
    return Utf8Lines(list->Items(), codePage);
  }
  if (auto* group = dynamic_cast<const pellor::TRadioGroup*>(&component)) {
    return Utf8Lines(group->Items(), codePage);
  }
  if (auto* choice = dynamic_cast<const pellor::IItemChoice*>(&component)) {
    return Utf8Lines(choice->ChoiceItems(), codePage);
  }
  std::vector<std::string> texts;
  if (auto* view = dynamic_cast<const pellor::TListView*>(&component)) {
    for (int i = 0; i < view->Items().Count(); ++i) texts.push_back(ToUtf8(view->Items().Item(i)->Caption(), codePage));
    return texts;
  }
  if (auto* tree = dynamic_cast<const pellor::TTreeView*>(&component)) {
    for (int i = 0; i < tree->Items().Count(); ++i) texts.push_back(ToUtf8(tree->Items().Item(i)->Text(), codePage));
    return texts;
  }
  if (auto* grid = dynamic_cast<const pellor::TStringAlignGrid*>(&component)) {
    // An aligned grid's items are the pick list of its current cell. A cell without a pick list
    // gives an empty vector.
    if (const pellor::TStringList* lines = grid->PickList(grid->Col(), grid->Row())) {
      // A line is "display TAB value"; the user sees the display part.
      for (int i = 0; i < lines->Count(); ++i) {
        const std::string& line = (*lines)[i];
        // Example: "Red\t1" gives "Red". A line without a tab has npos as its find result, so it
        // is kept whole.
        texts.push_back(ToUtf8(line.substr(0, line.find('\t')), codePage));
      }
    }
    return texts;
  }
  return std::nullopt;
}

// Uses the same class order as ItemTexts, so the index refers to the list ItemTexts gives; -1
// means nothing is chosen.
int ChosenItem(const pellor::TComponent& component) {
  if (auto* combo = dynamic_cast<const pellor::TCustomComboBox*>(&component)) return combo->ItemIndex();
  if (auto* list = dynamic_cast<const pellor::TCustomListBox*>(&component)) return list->ItemIndex();
  if (auto* group = dynamic_cast<const pellor::TRadioGroup*>(&component)) return group->ItemIndex();
  if (auto* choice = dynamic_cast<const pellor::IItemChoice*>(&component)) return choice->ChoiceIndex();
  if (auto* view = dynamic_cast<const pellor::TListView*>(&component)) {
    return view->Selected() != nullptr ? view->Selected()->Index() : -1;
  }
  if (auto* tree = dynamic_cast<const pellor::TTreeView*>(&component)) {
    // AbsoluteIndex counts nodes in the flat Items order, the same order ItemTexts and
    // DescribeNodes use.
    return tree->Selected() != nullptr ? tree->Selected()->AbsoluteIndex() : -1;
  }
  if (auto* grid = dynamic_cast<const pellor::TStringAlignGrid*>(&component)) {
    // The cell shows the display part of the line it holds.
    std::optional<std::vector<std::string>> items = ItemTexts(component);
    // The grid's choice is the first item whose display part equals the cell's text. If none does,
    // the search falls through to -1.
    const std::string shown = ToUtf8(grid->Cells(grid->Col(), grid->Row()), CodePageOf(component));
    for (size_t i = 0; i < items->size(); ++i) {
      if ((*items)[i] == shown) return static_cast<int>(i);
    }
  }
  return -1;
}

// Names are compared ignoring case, and the first check that matches gives the answer. An unknown
// name, or an index out of range, gives nullopt. Boolean answers are the texts "True" and "False".
std::optional<std::string> StateText(const pellor::TComponent& component, std::string_view name) {
  if (auto* control = dynamic_cast<const pellor::TWinControl*>(&component);
      control != nullptr && pellor::SameText(name, "Focused")) {
    return pellor::Focused(control) ? "True" : "False";
  }
  auto truth = [](bool value) { return std::string(value ? "True" : "False"); };
  // What an edit or a combo box shows, also where no published Text holds
  // it (a data-aware one shows its field).
  if (pellor::SameText(name, "Text") && (dynamic_cast<const pellor::TCustomEdit*>(&component) != nullptr ||
                                         dynamic_cast<const pellor::TCustomComboBox*>(&component) != nullptr)) {
    return ToUtf8(static_cast<const pellor::TControl&>(component).Text(), CodePageOf(component));
  }
  if (auto* edit = dynamic_cast<const pellor::TCustomEdit*>(&component)) {
    if (pellor::SameText(name, "SelStart")) return std::to_string(edit->SelStart());
    if (pellor::SameText(name, "SelLength")) return std::to_string(edit->SelLength());
    if (pellor::SameText(name, "Modified")) return truth(edit->Modified());
  }
  if (auto* combo = dynamic_cast<const pellor::TCustomComboBox*>(&component)) {
    if (pellor::SameText(name, "SelStart")) return std::to_string(combo->SelStart());
    if (pellor::SameText(name, "SelLength")) return std::to_string(combo->SelLength());
    if (pellor::SameText(name, "DroppedDown")) return truth(combo->DroppedDown());
  }
  if (auto* grid = dynamic_cast<const pellor::TCustomGrid*>(&component)) {
    if (pellor::SameText(name, "Col")) return std::to_string(grid->Col());
    if (pellor::SameText(name, "Row")) return std::to_string(grid->Row());
  }
  if (std::optional<std::vector<std::string>> items = ItemTexts(component)) {
    if (pellor::SameText(name, "ItemCount")) return std::to_string(items->size());
    if (pellor::SameText(name, "ItemText")) {
      const int chosen = ChosenItem(component);
      // ItemText is "" when nothing is chosen.
      return chosen >= 0 ? (*items)[chosen] : "";
    }
    // Items[N] with N past the end does not stop here; the later checks still run, and nullopt is
    // returned if none of them matches.
    if (std::optional<int> index = IndexedName(name, "Items"); index && *index < static_cast<int>(items->size())) {
      return (*items)[*index];
    }
  }
  if (auto* checks = dynamic_cast<const pellor::IItemChecks*>(&component)) {
    if (std::optional<int> index = IndexedName(name, "Checked")) return truth(checks->ItemChecked(*index));
  }
  if (auto* bar = dynamic_cast<const pellor::TStatusBar*>(&component)) {
    std::vector<std::string> panels = PanelTexts(*bar);
    if (pellor::SameText(name, "PanelCount")) return std::to_string(panels.size());
    if (std::optional<int> index = IndexedName(name, "Panels"); index && *index < static_cast<int>(panels.size())) {
      return panels[*index];
    }
  }
  if (auto* state = dynamic_cast<const pellor::IUserState*>(&component)) {
    for (const pellor::IUserState::Entry& entry : state->UserState()) {
      const int codePage = CodePageOf(component);
      // A plain entry answers to its own name with its first text. Example for a list entry named
      // "Files" with two texts: "FilesCount" gives "2", and "Files[1]" gives the second text.
      if (!entry.isList && pellor::SameText(name, entry.name)) {
        return entry.texts.empty() ? std::string() : ToUtf8(entry.texts.front(), codePage);
      }
      if (!entry.isList) continue;
      if (pellor::SameText(name, entry.name + "Count")) return std::to_string(entry.texts.size());
      if (std::optional<int> index = IndexedName(name, entry.name);
          index && *index < static_cast<int>(entry.texts.size())) {
        return ToUtf8(entry.texts[*index], codePage);
      }
    }
  }
  if (auto* pages = dynamic_cast<const pellor::TPageControl*>(&component)) {
    std::vector<std::string> tabs = TabCaptions(*pages);
    // TabCount and Tabs[N] use the captions of the visible tabs.
    if (pellor::SameText(name, "TabCount")) return std::to_string(tabs.size());
    if (std::optional<int> index = IndexedName(name, "Tabs"); index && *index < static_cast<int>(tabs.size())) {
      return tabs[*index];
    }
  }
  return std::nullopt;
}

// Only visible forms are listed, in the screen's order, and dialogs in the order they were shown.
// Each array entry starts on a new indented line, and an empty array stays "[]".
std::string SnapshotJson(const std::vector<ShownDialog>& dialogs, int beeps) {
  pellor::TScreen& screen = pellor::Screen();
  std::string windows;
  for (int i = 0; i < screen.FormCount(); ++i) {
    pellor::TCustomForm* form = screen.Forms(i);
    if (!form->Visible()) continue;
    windows += (windows.empty() ? "\n    " : ",\n    ") + DescribeWindow(*form);
  }
  std::string shown;
  for (const ShownDialog& dialog : dialogs) {
    shown += (shown.empty() ? "\n    " : ",\n    ") + DescribeDialog(dialog);
  }
  return "{\n  \"windows\": [" + windows + (windows.empty() ? "]" : "\n  ]") + ",\n  \"dialogs\": [" +
         shown + (shown.empty() ? "]" : "\n  ]") + ",\n  \"beeps\": " + std::to_string(beeps) + "\n}\n";
}

}  // namespace tamlo
