// The labelled editors, the glyph and look-up buttons and the attached label.
#include <gtest/gtest.h>

#include <map>

#include "controls_fixture.h"
#include "module/controls/db_label.h"
#include "module/controls/glyph_buttons.h"
#include "module/controls/kvc_edit.h"
#include "module/controls/picture_library.h"
#include "platform/classes/properties.h"
#include "platform/ui/canvas.h"
#include "platform/ui/extctrls.h"

namespace pevf::test {
namespace {

// Numbered pictures of given sizes, up to a highest number.
class TTestPictures : public IPictureLibrary {
 public:
  // The highest number a button may ask for; the cases below expect 51, one above it, to show its
  // number and raise no dialog.
  int GetMaxBmpID() override { return maxId; }
  // Succeeds only for numbers in sizes, and only by sizing the target, so a test can read the
  // picture's width back from the button's glyph; any other number returns false.
  bool LoadBmp(int id, pellor::TBitmap& target) override {
    auto found = sizes.find(id);
    if (found == sizes.end()) return false;
    target.SetSize(found->second.cx, found->second.cy);
    return true;
  }
  int maxId = 50;
  // Number 4 is twice as wide as high, which the button counts as two images; number 11 has height
  // 0, so there are no images to count.
  std::map<int, pellor::TSize> sizes{{4, {32, 16}}, {8, {16, 16}}, {47, {16, 16}}, {11, {16, 0}}};
};

class EditorsTest : public ControlsTest {
 protected:
  // The library is installed for each test and cleared in the destructor, so no later test holds a
  // pointer to this member once it is gone.
  EditorsTest() { SetPictureLibrary(&pictures); }
  ~EditorsTest() override { SetPictureLibrary(nullptr); }
  TTestPictures pictures;
};

TEST_F(EditorsTest, TheLabelStandsBesideTheEditorAndFollowsIt) {
  auto* edit = Make<TKvDBEdit>("edName");
  pellor::TLabel* label = edit->EditLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Name(), "EditLabel");
  EXPECT_EQ(label->Owner(), edit);
  EXPECT_EQ(label->FocusControl(), edit);
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 40, 13);
  edit->SetBounds(100, 50, 120, 21);
  // The label sits left of the editor with the default spacing of 4: 100 - 40 - 4 = 56.
  EXPECT_EQ(label->Left(), 56);
  // Vertically centred on the editor: 50 + (21 - 13) / 2 = 54.
  EXPECT_EQ(label->Top(), 54);
  EXPECT_EQ(label->Parent(), form.get());

  edit->SetLabelPosition(lpAbove);
  // Above the editor, spacing included: 50 - 13 - 4 = 33.
  EXPECT_EQ(label->Top(), 33);
  edit->SetLabelSpacing(-1);
  // A negative spacing is refused, so neither the spacing nor the label's place changes.
  EXPECT_EQ(edit->LabelSpacing(), 4);
  EXPECT_EQ(label->Top(), 33);

  edit->SetEnabled(false);
  EXPECT_FALSE(label->Enabled());
  edit->SetVisible(false);
  EXPECT_FALSE(label->Visible());
  auto* panel = Make<pellor::TPanel>("pnl");
  edit->SetParent(panel);
  EXPECT_EQ(label->Parent(), panel);
}

TEST_F(EditorsTest, TheCaptionIsTheLabelsTextHoweverItIsSet) {
  auto* edit = Make<TKvDBEdit>("edName");
  edit->SetCaption("direct");
  EXPECT_EQ(edit->EditLabel()->Caption(), "direct");
  static_cast<pellor::TControl*>(edit)->SetCaption("pointer");
  EXPECT_EQ(edit->EditLabel()->Caption(), "pointer");
  // Setting the property by name must reach the same label as the direct and the base-class
  // setters.
  pellor::SetPropValue(*edit, "Caption", pellor::Variant("by name"));
  EXPECT_EQ(edit->EditLabel()->Caption(), "by name");
  EXPECT_EQ(pellor::GetPropText(*edit, "Caption"), "by name");
  // The label freed elsewhere is forgotten: nothing fails after.
  delete edit->EditLabel();
  // Once the label is deleted the editor reports no label, and the calls below must not touch it.
  EXPECT_EQ(edit->EditLabel(), nullptr);
  edit->SetCaption("still fine");
  edit->SetBounds(1, 2, 3, 4);
  edit->SetEnabled(false);
}

TEST_F(EditorsTest, AnEditorShowsItsFieldAndTakesItsCaptionFromTheField) {
  auto* edit = Make<TKvDBEdit>("edName");
  edit->DataLink().SetDataSource(ds);
  edit->DataLink().SetDataField("MF002");
  OpenAndShow();
  // The fixture's server has four records; the first one's MF002 is shown once the data set is
  // open.
  EXPECT_EQ(edit->Text(), "Factor 0");
  Field("MF002")->SetDisplayLabel("Name");
  edit->CaptionFromField(edit->Field());
  EXPECT_EQ(edit->Caption(), "Name");
}

TEST_F(EditorsTest, TheLookupButtonStandsRightOfTheEditAndAsksTheForm) {
  auto* edit = Make<TKvBtnDBEdit>("edNumber");
  edit->SetBounds(100, 50, 120, 21);
  TGSpeedButton* button = edit->F2Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name(), "F2Button");
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(button->GlyphIndex(), 8);
  // The button goes 2 pixels right of the edit, 100 + 120 + 2 = 222, and is square at the edit's
  // height of 21.
  EXPECT_EQ(pellor::Bounds(button->Left(), button->Top(), button->Width(), button->Height()),
            pellor::Bounds(222, 50, 21, 21));
  edit->SetButtonHint("Look up");
  EXPECT_EQ(button->Hint(), "Look up");
  OpenAndShow();

  // A disabled editor ignores the click: the form's handler for message 1034 records nothing and
  // the focus stays on the other edit.
  edit->SetEnabled(false);
  form->SetActiveControl(other);
  button->Click();
  EXPECT_TRUE(lookups.empty());
  EXPECT_EQ(form->ActiveControl(), other);

  edit->SetEnabled(true);
  // Enabled, the click sends the look-up to the form naming the editor, not the button, and makes
  // the editor the active control.
  button->Click();
  EXPECT_EQ(lookups, std::vector<std::string>{"edNumber"});
  EXPECT_EQ(form->ActiveControl(), edit);

  // A handler of its own takes the request instead.
  pellor::TObject* dialogFor = nullptr;
  edit->OnDialog = [&](pellor::TObject* sender) { dialogFor = sender; };
  button->Click();
  EXPECT_EQ(dialogFor, edit);
  // The form's handler is not reached, so the list keeps its single entry.
  EXPECT_EQ(lookups.size(), 1u);
}

TEST_F(EditorsTest, AGlyphIndexLoadsItsPictureOrShowsItsNumber) {
  auto* button = Make<TGSpeedButton>("btnPicture");
  struct Case {
    int index;
    const char* caption;
    int width;
    int numGlyphs;
  } cases[] = {
      {4, "", 32, 2},    // two images side by side
      {0, "0", 0, 2},    // none wanted: no picture, the number shows
      {51, "51", 0, 2},  // above the library's highest
      {47, "", 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Every case reuses the same button, so whatever a case does not set carries over from the one
    // before.
    button->SetGlyphIndex(c.index);
    EXPECT_EQ(button->Caption(), c.caption);
    EXPECT_EQ(button->Glyph()->Width(), c.width);
    // For 0 and 51 no picture loads and NumGlyphs stays at the 2 from index 4; the square picture
    // 47 gives one image.
    EXPECT_EQ(button->NumGlyphs(), c.numGlyphs);
  }
  // Neither 0 nor a number above the highest counts as an error.
  EXPECT_TRUE(platform.Dialogs().empty());
  // A picture of height 0 has no images to count, and one that is missing
  // does not load: both say so and keep the number.
  for (int index : {11, 30}) {
    // Both numbers are in range, so their failures are reported as error dialogs, unlike 0 and 51.
    button->SetGlyphIndex(index);
    EXPECT_EQ(button->Caption(), std::to_string(index));
  }
  EXPECT_EQ(DialogTexts(), (std::vector<std::string>{"读取 BMP 发生错误", "读取 BMP 发生错误"}));
  EXPECT_EQ(platform.Dialogs()[0].kind, pellor::DialogKind::kError);
}

TEST_F(EditorsTest, WithoutThePictureLibraryButtonsShowTheirNumbers) {
  // With no library, a glyph index only sets the caption and raises no dialog.
  SetPictureLibrary(nullptr);  // the suite's, which this test process does not have
  auto* button = Make<TGSpeedButton>("btnPicture");
  button->SetGlyphIndex(8);
  EXPECT_EQ(button->Caption(), "8");
  EXPECT_TRUE(platform.Dialogs().empty());
}

TEST_F(EditorsTest, AnF2ButtonFollowsItsControlAndRefusesASecondBinding) {
  auto* edit = Make<pellor::TEdit>("edCode");
  edit->SetBounds(10, 20, 100, 24);
  auto* first = Make<TF2Button>("btnFirst");
  auto* second = Make<TF2Button>("btnSecond");
  first->SetF2Control(edit);
  // Bound to the edit, the button moves 2 pixels to its right, 10 + 100 + 2 = 112, square at the
  // edit's height of 24.
  EXPECT_EQ(pellor::Bounds(first->Left(), first->Top(), first->Width(), first->Height()),
            pellor::Bounds(112, 20, 24, 24));
  // A second button bound to the same edit is refused with an error dialog and keeps no control.
  second->SetF2Control(edit);
  EXPECT_EQ(second->F2Control(), nullptr);
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"不能同时有两个 F2Button 指到同一个 Edit."});
  first->SetGap(6);
  // A new gap moves the bound button at once: 10 + 100 + 6 = 116.
  EXPECT_EQ(first->Left(), 116);

  OpenAndShow();
  // The click asks the form to look up for the bound edit and focuses that edit.
  first->Click();
  EXPECT_EQ(lookups, std::vector<std::string>{"edCode"});
  EXPECT_EQ(form->ActiveControl(), edit);
}

TEST_F(EditorsTest, ADBLabelTakesItsFieldsLabelAndStaysInsideItsParent) {
  auto* edit = Make<TKvDBEdit>("edName");
  edit->DataLink().SetDataSource(ds);
  edit->DataLink().SetDataField("MF002");
  edit->SetBounds(10, 40, 100, 21);
  OpenAndShow();
  Field("MF002")->SetDisplayLabel("Factor name");
  auto* label = Make<TDBLabel>("lblName");
  // An unbound label starts with a fixed caption in code page 936.
  EXPECT_EQ(label->Caption(), pellor::Cp936("挂靠标签"));
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 60, 13);
  label->SetFocusControl(edit);
  // Bound to an editor with a data field, the label takes the field's display label as its
  // caption.
  EXPECT_EQ(label->Caption(), "Factor name");
  EXPECT_EQ(label->Left(), 0);  // 10 - 60 - 4 would be negative
  EXPECT_EQ(label->Top(), 44);  // 40 + 10 - 6

  auto* twin = Make<TDBLabel>("lblTwin");
  twin->SetFocusControl(edit);
  // As with the F2 buttons, a second label for one control is refused with an error dialog.
  EXPECT_EQ(twin->FocusControl(), nullptr);
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"不能同时有两个 DBLabel 指到同一个 Control."});
  // A control without a data source leaves the caption alone.
  twin->SetFocusControl(other);
  EXPECT_EQ(twin->Caption(), pellor::Cp936("挂靠标签"));
}

}  // namespace
}  // namespace pevf::test
