// Keys as a clerk presses them, per control kind: each row starts a control
// with a text and a selection, presses keys through the form (as a keyboard
// does: key down, the character it types, key up) and reads back text,
// selection and what the program heard. Texts are written in UTF-8 and held
// in the row's code page, so the double-byte rows run in 936 and in 950.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless_platform.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/grids.h"
#include "platform/ui/mask.h"
#include "platform/ui/stdctrls.h"

namespace pellor {
namespace {

// In turns a UTF-8 literal into the bytes of `codePage` by way of wide characters, and Out reads
// such bytes back as UTF-8. Rows are therefore written and compared in UTF-8, while the controls
// hold code page bytes. In 936 and 950 each Chinese character in these rows takes two bytes, which
// is why the offsets below move by 2 for each of them.
std::string In(std::string_view utf8, int codePage) { return WideToAnsi(Utf8ToWide(utf8), codePage); }
std::string Out(std::string_view text, int codePage) { return WideToUtf8(AnsiToWide(text, codePage)); }

// Any code page other than Big5 gets the GB2312 charset, so this only tells 936 and 950 apart.
int CharsetOf(int codePage) { return codePage == kCodePageBig5 ? CHINESEBIG5_CHARSET : GB2312_CHARSET; }

class TypingTest : public ::testing::Test {
 protected:
  // The form is named and shown before any test body runs; a test that needs a fresh showing, like
  // the AutoSelect one, hides the form and shows it again itself.
  TypingTest() {
    form->SetName("frmTyping");
    form->Show();
  }

  // Press installs a clock that reads the static `now`; clearing it here keeps that clock from
  // outliving the fixture.
  ~TypingTest() override { TTypeAhead::SetClock(nullptr); }

  // Presses the keys of `keys`, blank-separated: shortcut texts ("Home",
  // "Shift+Right", "Ctrl+V"), 'TEXT' typed as the input method delivers it,
  // or ~ for a pause that ends a list's type-ahead.
  void Press(const std::string& keys, int codePage) {
    // The lambda captures nothing yet still reads `now`, because `now` is static. Type-ahead time
    // therefore moves only where this file adds to `now`, never with wall time.
    TTypeAhead::SetClock([] { return now; });
    size_t i = 0;
    while (i < keys.size()) {
      // Blanks separate keys and are not pauses: "'北' '上'" types two characters within one
      // type-ahead run.
      if (keys[i] == ' ') {
        ++i;
        continue;
      }
      if (keys[i] == '~') {
        // One millisecond more than the pause length makes the gap strictly longer than the pause,
        // so the next character starts a new search.
        now += kTypeAheadPauseMs + 1;
        ++i;
        continue;
      }
      // A quoted run is handed over whole as one input-method delivery. This branch runs before
      // the blank split, so blanks inside the quotes are typed as text.
      if (keys[i] == '\'') {
        size_t end = keys.find('\'', i + 1);
        form->TypeText(In(keys.substr(i + 1, end - i - 1), codePage));
        i = end + 1;
        continue;
      }
      // Any other token runs to the next blank or to the end. It is parsed as shortcut text, then
      // split into a virtual key and a shift state for PressKey.
      size_t end = keys.find(' ', i);
      if (end == std::string::npos) end = keys.size();
      uint16_t key = 0;
      TShiftState shift;
      ShortCutToKey(TextToShortCut(keys.substr(i, end - i)), key, shift);
      form->PressKey(key, shift);
      i = end;
    }
  }

  // Shared by every test in the program and never reset, only moved forward. The list test adds
  // ten pauses before each control, so no row's typing continues the previous one.
  static inline int64_t now = 0;
  // Member order matters here. The headless platform exists before ScopedPlatform installs it and
  // before the form is created under it, and destruction runs in reverse, so the form goes first.
  THeadlessPlatform platform;
  ScopedPlatform scoped{platform};
  TFormPtr<TForm> form = TCustomForm::CreateUnowned<TForm>();
};

struct EditRow {
  std::string what;
  int codePage;
  std::string text;  // UTF-8; the selection counts bytes of the row's code page
  // Byte offsets in the row's code page, applied after focus: 4 in "张三abc" puts the caret after
  // both Chinese characters.
  int selStart, selLength;
  std::string keys;
  std::string expected;
  // Also counted in bytes: "copy and paste" ends at 9, which is the 2 + 2 + 3 bytes of 张三abc plus
  // the 2 bytes pasted.
  int expectedStart, expectedLength;
  // OnChange calls made during the keys only, because the handler is attached after the text is
  // set. In these rows each typed character, cut, paste, deletion run step and undo counts one.
  int changes;  // OnChange
  // Beeps made during the keys, taken as a difference from the platform's running count.
  int beeps;
  std::optional<std::string> clipboard = std::nullopt;  // UTF-8, put on the clipboard first
  // Runs before the text is set, so MaxLength, ReadOnly, a mask or a character case also apply to
  // the starting text.
  std::function<void(TCustomEdit&)> setup = nullptr;
};

class EditTypingTest : public TypingTest {
 protected:
  template <class T>
  void Run(const std::vector<EditRow>& rows) {
    for (const EditRow& row : rows) {
      SCOPED_TRACE(row.what + " in " + std::to_string(row.codePage));
      // One edit per row, owned by the form and deleted when the row ends, so only one row's
      // control is on the form at a time.
      auto* edit = TComponent::Create<T>(form.get());
      edit->SetParent(form.get());
      edit->Font()->SetCharset(static_cast<uint8_t>(CharsetOf(row.codePage)));
      if (row.setup) row.setup(*edit);
      edit->SetText(In(row.text, row.codePage));
      // Focus comes before the selection. Focus given from code selects all the text (see the
      // AutoSelect test), and the SelStart and SelLength set afterwards replace that selection.
      form->SetActiveControl(edit);
      edit->SetSelStart(row.selStart);
      edit->SetSelLength(row.selLength);
      // A row with no clipboard value keeps whatever earlier rows left there; "copy and paste" and
      // the cut rows fill it themselves with Ctrl+C or Ctrl+X first.
      if (row.clipboard) platform.SetClipboardText(Utf8ToWide(*row.clipboard));
      int changes = 0;
      edit->OnChange = [&changes](TObject*) { ++changes; };
      // The platform's beep count runs on across rows, so each row's beeps are measured from this
      // baseline.
      const int beeps = platform.BeepCount();
      Press(row.keys, row.codePage);
      EXPECT_EQ(Out(edit->TControl::Text(), row.codePage), row.expected);
      EXPECT_EQ(edit->SelStart(), row.expectedStart);
      EXPECT_EQ(edit->SelLength(), row.expectedLength);
      EXPECT_EQ(changes, row.changes);
      EXPECT_EQ(platform.BeepCount() - beeps, row.beeps);
      delete edit;
    }
  }
};

// Returns a setup step that fixes the edit's MaxLength, counted in bytes of the row's code page.
auto MaxLength(int bytes) {
  return [bytes](TCustomEdit& edit) { edit.SetMaxLength(bytes); };
}

TEST_F(EditTypingTest, EditKeysNeverSplitACharacter) {
  std::vector<EditRow> rows;
  // Every row runs once per code page. z keeps the byte counts the same in both, since 张 and 張
  // each take two bytes in their own code page.
  for (int cp : {kCodePageGB, kCodePageBig5}) {
    // 张 is simplified only: the Big5 rows take its traditional form.
    const std::string z = cp == kCodePageGB ? "张" : "張";
    // Some traces: "a paste is cut…" starts from 张三a, 5 bytes, under MaxLength 7. Of the 4-byte
    // clipboard 张三 only 张 fits, so the caret ends at 7 and the cut-off beeps once. With MaxLength
    // 6 only one byte is left, no whole character fits, and nothing changes. "word right" over "ab
    // 张三 cd" stops at 3 and then at 8, the start of cd. Shift+Ctrl+Left from 7 selects 3..7. In
    // "undo twice redoes", the second Ctrl+Z brings "cd" back, making four changes in all.
    const std::vector<EditRow> perCodePage = {
        {"typing over a selected first character", cp, z + "三abc", 0, 0, "Home Shift+Right 'X'", "X三abc", 1, 0, 1,
         0},
        {"backspace takes a whole character", cp, z + "三abc", 4, 0, "BkSp", z + "abc", 2, 0, 1, 0},
        {"delete takes a whole character", cp, z + "三abc", 0, 0, "Del", "三abc", 0, 0, 1, 0},
        {"word right, word right", cp, "ab " + z + "三 cd", 0, 0, "Ctrl+Right Ctrl+Right", "ab " + z + "三 cd", 8, 0,
         0, 0},
        {"shift+ctrl+left selects the word before", cp, "ab " + z + "三 cd", 7, 0, "Shift+Ctrl+Left",
         "ab " + z + "三 cd", 3, 4, 0, 0},
        {"ctrl+left from a word's middle goes to its start", cp, "ab " + z + "三", 5, 0, "Ctrl+Left",
         "ab " + z + "三", 3, 0, 0, 0},
        {"copy and paste", cp, z + "三abc", 0, 2, "Ctrl+C End Ctrl+V", z + "三abc" + z, 9, 0, 1, 0},
        {"cut, then Shift+Ins", cp, z + "三abc", 0, 4, "Ctrl+X End Shift+Ins", "abc" + z + "三", 7, 0, 2, 0},
        {"Ctrl+Ins copies, Shift+Del cuts", cp, "abc", 0, 1, "Ctrl+Ins End Shift+Ins Home Shift+Right Shift+Del",
         "bca", 0, 0, 2, 0},
        // 7 bytes: three characters leave 2 for a paste of 4.
        {"a paste is cut to whole characters within MaxLength", cp, z + "三a", 0, 0, "End Ctrl+V",
         z + "三a" + z, 7, 0, 1, 1, z + "三", MaxLength(7)},
        {"a paste that fits nothing", cp, z + "三a", 0, 0, "End Ctrl+V", z + "三a", 5, 0, 0, 1, z, MaxLength(6)},
        {"a one-line edit pastes the first line", cp, "", 0, 0, "Ctrl+V", "a" + z, 3, 0, 1, 0, "a" + z + "\r\nb"},
        {"characters the code page lacks paste as '?'", cp, "", 0, 0, "Ctrl+V", "a?", 2, 0, 1, 0, "a😀"},
        {"Ctrl+A and typing replaces all", cp, z + "三abc", 2, 0, "Ctrl+A 'x'", "x", 1, 0, 1, 0},
        {"undo takes back a run of typing", cp, "ab", 2, 0, "'c三' Ctrl+Z", "ab", 2, 0, 3, 0},
        {"undo twice redoes", cp, "ab", 2, 0, "'cd' Ctrl+Z Ctrl+Z", "abcd", 4, 0, 4, 0},
        {"a caret move ends the run", cp, "ab", 2, 0, "'c' Left Right 'd' Ctrl+Z", "abc", 3, 0, 3, 0},
        {"undo takes back a run of deletions", cp, "ab三", 4, 0, "BkSp BkSp Ctrl+Z", "ab三", 4, 0, 3, 0},
        {"undo of a paste", cp, "ab", 0, 2, "Ctrl+V Ctrl+Z", "ab", 0, 2, 2, 0, "三"},
        {"read-only: copy yes, cut and paste no", cp, "abc", 0, 3, "Ctrl+C Ctrl+X Ctrl+V", "abc", 0, 3, 0, 2,
         std::nullopt, [](TCustomEdit& e) { e.SetReadOnly(true); }},
        {"a password edit gives nothing away", cp, "pw", 0, 2, "Ctrl+C End Ctrl+V", "pwx", 3, 0, 1, 0, "x",
         [](TCustomEdit& e) { e.SetPasswordChar('*'); }},
        {"upper case applies to a paste", cp, "", 0, 0, "Ctrl+V", "AB三", 4, 0, 1, 0, "ab三",
         [](TCustomEdit& e) { e.SetCharCase(ecUpperCase); }},
    };
    rows.insert(rows.end(), perCodePage.begin(), perCodePage.end());
  }
  Run<TEdit>(rows);
}

TEST_F(EditTypingTest, MaskedEditsAndMemosPasteTheirOwnWay) {
  // ";1" keeps the mask's literals in the text, and unfilled positions show as '_'. The reference
  // dynamic_cast holds because this setup is only passed to Run<TMaskEdit>.
  auto dateMask = [](TCustomEdit& e) { dynamic_cast<TMaskEdit&>(e).SetEditMask("9999/99/99;1;_"); };
  // In the first row, "2008-05-01" lands as 2008/05/01 with two beeps expected. In the second, 张
  // fits no digit position, so "1张2" fills only two positions and beeps once. In the third, the
  // text "20080501" shows as 2008/05/01, and cutting bytes 5..7 blanks the month back to "__".
  Run<TMaskEdit>({
      {"a paste goes through the mask", kCodePageGB, "", 0, 0, "Ctrl+V", "2008/05/01", 10, 0, 1, 2, "2008-05-01",
       dateMask},
      {"double-byte characters never fit a position", kCodePageGB, "", 0, 0, "Ctrl+V", "12__/__/__", 2, 0, 1, 1,
       "1张2", dateMask},
      {"cutting unfills positions", kCodePageGB, "20080501", 5, 2, "Shift+Del", "2008/__/01", 5, 0, 1, 0, std::nullopt,
       dateMask},
  });
  // A memo keeps the CRLF of a paste: "a\r\n张" leaves the caret at 5, which is 1 + 2 + 2 bytes.
  // Ctrl+Right from 0 in "ab\r\ncd" lands at 4, past the line break.
  Run<TMemo>({
      {"a memo pastes every line", kCodePageGB, "", 0, 0, "Ctrl+V", "a\r\n张", 5, 0, 1, 0, "a\r\n张"},
      {"word moves cross lines", kCodePageGB, "ab\r\ncd", 0, 0, "Ctrl+Right", "ab\r\ncd", 4, 0, 0, 0},
  });
}

// AutoSelect: focus that arrives from the keyboard, from code or as the
// window's first control selects the text, so that typing replaces it; the
// mouse puts the caret where it points instead. A memo never selects.
TEST_F(TypingTest, FocusArrivingOtherThanByTheMouseSelectsTheText) {
  // Parents each control on the form and sets its text, then returns the control so that creation
  // and setup read as one call.
  auto make = [this](auto* control, const char* text) {
    control->SetParent(form.get());
    control->SetText(text);
    return control;
  };
  // The form stays hidden while the controls are added, so the Show below is the arrival that
  // makes first the window's first control.
  form->Hide();
  auto* first = make(TComponent::Create<TEdit>(form.get()), "1+2");
  auto* second = make(TComponent::Create<TEdit>(form.get()), "abc");
  auto* memo = make(TComponent::Create<TMemo>(form.get()), "m");
  auto* off = make(TComponent::Create<TEdit>(form.get()), "off");
  off->SetAutoSelect(false);
  form->Show();
  EXPECT_EQ(form->ActiveControl(), first);
  EXPECT_EQ(first->SelLength(), 3) << "the window's first control";
  // The "1+2" selected by that arrival is replaced whole by the typed 5.
  form->TypeText("5");
  EXPECT_EQ(first->Text(), "5");
  form->PressKey(VK_TAB);
  EXPECT_EQ(second->SelLength(), 3) << "Tab";
  form->PressKey(VK_TAB);
  EXPECT_EQ(memo->SelLength(), 0) << "a memo";
  form->PressKey(VK_TAB);
  EXPECT_EQ(off->SelLength(), 0) << "AutoSelect off";
  // The caret is placed at 1 before the click, so a zero SelLength afterwards shows the click did
  // not select all.
  second->SetSelStart(1);
  form->ClickControl(second);
  EXPECT_EQ(second->SelLength(), 0) << "the mouse";
  form->SetActiveControl(first);
  // Focus from code selects all of "5", which is one byte.
  EXPECT_EQ(first->SelLength(), 1) << "code";
}

// Lists and drop-down lists look for what is typed within a pause, by
// characters: 北 lands on 北京 (one click), 海 then goes on to 北海 (another);
// after a pause the same character cycles.
TEST_F(TypingTest, ListsJumpByATypedPrefixOfWholeCharacters) {
  // expected is the item index that both the list and the combo must reach; clicks counts the
  // OnClick calls of each, and also the combo's OnSelect calls.
  struct Row {
    const char* what;
    const char* keys;
    int expected;
    int clicks;
  };
  // The items are 0 北京, 1 北海, 2 台北, 3 Alpha, 4 beta, 5 Beta2. "'北北北'" steps 0, 1, 0 through the
  // two items that begin with 北, for three clicks. "'北' '上'" finds no item beginning with 北上 and
  // stays on 0. "'b' ~ 'B'" goes to beta, then after the pause the same letter in the other case
  // moves on to Beta2.
  const Row rows[] = {
      {"one character", "'北'", 0, 1},
      {"two characters quickly", "'北海'", 1, 2},
      {"a pause starts anew: the same character cycles", "'北' ~ '北'", 1, 2},
      {"one character again and again cycles", "'北北北'", 0, 3},
      {"no item begins so: nothing moves", "'北' '上'", 0, 1},
      {"after a pause another item", "'北海' ~ '台'", 2, 3},
      {"letters ignore case", "'b' ~ 'B'", 5, 2},
  };
  for (int cp : {kCodePageGB, kCodePageBig5}) {
    TStringList items;
    // The items are converted into each code page, so the typed characters and the items use the
    // same bytes.
    for (const char* item : {"北京", "北海", "台北", "Alpha", "beta", "Beta2"}) items.Add(In(item, cp));
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + " in " + std::to_string(cp));
      // Ten pauses pass before each row and again before the combo, so neither control continues a
      // search begun by keys sent to the other control or to an earlier row.
      now += 10 * kTypeAheadPauseMs;
      auto* list = TComponent::Create<TListBox>(form.get());
      list->SetParent(form.get());
      list->Font()->SetCharset(static_cast<uint8_t>(CharsetOf(cp)));
      list->SetItems(items);
      auto* combo = TComponent::Create<TComboBox>(form.get());
      combo->SetParent(form.get());
      combo->SetStyle(csDropDownList);
      combo->Font()->SetCharset(static_cast<uint8_t>(CharsetOf(cp)));
      combo->SetItems(items);
      int listClicks = 0;
      int comboClicks = 0;
      int selects = 0;
      list->OnClick = [&](TObject*) { ++listClicks; };
      combo->OnClick = [&](TObject*) { ++comboClicks; };
      combo->OnSelect = [&](TObject*) { ++selects; };
      form->SetActiveControl(list);
      Press(row.keys, cp);
      now += 10 * kTypeAheadPauseMs;
      form->SetActiveControl(combo);
      Press(row.keys, cp);
      EXPECT_EQ(list->ItemIndex(), row.expected);
      EXPECT_EQ(combo->ItemIndex(), row.expected);
      EXPECT_EQ(listClicks, row.clicks);
      EXPECT_EQ(comboClicks, row.clicks);
      EXPECT_EQ(selects, row.clicks);
      delete list;
      delete combo;
    }
  }
}

// The edit part of a combo box has the clipboard keys of an edit; the list
// follows what the text becomes.
TEST_F(TypingTest, AComboBoxEditPartCopiesCutsAndPastes) {
  auto* combo = TComponent::Create<TComboBox>(form.get());
  combo->SetParent(form.get());
  combo->Font()->SetCharset(GB2312_CHARSET);
  // The two items differ only by a trailing 市, so the list index shows whether the edit text
  // exactly equals an item.
  combo->SetItems(TStringList(std::vector<std::string>{Cp936("北京"), Cp936("北京市")}));
  int changes = 0;
  combo->OnChange = [&changes](TObject*) { ++changes; };
  form->SetActiveControl(combo);
  // Typing 北京市 counts three changes. Shift+Left selects 市 as one character and Ctrl+X cuts it,
  // leaving 北京, which equals item 0.
  Press("'北京市' Shift+Left Ctrl+X", kCodePageGB);
  EXPECT_EQ(Out(combo->Text(), kCodePageGB), "北京");
  EXPECT_EQ(combo->ItemIndex(), 0);
  Press("End Ctrl+V", kCodePageGB);
  EXPECT_EQ(combo->ItemIndex(), 1);
  // Ctrl+A and Ctrl+C copy 北京市, Del empties the text, and two pastes give a text that equals no
  // item, so the index falls to -1.
  Press("Ctrl+A Ctrl+C Del Shift+Ins Shift+Ins", kCodePageGB);
  EXPECT_EQ(Out(combo->Text(), kCodePageGB), "北京市北京市");
  EXPECT_EQ(combo->ItemIndex(), -1);
  // The three typed characters, the cut, the first paste, the Del and the two later pastes.
  EXPECT_EQ(changes, 3 + 1 + 1 + 1 + 2);
}

// A grid's keys: Ctrl+Home and Ctrl+End go to the first and last data cell,
// Tab wraps with goTabs, and Up and Down keep the editor open only where the
// grid keeps editing on.
TEST_F(TypingTest, GridKeysMoveBetweenDataCells) {
  // alwaysEdit adds goAlwaysShowEditor; editing is the EditorMode expected after the keys.
  struct Row {
    const char* what;
    bool alwaysEdit;
    int col, row;
    const char* keys;
    int expectedCol, expectedRow;
    bool editing;
  };
  // These expectations put the data cells at 1..3 in each direction of this 4 by 4 grid. Ctrl+End
  // from 1,1 goes to 3,3, and Tab from column 3 wraps to column 1 of the next row.
  const Row rows[] = {
      {"Ctrl+End", false, 1, 1, "Ctrl+End", 3, 3, false},
      {"Ctrl+Home", false, 3, 3, "Ctrl+Home", 1, 1, false},
      {"Tab wraps to the next row", false, 3, 1, "Tab", 1, 2, false},
      {"Shift+Tab wraps back", false, 1, 2, "Shift+Tab", 3, 1, false},
      {"Down closes a plain grid's editor", false, 1, 1, "F2 Down", 1, 2, false},
      {"Down keeps the editor where editing goes on", true, 1, 1, "Down Down Up", 1, 2, true},
      {"typing opens the editor on the cell", false, 2, 2, "'x'", 2, 2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto* grid = TComponent::Create<TStringGrid>(form.get());
    grid->SetParent(form.get());
    grid->SetColCount(4);
    grid->SetRowCount(4);
    // The options are read, extended and written back whole; goEditing and goTabs are on in every
    // row.
    TGridOptions options = grid->Options();
    options.Include(goEditing);
    options.Include(goTabs);
    if (row.alwaysEdit) options.Include(goAlwaysShowEditor);
    grid->SetOptions(options);
    form->SetActiveControl(grid);
    // The starting cell is set after the grid has the focus.
    grid->FocusCell(row.col, row.row);
    Press(row.keys, kCodePageGB);
    EXPECT_EQ(grid->Col(), row.expectedCol);
    EXPECT_EQ(grid->Row(), row.expectedRow);
    EXPECT_EQ(grid->EditorMode(), row.editing);
    delete grid;
  }
}

// A row of buttons and check boxes passes the focus on with the arrow keys,
// wrapping; Space presses what has the focus. A radio group with nothing
// chosen takes Space on its first button.
TEST_F(TypingTest, ArrowsMoveAlongAButtonRowAndSpacePresses) {
  // The three buttons share a panel; the edit sits outside it, directly on the form.
  auto* panel = TComponent::Create<TPanel>(form.get());
  panel->SetParent(form.get());
  std::vector<std::string> clicked;
  auto button = [&](const char* name) {
    auto* b = TComponent::Create<TButton>(form.get());
    b->SetName(name);
    b->SetParent(panel);
    b->OnClick = [&clicked, name](TObject*) { clicked.push_back(name); };
    return b;
  };
  TButton* save = button("btnSave");
  TButton* cancel = button("btnCancel");
  auto* audit = TComponent::Create<TCheckBox>(form.get());
  audit->SetName("chkAudit");
  audit->SetParent(panel);
  auto* edit = TComponent::Create<TEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetText("ab");
  struct Step {
    const char* keys;
    TWinControl* focused;
  };
  form->SetActiveControl(save);
  // Right and Down both move forward and Left and Up move back, wrapping: Right from the check box
  // returns to btnSave, and Left from btnSave goes to the check box.
  const Step steps[] = {{"Right", cancel}, {"Down", audit}, {"Right", save}, {"Left", audit},
                        {"Up", cancel},    {"Space", cancel}};
  for (const Step& step : steps) {
    Press(step.keys, kCodePageGB);
    EXPECT_EQ(form->ActiveControl(), step.focused) << step.keys;
  }
  // Only the Space press clicked; moving the focus with the arrows clicked nothing in these steps.
  EXPECT_EQ(clicked, std::vector<std::string>{"btnCancel"});
  form->SetActiveControl(audit);
  Press("Space", kCodePageGB);
  EXPECT_TRUE(audit->Checked());
  form->SetActiveControl(edit);
  // An edit outside the button row keeps the arrow keys for its caret: End puts it at 2 and Left
  // at 1.
  Press("End Left", kCodePageGB);
  EXPECT_EQ(form->ActiveControl(), edit) << "an edit keeps its arrows";
  EXPECT_EQ(edit->SelStart(), 1);

  auto* sizes = TComponent::Create<TRadioGroup>(form.get());
  sizes->SetParent(form.get());
  sizes->SetItems(TStringList(std::vector<std::string>{"S", "M", "L"}));
  int clicks = 0;
  sizes->OnClick = [&clicks](TObject*) { ++clicks; };
  form->SetActiveControl(sizes);
  Press("Space", kCodePageGB);
  EXPECT_EQ(sizes->ItemIndex(), 0);
  // Over Space, Space and Down the group reports two clicks and ends on item 1, the first Space
  // having chosen item 0.
  Press("Space Down", kCodePageGB);
  EXPECT_EQ(sizes->ItemIndex(), 1);
  EXPECT_EQ(clicks, 2);
}

// Alt+letter uses the accelerator a caption marks with "&", each control as
// its kind is used; the main menu's items come after the controls.
TEST_F(TypingTest, AltLetterUsesTheAcceleratorOfACaption) {
  // The accelerator comes back in upper case. "&&" stands for a literal ampersand and is skipped,
  // so "A&&B" has none.
  EXPECT_EQ(AcceleratorOf(Cp936("保存(&s)")), 'S');
  EXPECT_EQ(AcceleratorOf("Fish && &Chips"), 'C');
  EXPECT_EQ(AcceleratorOf("A&&B"), 0);
  EXPECT_EQ(AcceleratorOf("\xB0&x"), 0) << "a trail byte is no '&'";

  std::vector<std::string> log;
  auto* save = TComponent::Create<TButton>(form.get());
  save->SetParent(form.get());
  save->SetCaption(Cp936("保存(&S)"));
  save->OnClick = [&log](TObject*) { log.push_back("save"); };
  auto* name = TComponent::Create<TEdit>(form.get());
  name->SetParent(form.get());
  name->SetText("abc");
  auto* label = TComponent::Create<TLabel>(form.get());
  label->SetParent(form.get());
  label->SetCaption("&Name");
  label->SetFocusControl(name);
  auto* audit = TComponent::Create<TCheckBox>(form.get());
  audit->SetParent(form.get());
  audit->SetCaption("&Audit");
  auto* big = TComponent::Create<TRadioButton>(form.get());
  big->SetParent(form.get());
  big->SetCaption("&Big");
  auto* pages = TComponent::Create<TPageControl>(form.get());
  pages->SetParent(form.get());
  auto* first = TComponent::Create<TTabSheet>(form.get());
  first->SetCaption("&General");
  first->SetPageControl(pages);
  auto* data = TComponent::Create<TTabSheet>(form.get());
  data->SetCaption("&Data");
  data->SetPageControl(pages);
  auto* hidden = TComponent::Create<TButton>(form.get());
  hidden->SetParent(data);
  hidden->SetCaption("&Hidden");
  hidden->OnClick = [&log](TObject*) { log.push_back("hidden"); };
  // The General page is shown, so the Hidden button sits on a page that stays hidden until Alt+D.
  pages->SetActivePage(first);
  auto* menu = TComponent::Create<TMainMenu>(form.get());
  auto* file = TComponent::Create<TMenuItem>(form.get());
  file->SetCaption("&File");
  file->OnClick = [&log](TObject*) { log.push_back("file"); };
  // file is added to the menu's items rather than parented on the form; it is reached only when
  // the accelerator search comes to the menu after the controls.
  menu->Items()->Add(file);
  form->SetMenu(menu);
  form->SetActiveControl(save);

  Press("Alt+S", kCodePageGB);
  EXPECT_EQ(log, std::vector<std::string>{"save"});
  // The label does nothing itself; its accelerator moves the focus to its FocusControl, and that
  // focus counts as arriving from the keyboard.
  Press("Alt+N", kCodePageGB);
  EXPECT_EQ(form->ActiveControl(), name);
  EXPECT_EQ(name->SelLength(), 3) << "the focus came from the keyboard";
  Press("Alt+A", kCodePageGB);
  EXPECT_EQ(form->ActiveControl(), audit);
  EXPECT_TRUE(audit->Checked());
  Press("Alt+B", kCodePageGB);
  EXPECT_TRUE(big->Checked());
  EXPECT_EQ(form->ActiveControl(), big);
  Press("Alt+H", kCodePageGB);
  EXPECT_EQ(log.size(), 1u) << "a button on a page not shown has no accelerator";
  Press("Alt+D", kCodePageGB);
  EXPECT_EQ(pages->ActivePage(), data);
  // Once Alt+D shows the Data page, Alt+H reaches the Hidden button and Alt+F clicks the menu
  // item; Alt+Q matches no caption and adds nothing.
  Press("Alt+H Alt+F Alt+Q", kCodePageGB);
  EXPECT_EQ(log, (std::vector<std::string>{"save", "hidden", "file"}));
}

}  // namespace
}  // namespace pellor
