/*
 * Checks two owner-drawn controls: the page control's tab painting and the check list box's
 * defaults, presses, keys, reordering and painting. Each paint goes to a recording canvas, and the
 * assertions read the recorded calls, mostly through TextCalls, which keeps only the text draws.
 * The check list fixture builds a three-item list in unsorted order and appends every index that
 * OnCheck reports to checks, so a test can count toggles as well as read the check states.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/controls/ext_page_control.h"
#include "module/controls/fcheck_list_box.h"
#include "platform/rtl/codepage.h"

namespace pevf {
namespace {

using pellor::TCanvasCall;
using pellor::TRecordingCanvas;

// Keeps both kinds of text draw in call order, as pointers into the canvas's own call list, so the
// result is only good while that canvas lives and records nothing more.
std::vector<const TCanvasCall*> TextCalls(const TRecordingCanvas& canvas) {
  std::vector<const TCanvasCall*> calls;
  for (const TCanvasCall& call : canvas.Calls()) {
    if (call.op == TCanvasCall::kDrawText || call.op == TCanvasCall::kTextOut) calls.push_back(&call);
  }
  return calls;
}

// Three pages, the second one's tab hidden: the second tab shows the third
// page's caption; the active tab is inset and bold in the caption colours.
TEST(ExtPageControlTest, DrawsVisibleTabsInTheCaptionColours) {
  auto owner = pellor::TComponent::CreateUnowned<pellor::TComponent>();
  auto* pages = pellor::TComponent::Create<TExtPageControl>(owner.get());
  pages->SetBounds(0, 0, 300, 200);
  // A new page control is owner-drawn without any setting, which is why PaintTabs below produces
  // tab drawing at all.
  EXPECT_TRUE(pages->OwnerDraw());
  const char* captions[] = {"One", "Two", "Three"};
  for (const char* caption : captions) {
    auto* sheet = pellor::TComponent::Create<pellor::TTabSheet>(owner.get());
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
  }
  // With page 1's tab hidden only two tabs remain, so tab index 1 maps to page 2 ("Three"), which
  // is what the text assertions rely on.
  pages->Pages(1)->SetTabVisible(false);
  pages->SetActivePageIndex(0);

  TRecordingCanvas canvas;
  pages->PaintTabs(canvas);
  std::vector<const TCanvasCall*> texts = TextCalls(canvas);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "One");
  EXPECT_EQ(texts[0]->fontColor, pellor::clCaptionText);
  EXPECT_TRUE(texts[0]->fontStyle.Contains(pellor::fsBold));
  EXPECT_EQ(texts[0]->brushColor, pellor::clActiveCaption);
  EXPECT_EQ(texts[1]->text, "Three");
  EXPECT_EQ(texts[1]->fontColor, pellor::clInactiveCaptionText);
  EXPECT_FALSE(texts[1]->fontStyle.Contains(pellor::fsBold));
  // The active tab's fill is inset by 2; an inactive tab's text moves down 2.
  const pellor::TRect first = pages->TabRect(0);
  // The first recorded call, before any text, is taken as the active tab's fill.
  EXPECT_EQ(canvas.Calls()[0].rect, first.Inflated(-2, -2));
  const pellor::TRect second = pages->TabRect(1);
  EXPECT_EQ(texts[1]->rect.Top, second.Top + 2);

  // A tab index without a page draws nothing; a program's handler draws instead.
  TRecordingCanvas none;
  // Index 5 is past the two visible tabs, so there is no page to draw and the canvas stays empty.
  pages->DrawTabDefault(none, 5, pellor::Bounds(0, 0, 40, 20), false);
  EXPECT_TRUE(none.Calls().empty());
  std::vector<int> drawn;
  // An active tab is stored as -tab - 1 so active tab 0 becomes -1 and cannot be confused with
  // inactive tab 0; here tab 0 is active and tab 1 is not, giving {-1, 1}.
  pages->OnDrawTab = [&drawn](pellor::TObject*, int tab, bool active, const pellor::TRect&) {
    drawn.push_back(active ? -tab - 1 : tab);
  };
  TRecordingCanvas own;
  pages->PaintTabs(own);
  EXPECT_EQ(drawn, (std::vector<int>{-1, 1}));
  // Once OnDrawTab is set, the default captions are not drawn at all.
  EXPECT_TRUE(TextCalls(own).empty());
}

class CheckListTest : public ::testing::Test {
 protected:
  CheckListTest() {
    list->SetBounds(0, 0, 200, 120);
    // The items start out of order so that sorting later has to move a checked item.
    list->SetItems(pellor::TStringList(std::vector<std::string>{"MF003", "MF001", "MF002"}));
    list->OnCheck = [this](pellor::TObject*, int index) { checks.push_back(index); };
  }
  std::unique_ptr<TFCheckListBox> list = pellor::TComponent::CreateUnowned<TFCheckListBox>();
  std::vector<int> checks;
};

TEST_F(CheckListTest, ItsDefaultsAndLimits) {
  EXPECT_EQ(list->ItemHeight(), 24);
  EXPECT_EQ(list->Style(), pellor::lbOwnerDrawFixed);
  EXPECT_EQ(list->Font()->Name(), pellor::Cp936("宋体"));
  EXPECT_EQ(list->Font()->Size(), 11);
  EXPECT_EQ(list->BarColor(), pellor::clActiveCaption);
  list->SetBoxSize(30);
  // A box size of 30 is held at 24, the same value as the item height here.
  EXPECT_EQ(list->BoxSize(), 24);
  list->SetCheckStyle(5);
  // Style 5 is out of range and reads back as 1.
  EXPECT_EQ(list->CheckStyle(), 1);
}

// A press beside the mark selects; on the mark it toggles and fires
// OnCheck; Space toggles the current item.
TEST_F(CheckListTest, PressesOnTheMarkAndSpaceToggle) {
  // With 24-pixel rows, y = 24 + 12 falls in the middle of row 1; x = 100 is well right of the
  // mark, so the press only selects and fires nothing.
  list->MouseDown({pellor::ssLeft}, 100, 24 + 12);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_FALSE(list->ItemChecked(1));
  const pellor::TRect mark = list->MarkRect(2);
  list->MouseDown({pellor::ssLeft}, mark.Left + 1, mark.Top + 1);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->ItemChecked(2));
  char space = ' ';
  list->HandleKeyPress(space);
  EXPECT_FALSE(list->ItemChecked(2));
  // One entry from the press on the mark and one from Space, both for item 2; the first press
  // added none.
  EXPECT_EQ(checks, (std::vector<int>{2, 2}));
  // With style 0 a press at the old mark position neither toggles nor fires OnCheck, so checks
  // still has two entries.
  list->SetCheckStyle(0);
  list->MouseDown({pellor::ssLeft}, mark.Left + 1, mark.Top + 1);
  EXPECT_TRUE(checks.size() == 2);
}

TEST_F(CheckListTest, ChecksStayWithTheirItems) {
  list->SetChecked(0, true);  // MF003
  // Sorting moves MF003 from index 0 to index 2, and its check moves with it.
  list->SetSorted(true);
  EXPECT_EQ(list->Items()[2], "MF003");
  EXPECT_TRUE(list->ItemChecked(2));
  // Moving MF003 back to the front carries the check to index 0 and leaves index 2 unchecked.
  list->MoveItem(2, 0);
  EXPECT_TRUE(list->ItemChecked(0));
  EXPECT_FALSE(list->ItemChecked(2));
  list->SetSorted(false);
  // After the move the order is MF003, MF001, MF002; deleting index 1 leaves MF003 still checked
  // at 0.
  list->DeleteItem(1);  // MF001
  EXPECT_TRUE(list->ItemChecked(0));
  EXPECT_FALSE(list->ItemChecked(1));
  // An index past the end reads as unchecked rather than failing.
  EXPECT_FALSE(list->ItemChecked(7));
}

// The marks: the style's character in the symbol character set at the mark
// area's corner, red when checked (odd styles), the text after the box.
TEST_F(CheckListTest, DrawsMarksInTheSymbolCharacterSet) {
  list->SetChecked(0, true);
  list->SetItemIndex(1);
  TRecordingCanvas canvas;
  list->Paint(canvas);
  std::vector<const TCanvasCall*> texts = TextCalls(canvas);
  // Two text draws per item, the mark and then the caption, for three items.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0]->text, "\xFE");
  EXPECT_EQ(texts[0]->fontCharset, pellor::SYMBOL_CHARSET);
  EXPECT_EQ(texts[0]->fontName, "WingDings");
  EXPECT_EQ(texts[0]->fontHeight, 18);
  EXPECT_EQ(texts[0]->fontColor, pellor::clRed);
  EXPECT_EQ(texts[0]->point, (pellor::TPoint{4, 3}));
  EXPECT_EQ(texts[1]->text, "MF003");
  // (24 - 15) / 2 truncates to 4.
  EXPECT_EQ(texts[1]->point, (pellor::TPoint{18 + 8, (24 - 15) / 2}));
  EXPECT_EQ(texts[2]->text, "\xA8");
  EXPECT_EQ(texts[2]->fontColor, pellor::clHighlightText);  // black on the selected item
  EXPECT_EQ(texts[3]->fontColor, pellor::clHighlightText);
  // The row background is filled before any mark or caption is drawn.
  EXPECT_EQ(canvas.Calls()[0].op, TCanvasCall::kFillRect);

  // Each row holds the checked and the unchecked mark for styles 1 to 4; neighbouring styles swap
  // the pair.
  const uint8_t marks[][2] = {{0xFE, 0xA8}, {0xA8, 0xFE}, {0xE9, 0xEA}, {0xEA, 0xE9}};
  for (int style = 1; style <= 4; ++style) {
    list->SetCheckStyle(style);
    EXPECT_EQ(list->MarkOf(true), marks[style - 1][0]);
    EXPECT_EQ(list->MarkOf(false), marks[style - 1][1]);
    // Odd styles draw a checked mark in red and even styles in black.
    EXPECT_EQ(list->MarkColorOf(true), style % 2 == 1 ? pellor::clRed : pellor::clBlack);
  }
  list->SetCheckStyle(0);
  TRecordingCanvas plain;
  list->Paint(plain);
  // Style 0 draws no mark, so the first text is the caption, at x 8 with no room kept for a box.
  EXPECT_EQ(TextCalls(plain)[0]->point.X, 8);
}

}  // namespace
}  // namespace pevf
