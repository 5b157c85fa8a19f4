// The select panel: the range check for every value and date type, the
// check on leaving before OnExit, styles, and the list's buttons.
#include "module/controls/select_panel.h"

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "platform/rtl/codepage.h"

namespace pevf::test {
namespace {

// ReadRangeDate yields the date as a yyyymmdd number; a date without its day counts as the first
// of the month, and a bad month, no separator, non-digits or empty text all give 0.
TEST(RangeRulesTest, DatesAreReadByTheirTypeAndSign) {
  struct Case {
    const char* text;
    TDateType type;
    int date;
  } cases[] = {
      {"2008/05/01", dt_YYYYMMDD, 20080501},
      {"2008/05", dt_YYYYMMDD, 20080501},
      {"05/01/2008", dt_MMDDYYYY, 20080501},
      {"05/2008", dt_MMDDYYYY, 20080501},
      {"01/05/2008", dt_DDMMYYYY, 20080501},
      {"97/05/01", dt_YYMMDD, 20080501},
      {"097/05", dt_YYYMMDD, 20080501},
      {"2008/13/01", dt_YYYYMMDD, 0},
      {"20080501", dt_YYYYMMDD, 0},
      {"ab/cd", dt_YYYYMMDD, 0},
      {"", dt_YYYYMMDD, 0},
  };
  // The separator is passed in, so the same reading works with "-" as the last line shows.
  for (const Case& c : cases) EXPECT_EQ(ReadRangeDate(c.text, c.type, "/"), c.date) << c.text;
  EXPECT_EQ(ReadRangeDate("2008-05-01", dt_YYYYMMDD, "-"), 20080501);
}

// Each case says whether the from and to texts must be swapped: numbers compare by value ("20"
// after "5"), strings by text ("20" before "5"), floats accept an exponent ("1e1" after "9"), and
// an empty number or the other-mask type gives no swap.
TEST(RangeRulesTest, EachValueTypeComparesInItsOwnWay) {
  struct Case {
    TValueType type;
    const char* from;
    const char* to;
    bool exchange;
  } cases[] = {
      {vt_Number, "20", "5", true},      {vt_Number, "5", "20", false},    {vt_Number, "x", "-1", true},
      {vt_String, "B", "A", true},       {vt_String, "A", "B", false},     {vt_String, "20", "5", false},
      {vt_Time, "12:30", "09:00", true}, {vt_Float, "10.5", "9.75", true}, {vt_Float, "9.75", "10.5", false},
      {vt_Float, "1e1", "9", true},      {vt_OtherMask, "B", "A", false},  {vt_Number, "", "5", false},
  };
  for (const Case& c : cases) {
    // A new rules object for each case, so only the value type differs from the defaults.
    TRangeRules rules;
    rules.valueType = c.type;
    EXPECT_EQ(RangeNeedsExchange(rules, c.from, c.to), c.exchange) << c.from << " " << c.to;
  }
}

TEST(RangeRulesTest, DatesCountFromTheirTypeAndPlaceholdersAreLeftAlone) {
  TRangeRules rules;
  rules.valueType = vt_Date;
  rules.dateType = dt_YYYYMMDD;
  // "2008/05" reads as 1 May 2008, which is after 30 April, so the pair must be swapped.
  EXPECT_TRUE(RangeNeedsExchange(rules, "2008/05", "2008/04/30"));  // 2008/05 is 1 May 2008
  EXPECT_FALSE(RangeNeedsExchange(rules, "2008/04/30", "2008/05"));
  rules.dateType = dt_MMDDYYYY;
  // Read by their type the month-first dates compare by year first, so December 2007 stays before
  // January 2008 although "12" sorts after "01".
  EXPECT_TRUE(RangeNeedsExchange(rules, "12/01/2007", "01/02/2008") == false);
  EXPECT_TRUE(RangeNeedsExchange(rules, "01/02/2008", "12/01/2007"));
  rules.dateType = dt_NoneCare;
  // With dt_NoneCare the texts themselves are compared; turning autoChangeDateSite off stops any
  // swap.
  EXPECT_TRUE(RangeNeedsExchange(rules, "b", "a"));
  rules.autoChangeDateSite = false;
  EXPECT_FALSE(RangeNeedsExchange(rules, "b", "a"));

  // Back to defaults, under which "ZZZ" against "A" needs a swap.
  rules = {};
  rules.useDiscard = true;
  rules.discard = "ZZZ";
  // A text equal to the discard value is never swapped while useDiscard is on.
  EXPECT_FALSE(RangeNeedsExchange(rules, "ZZZ", "A"));
  rules.useDiscard = false;
  EXPECT_TRUE(RangeNeedsExchange(rules, "ZZZ", "A"));
  rules.emptyMaskText = "/  /";
  // A blank masked text, equal to emptyMaskText, is left where it is.
  EXPECT_FALSE(RangeNeedsExchange(rules, "/  /", "2008"));
}

class SelectPanelTest : public ControlsTest {
 protected:
  // OnExit records both edits' texts as "from..to", so a test can see whether the range was
  // already put in order when the handler ran.
  SelectPanelTest() {
    panel = Make<TSelectPanel>("spRange");
    panel->OnExit = [this](pellor::TObject*) {
      exits.push_back(panel->FromEdit()->Text() + ".." + panel->ToEdit()->Text());
    };
  }
  TSelectPanel* panel = nullptr;
  std::vector<std::string> exits;
};

TEST_F(SelectPanelTest, IsBuiltOfItsPartsWithTheirHints) {
  // 353 by 45 is the size in the default range style.
  EXPECT_EQ(panel->Width(), 353);
  EXPECT_EQ(panel->Height(), 45);
  EXPECT_EQ(panel->ChoiceBox()->Left(), 16);
  EXPECT_EQ(panel->ChoiceBox()->Top(), 17);
  EXPECT_EQ(panel->ChoiceBox()->Caption(), pellor::Cp936("区间选择"));
  EXPECT_EQ(panel->FromEdit()->Hint(), pellor::Cp936("区间选择-起始信息"));
  EXPECT_EQ(panel->ClearButton()->Hint(), pellor::Cp936("多选-删除己选信息"));
  EXPECT_EQ(panel->DeleteButton()->GlyphIndex(), 47);
  EXPECT_EQ(panel->ClearButton()->GlyphIndex(), 4);
  EXPECT_EQ(panel->FromButton()->GlyphIndex(), 8);
  EXPECT_EQ(panel->FromEdit()->Owner(), panel);
  EXPECT_TRUE(panel->ShowsRange());
  // The choice box is only shown in the user-choice style.
  EXPECT_FALSE(panel->ChoiceBox()->Visible());
  // The "from" part comes first, then the "to" part, on one line.
  EXPECT_LT(panel->FromEdit()->Left(), panel->ToEdit()->Left());
  EXPECT_EQ(panel->FromEdit()->Width(), panel->ToEdit()->Width());
}

TEST_F(SelectPanelTest, LeavingPutsTheRangeInOrderBeforeOnExit) {
  panel->SetValueType(vt_Number);
  OpenAndShow();
  form->SetActiveControl(panel->FromEdit());
  panel->FromEdit()->SetText(" 20 ");
  panel->ToEdit()->SetText("5");
  // Moving focus from one edit to the other inside the panel runs no check, so the from text keeps
  // its spaces.
  form->SetActiveControl(panel->ToEdit());  // inside the panel: nothing yet
  EXPECT_EQ(panel->FromEdit()->Text(), " 20 ");
  form->SetActiveControl(other);
  // Leaving the panel compared 20 with 5 by value and swapped them; the 20 lands in the to edit
  // without its spaces, and the exit record "5..20" shows the swap came before OnExit.
  EXPECT_EQ(panel->FromEdit()->Text(), "5");
  EXPECT_EQ(panel->ToEdit()->Text(), "20");
  EXPECT_EQ(exits, std::vector<std::string>{"5..20"});
}

TEST_F(SelectPanelTest, FloatTextsAreExchangedAsTyped) {
  panel->SetValueType(vt_Float);
  OpenAndShow();
  form->SetActiveControl(panel->FromEdit());
  panel->FromEdit()->SetText("10.50");
  panel->ToEdit()->SetText("9.075");
  form->SetActiveControl(other);
  // The texts trade places exactly as typed, trailing zero and extra digit kept.
  EXPECT_EQ(panel->FromEdit()->Text(), "9.075");
  EXPECT_EQ(panel->ToEdit()->Text(), "10.50");
}

TEST_F(SelectPanelTest, AStyleChangeMayBeRefusedAndSwapsTheSize) {
  std::vector<std::string> changes;
  // The handler refuses only the user-choice style, so the first SetStyle leaves sp_Range and
  // reports no change.
  panel->OnStyleChanging = [&](pellor::TObject*, TSelectStyle, TSelectStyle& next, bool& accept) {
    accept = next != sp_UserChoice;
  };
  panel->OnStyleChange = [&](pellor::TObject*, TSelectStyle from, TSelectStyle to) {
    changes.push_back(std::string(kSelectStyleNames[from]) + ">" + std::string(kSelectStyleNames[to]));
  };
  panel->SetStyle(sp_UserChoice);
  EXPECT_EQ(panel->Style(), sp_Range);
  panel->SetStyle(sp_Discrete);
  EXPECT_EQ(panel->Style(), sp_Discrete);
  // The discrete style is 200 by 105, and OtherWidth keeps the range width of 353 that comes back
  // when the range style returns.
  EXPECT_EQ(panel->Width(), 200);
  EXPECT_EQ(panel->Height(), 105);
  EXPECT_EQ(panel->OtherWidth(), 353);
  EXPECT_FALSE(panel->ShowsRange());
  panel->SetStyle(sp_Range);
  EXPECT_EQ(panel->Width(), 353);
  // Only the two accepted changes reach OnStyleChange.
  EXPECT_EQ(changes, (std::vector<std::string>{"sp_Range>sp_Discrete", "sp_Discrete>sp_Range"}));
}

TEST_F(SelectPanelTest, TheChoiceBoxSwitchesBetweenRangeAndList) {
  panel->SetStyle(sp_UserChoice);
  OpenAndShow();
  int typeClicks = 0;
  panel->OnTypeClick = [&](pellor::TObject*) { ++typeClicks; };
  EXPECT_TRUE(panel->ChoiceBox()->Visible());
  EXPECT_TRUE(panel->ShowsRange());
  // A click on the choice box turns UserChoice off, hides the range and shows the list's parent,
  // firing OnTypeClick once.
  form->ClickControl(panel->ChoiceBox());
  EXPECT_FALSE(panel->UserChoice());
  EXPECT_FALSE(panel->ShowsRange());
  EXPECT_TRUE(panel->List()->Parent()->Visible());
  EXPECT_EQ(typeClicks, 1);
}

TEST_F(SelectPanelTest, TheListsButtonsDeleteClearAndAskForLookups) {
  panel->SetStyle(sp_Discrete);
  pellor::TStringList items;
  for (const char* item : {"b", "A", "c"}) items.Add(item);
  panel->SetItems(items);
  OpenAndShow();
  // Selects "b" and "c", the items at 0 and 2.
  panel->List()->Items().Item(0)->SetSelected(true);
  panel->List()->Items().Item(2)->SetSelected(true);
  bool refuse = true;
  panel->OnDeleteClick = [&](pellor::TObject*, bool& accept) { accept = !refuse; };
  // While OnDeleteClick refuses, nothing is removed; once it accepts, both selected items go and
  // only "A" is left.
  panel->DeleteButton()->Click();
  EXPECT_EQ(panel->Items().Count(), 3);
  refuse = false;
  panel->DeleteButton()->Click();
  ASSERT_EQ(panel->Items().Count(), 1);
  EXPECT_EQ(panel->Items()[0], "A");

  pellor::TWinControl* opened = nullptr;
  panel->OnOpenWinClick = [&](pellor::TObject*, pellor::TWinControl* control) { opened = control; };
  // The list button passes the list to OnOpenWinClick and asks for one lookup, recorded by the
  // fixture as "lvList".
  panel->ListButton()->Click();
  EXPECT_EQ(opened, panel->List());
  EXPECT_EQ(lookups, std::vector<std::string>{"lvList"});

  // Clear removes every item, selected or not, and moves focus to the list.
  panel->ClearButton()->Click();
  EXPECT_EQ(panel->Items().Count(), 0);
  EXPECT_EQ(form->ActiveControl(), panel->List());
}

TEST_F(SelectPanelTest, CheckingDuplicatesSortsAndKeepsTheFirstOfEqualItems) {
  pellor::TStringList items;
  // Two case variants of each letter plus a repeated "a".
  for (const char* item : {"b", "A", "a", "B", "a"}) items.Add(item);
  panel->SetItems(items);
  panel->SetCheckDuplicate(cd_CaseInsensitive);
  // Ignoring case keeps one item per letter; which spelling survives is not fixed, hence the
  // upper-casing before comparing.
  EXPECT_TRUE(panel->SortListBox());
  ASSERT_EQ(panel->Items().Count(), 2);
  EXPECT_EQ(pellor::UpperCase(panel->Items()[0]), "A");
  EXPECT_EQ(pellor::UpperCase(panel->Items()[1]), "B");
  // With case checked, "B" beside "b" stays and a second "b" goes.
  panel->SetCheckDuplicate(cd_CheckCase);
  // Under cd_CheckCase the other spelling of the kept letter is accepted and a second copy of the
  // kept one is refused, so 2 + 1 = 3 items.
  const std::string kept = panel->Items()[1];
  panel->AddItem(kept == "b" ? "B" : "b");
  panel->AddItem(kept);
  EXPECT_EQ(panel->Items().Count(), 3);
  // A click on the column sorts again, a second one the other way round.
  panel->List()->ColumnClick(0);
  panel->List()->ColumnClick(0);
  EXPECT_EQ(pellor::UpperCase(panel->Items()[0]), "B");
}

}  // namespace
}  // namespace pevf::test
