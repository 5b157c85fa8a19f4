/*
 * Tests TMaskEdit, an edit whose EditMask decides which character each position accepts, using a
 * headless platform that counts beeps. The fixture puts each edit on a fresh form with a GB2312
 * font, so double-byte input is judged by that charset, and then applies the mask. The cases cover
 * typing, backspace and delete, ValidateEdit raising EDBEditError at the first unfilled position,
 * focus staying on an incomplete edit, and how Text and EditText read back when the mask changes.
 */
#include "platform/ui/mask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/codepage.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless_platform.h"

namespace pellor {
namespace {

class MaskEditTest : public ::testing::Test {
 protected:
  // Returns an edit that the form owns and that is parented to it; the font charset is set before
  // the mask, so multi-byte input is judged as GB2312.
  TMaskEdit* Make(const std::string& mask) {
    auto* edit = TComponent::Create<TMaskEdit>(form.get());
    edit->SetParent(form.get());
    edit->Font()->SetCharset(GB2312_CHARSET);
    edit->SetEditMask(mask);
    return edit;
  }
  // Member order matters: the platform is built, scoped makes it current, and only then is the
  // form created; destruction runs in reverse, so the form is gone before the platform is swapped
  // back.
  THeadlessPlatform platform;
  ScopedPlatform scoped{platform};
  TFormPtr<TForm> form = TCustomForm::CreateUnowned<TForm>();
};

TEST_F(MaskEditTest, TypingFollowsTheMask) {
  struct Case {
    const char* mask;
    std::string typed;
    // editText is what the control shows, with blank positions included; text is what Text returns
    // for the same state.
    std::string editText;
    std::string text;
    bool allTaken;
  };
  // A mask has three ';'-separated fields: the pattern, whether Text keeps literals (1) or drops
  // them (0), and the blank character; Text shows blanks as spaces. Example: typing '/' after "5"
  // jumps to the next literal and leaves the day's second digit blank, giving "2008/5 /1 ".
  const Case cases[] = {
      {"9999/99/99;1; ", "20080501", "2008/05/01", "2008/05/01", true},
      {"9999/99/99;0; ", "20080501", "2008/05/01", "20080501", true},
      {"9999/99/99;1; ", "2008/5/1", "2008/5 /1 ", "2008/5 /1 ", true},
      {"99:99;1;_", "1x2", "12:__", "12:  ", false},          // x refused
      {">LL-00;0;_", "ab12", "AB-12", "AB12", true},
      {"00;1;_", "1234", "12", "12", false},                  // no position left
      {"CC;1;_", Cp936("中"), "__", "  ", false},             // a position holds one byte
      {"", "free text", "free text", "free text", true},      // no mask: a plain edit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " <- " + c.typed);
    TMaskEdit* edit = Make(c.mask);
    const int beeps = platform.BeepCount();
    EXPECT_EQ(edit->TypeText(c.typed), c.allTaken);
    EXPECT_EQ(edit->EditText(), c.editText);
    EXPECT_EQ(edit->Text(), c.text);
    // A refused character beeps, so a rising count must match allTaken being false.
    EXPECT_EQ(platform.BeepCount() > beeps, !c.allTaken);
    // Each edit is deleted so the form does not collect edits across cases.
    delete edit;
  }
}

TEST_F(MaskEditTest, DeletingUnfillsPositionsAndNothingShifts) {
  TMaskEdit* edit = Make("9999/99/99;1;_");
  edit->SetText("20080501");
  EXPECT_EQ(edit->EditText(), "2008/05/01");
  edit->SetSelStart(5);  // after the first "/"
  edit->TypeText("\b");  // backspace skips the literal
  // The '8' at index 3 becomes the blank '_' and nothing after it moves; the caret lands on the
  // emptied position, index 3.
  EXPECT_EQ(edit->EditText(), "200_/05/01");
  EXPECT_EQ(edit->SelStart(), 3);
  uint16_t key = VK_DELETE;
  edit->SetSelStart(5);
  edit->SetSelLength(3);
  // The selection covers indices 5..7, "05/"; both month digits are blanked while the literal '/'
  // at 7 stays.
  edit->HandleKeyDown(key, {});
  EXPECT_EQ(edit->EditText(), "200_/__/01");
  EXPECT_TRUE(edit->Modified());

  // Read-only: nothing is unfilled, the platform beeps.
  edit->SetReadOnly(true);
  const int beeps = platform.BeepCount();
  edit->TypeText("\b");
  EXPECT_EQ(edit->EditText(), "200_/__/01");
  EXPECT_EQ(platform.BeepCount(), beeps + 1);
}

TEST_F(MaskEditTest, ValidateEditRaisesAtTheFirstMissingPosition) {
  TMaskEdit* edit = Make("0000/00/00;1;_");
  edit->SetText("2008");
  edit->ValidateEdit();  // set by code, not by the user: no check
  edit->SetSelStart(4);
  edit->TypeText("05");
  try {
    edit->ValidateEdit();
    FAIL() << "an incomplete text passed";
  } catch (const EDBEditError& error) {
    // 2008 fills 0..3 and "05" fills 5..6 after the literal, so the first missing position is 8,
    // and the caret is moved there as well.
    EXPECT_EQ(error.Position(), 8u);
    EXPECT_EQ(edit->SelStart(), 8);
  }
  edit->TypeText("01");
  EXPECT_NO_THROW(edit->ValidateEdit());
}

TEST_F(MaskEditTest, LeavingAnIncompleteTextKeepsTheFocus) {
  TMaskEdit* edit = Make("0000/00/00;1;_");
  auto* other = TComponent::Create<TEdit>(form.get());
  other->SetParent(form.get());
  form->Show();
  form->SetActiveControl(edit);
  edit->TypeText("2008");
  // Leaving the edit validates it; the error propagates out of SetActiveControl and focus stays
  // put.
  EXPECT_THROW(form->SetActiveControl(other), EDBEditError);
  EXPECT_EQ(form->ActiveControl(), edit);
  edit->TypeText("0501");
  form->SetActiveControl(other);
  EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(MaskEditTest, ChangingTheMaskReShowsTheValue) {
  TMaskEdit* edit = Make("");
  int changes = 0;
  edit->OnChange = [&changes](TObject*) { ++changes; };
  SetPropValue(*edit, "Text", Variant("1230"));
  SetPropValue(*edit, "EditMask", Variant("99:99;1; "));
  EXPECT_EQ(edit->EditText(), "12:30");
  EXPECT_EQ(GetPropText(*edit, "Text"), "12:30");
  edit->SetEditMask("");
  EXPECT_EQ(edit->EditText(), "12:30");
  // Two changes: setting the text, and the mask reformatting it to 12:30; removing the mask leaves
  // the text as it was, so there is no third OnChange.
  EXPECT_EQ(changes, 2);

  // A data-aware descendant must not inherit a published Text or EditMask:
  // its field supplies both.
  auto base = TComponent::CreateUnowned<TCustomMaskEdit>();
  EXPECT_FALSE(IsPublishedProp(*base, "Text"));
  EXPECT_FALSE(IsPublishedProp(*base, "EditMask"));
  EXPECT_TRUE(IsPublishedProp(*base, "MaxLength"));
}

}  // namespace
}  // namespace pellor
