// Check boxes, radio buttons and radio groups: toggling, field mapping,
// refusals, layout and drawing.
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "module/controls/check_boxes.h"
#include "module/controls/placement.h"
#include "module/controls/radio_groups.h"
#include "platform/db/client_dataset.h"
#include "platform/db/memory_provider.h"
#include "platform/db/provider.h"
#include "platform/rtl/errors.h"
#include "platform/ui/canvas.h"

namespace pevf::test {
namespace {

// The checked texts come as one string split at semicolons; matching ignores case, so "y" counts
// as "Y". A null field reads as unchecked, while a non-null text in neither list, the empty one
// included, reads as grey.
TEST(CheckBoxRulesTest, FieldTextsMapToStatesWithoutCase) {
  struct Case {
    const char* text;
    bool isNull;
    pellor::TCheckBoxState state;
  } cases[] = {
      {"y", false, pellor::cbChecked}, {"T", false, pellor::cbChecked}, {"n", false, pellor::cbUnchecked},
      {"X", false, pellor::cbGrayed},  {"", true, pellor::cbUnchecked}, {"", false, pellor::cbGrayed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StateOfFieldText(c.text, c.isNull, "Y;T", "N"), c.state) << c.text;
  }
}

// Items and values are parallel lists. An empty value lets the item's own text stand as its value,
// and an empty value list makes every item's text its value, which is why "B" finds index 1 only
// in the last call.
TEST(RadioRulesTest, AFieldTextChoosesTheFirstItemWithThatValue) {
  pellor::TStringList items, values;
  items.Add("A");
  items.Add("B");
  values.Add("");
  values.Add("B2");
  EXPECT_EQ(ItemOfValue(items, values, "B2"), 1);
  EXPECT_EQ(ItemOfValue(items, values, "A"), 0);   // empty value: the item's text
  EXPECT_EQ(ItemOfValue(items, values, "B"), -1);  // B's value is B2
  EXPECT_EQ(ItemOfValue(items, pellor::TStringList(), "B"), 1);
}

// Fixture for data-aware check boxes: each bound box counts its OnClick calls in clicks, so a test
// can tell user clicks from field-driven state changes.
class CheckBoxTest : public ControlsTest {
 protected:
  // chkFlag on MF002 (a text field), whose row 0 holds "Factor 0".
  TFDbCheckBox* MakeBound() {
    auto* box = Make<TFDbCheckBox>("chkFlag");
    box->DataLink().SetDataSource(ds);
    box->DataLink().SetDataField("MF002");
    box->OnClick = [this](pellor::TObject*) { ++clicks; };
    return box;
  }
  int clicks = 0;
};

// From unchecked, with grey allowed, each click advances one step: unchecked to grey, grey to
// checked, checked back to unchecked. The default size of 97 by 17 is checked first, since later
// tests rely on it.
TEST_F(CheckBoxTest, TogglesUncheckedGrayedCheckedWithAllowGrayed) {
  auto* box = Make<TBitCheckBox>("chkPlain");
  EXPECT_EQ(box->Width(), 97);
  EXPECT_EQ(box->Height(), 17);
  EXPECT_TRUE(box->TabStop());
  box->SetAllowGrayed(true);
  std::vector<pellor::TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    box->Click();
    seen.push_back(box->State());
  }
  EXPECT_EQ(seen, (std::vector<pellor::TCheckBoxState>{pellor::cbGrayed, pellor::cbChecked, pellor::cbUnchecked}));
}

// The box follows every field change with no click: "Factor 0" matches neither list and shows
// grey. Setting "t" checks the box, because matching ignores case.
TEST_F(CheckBoxTest, ShowsTheFieldWithoutAClickAndWritesTheFirstValue) {
  auto* box = MakeBound();
  box->SetValueChecked("Y;T");
  OpenAndShow();
  EXPECT_EQ(box->State(), pellor::cbGrayed);  // "Factor 0" is neither
  module.cds->Edit();
  Field("MF002")->SetAsString("t");
  EXPECT_EQ(box->State(), pellor::cbChecked);
  Field("MF002")->SetValue(pellor::Variant::Null());
  EXPECT_EQ(box->State(), pellor::cbUnchecked);  // null is unchecked, not grey
  EXPECT_EQ(clicks, 0);

  // A click needs the focus first. The value is written only when the focus leaves. The first
  // entry of the checked list, "Y", is written, not "T".
  form->SetActiveControl(box);
  box->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(box->State(), pellor::cbChecked);
  form->SetActiveControl(other);  // leaving writes
  EXPECT_EQ(Field("MF002")->AsString(), "Y");
  Field("MF002")->SetAsString("X");
  EXPECT_EQ(box->State(), pellor::cbGrayed);
  // Without AllowGrayed, a click on a grey box goes straight to checked.
  box->Click();  // grey → checked
  EXPECT_EQ(box->State(), pellor::cbChecked);

  // Grey written clears the field.
  box->SetAllowGrayed(true);
  // "N" shows unchecked, and a click with grey allowed moves it to grey. Entering and leaving the
  // box then writes grey as a null field.
  Field("MF002")->SetAsString("N");
  box->Click();
  EXPECT_EQ(box->State(), pellor::cbGrayed);
  form->SetActiveControl(box);
  form->SetActiveControl(other);
  EXPECT_TRUE(Field("MF002")->IsNull());
}

// A read-only link stops the click before anything happens. The box stays grey, OnClick is not
// called, and the dataset never enters edit.
TEST_F(CheckBoxTest, ARefusedEditChangesNothing) {
  auto* box = MakeBound();
  box->DataLink().SetControlReadOnly(true);
  OpenAndShow();
  box->Click();
  EXPECT_EQ(box->State(), pellor::cbGrayed);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(module.cds->State(), pellor::dsBrowse);
}

// The validation refuses "Y", so leaving the box after the click to checked raises and keeps the
// focus on the box. Escape brings back the field's state, grey for "Factor 0". With nothing
// pending, leaving then succeeds.
TEST_F(CheckBoxTest, AFailedWriteOnLeavingKeepsTheFocusAndEscapeResets) {
  auto* box = MakeBound();
  OpenAndShow();
  Field("MF002")->OnValidate = [](pellor::TField* field) {
    if (field->AsString() == "Y") pellor::DatabaseError("No Y here");
  };
  form->SetActiveControl(box);
  box->Click();
  EXPECT_THROW(form->SetActiveControl(other), pellor::EDatabaseError);
  EXPECT_EQ(form->ActiveControl(), box);
  EXPECT_EQ(box->State(), pellor::cbChecked);
  form->PressKey(pellor::VK_ESCAPE);
  EXPECT_EQ(box->State(), pellor::cbGrayed);
  form->SetActiveControl(other);
  EXPECT_EQ(form->ActiveControl(), other);
}

// A boolean field maps to checked and unchecked and receives booleans.
TEST(BooleanCheckBoxTest, ABooleanFieldTakesAndGivesBooleans) {
  pellor::THeadlessPlatform platform;
  pellor::ScopedPlatform scoped{platform};
  pellor::TFieldDefs defs;
  defs.Add("ID", pellor::ftString, 4, true);
  defs.Add("ACTIVE", pellor::ftBoolean);
  defs.Add("FLAG", pellor::ftFloat);
  auto provider = std::make_shared<pellor::TMemoryProvider>(defs.Items(), "ID", "FLAG");
  provider->AddRow({pellor::Variant("A"), pellor::Variant(true), pellor::Variant(1.0)});
  auto server = std::make_shared<pellor::TProviderServer>("ZEVUD01E.Class1");
  server->RegisterProvider("pvdMain", provider);
  auto owner = pellor::TCustomForm::CreateUnowned<pellor::TForm>();
  auto* connection = pellor::TComponent::Create<pellor::TLocalConnection>(owner.get());
  connection->SetAppServer(pellor::Variant(std::static_pointer_cast<pellor::IDispatchObject>(server)));
  auto* cds = pellor::TComponent::Create<pellor::TClientDataSet>(owner.get());
  cds->SetProviderName("pvdMain");
  cds->SetRemoteServer(connection);
  auto* source = pellor::TComponent::Create<pellor::TDataSource>(owner.get());
  source->SetDataSet(cds);
  auto* box = pellor::TComponent::Create<TFDbCheckBox>(owner.get());
  box->SetParent(owner.get());
  box->DataLink().SetDataSource(source);
  box->DataLink().SetDataField("ACTIVE");
  cds->Open();
  EXPECT_EQ(box->State(), pellor::cbChecked);
  box->Click();
  EXPECT_EQ(box->State(), pellor::cbUnchecked);
  // The clicked state has not been written because the focus never left. Post still picks it up,
  // and the field gets a boolean, not a text.
  cds->Post();  // the dataset asks its controls for what is pending
  EXPECT_EQ(cds->FieldByName("ACTIVE")->Value().Type(), pellor::VarType::kBoolean);
  EXPECT_FALSE(cds->FieldByName("ACTIVE")->AsBoolean());
}

// While AutoCaption is on, the caption follows the field's display label. Turning it off keeps the
// caption the box was given. Turning it back on takes the label again, including one changed in
// between.
TEST_F(CheckBoxTest, AutoCaptionTakesTheFieldsLabel) {
  auto* box = MakeBound();
  OpenAndShow();
  EXPECT_EQ(box->Caption(), "MF002");  // bound: the field's display label
  box->SetAutoCaption(false);
  box->SetCaption("own");
  Field("MF002")->SetDisplayLabel("Name");
  box->SetAutoCaption(true);
  EXPECT_EQ(box->Caption(), "Name");
}

TEST_F(CheckBoxTest, PaintsCaptionAfterTheImageAndTheDisabledImage) {
  auto* box = Make<TBitCheckBox>("chkPaint");
  box->SetCaption("&Audit");
  pellor::TBitmap glyph;
  glyph.SetSize(26, 13);  // two 13 x 13 images
  box->SetGlyph(pellor::cbUnchecked, glyph);
  EXPECT_EQ(box->NumGlyphs(pellor::cbUnchecked), 2);
  // Image 13 wide: the caption starts at 17; 5 characters of 6 pixels,
  // 12 high in a 17-high box: top (17 - 12) div 2 - 2 = 0.
  EXPECT_EQ(box->CaptionRect(), pellor::Rect(17, 0, 47, 15));
  // Left justified, the caption moves to the left edge and the image goes to the right end, which
  // the painting below checks.
  box->SetAlignment(pellor::taLeftJustify);
  EXPECT_EQ(box->CaptionRect().Left, 1);

  // The two halves of the glyph are painted red and blue, so a pixel read from the surface shows
  // which image was drawn.
  glyph.Canvas().Brush().SetColor(pellor::clRed);
  glyph.Canvas().FillRect(pellor::Bounds(0, 0, 13, 12));
  glyph.Canvas().Brush().SetColor(pellor::clBlue);
  glyph.Canvas().FillRect(pellor::Bounds(13, 0, 13, 12));
  box->SetGlyph(pellor::cbUnchecked, glyph);
  pellor::TBitmap surface;
  surface.SetSize(97, 17);
  box->Paint(surface.Canvas());
  EXPECT_EQ(surface.Pixel(90, 5), pellor::clRed);  // caption left: image at the right end
  box->SetEnabled(false);
  box->Paint(surface.Canvas());
  EXPECT_EQ(surface.Pixel(90, 5), pellor::clBlue);  // the second image when disabled
}

// Radio group tests share the data-aware controls fixture.
class RadioGroupTest : public ControlsTest {};

// Five items in two columns: each button's bounds must equal the rectangle RadioButtonRects
// computes for that index from the group's size and the height of its font's text.
TEST_F(RadioGroupTest, ButtonsAreRealChildrenArrangedInColumns) {
  auto* group = Make<TKvRadioGroup>("rgSize");
  group->SetBounds(0, 0, 200, 100);
  pellor::TStringList items;
  for (const char* item : {"a", "b", "c", "d", "e"}) items.Add(item);
  group->SetItems(items);
  group->SetColumns(2);
  ASSERT_EQ(group->ButtonCount(), 5);
  const int textHeight = pellor::TCanvas::TextExtentOf(*group->Font(), "0").cy;
  std::vector<pellor::TRect> rects = RadioButtonRects(5, 2, 200, 100, textHeight);
  for (int i = 0; i < 5; ++i) {
    TKvGroupButton* button = group->Buttons(i);
    EXPECT_EQ(button->Parent(), group);
    EXPECT_EQ(button->Caption(), items[i]);
    EXPECT_EQ(pellor::Bounds(button->Left(), button->Top(), button->Width(), button->Height()), rects[i]);
  }
  // A group without items has no buttons and arranges nothing.
  group->SetItems(pellor::TStringList());
  EXPECT_EQ(group->ButtonCount(), 0);
  // Resizing with no buttons must run without a button to place.
  group->SetBounds(0, 0, 10, 10);
}

// The group's OnClick fires for a click on a button, for ClickChoice and for SetItemIndex alike,
// so three entries are recorded. With two items, index 2 is out of range and raises.
TEST_F(RadioGroupTest, ClickingAButtonChoosesItsItem) {
  auto* group = Make<TKvRadioGroup>("rgSize");
  pellor::TStringList items;
  items.Add("S");
  items.Add("M");
  group->SetItems(items);
  std::vector<int> clicked;
  group->OnClick = [&](pellor::TObject*) { clicked.push_back(group->ItemIndex()); };
  OpenAndShow();
  form->ClickControl(group->Buttons(1));
  EXPECT_EQ(group->ItemIndex(), 1);
  group->ClickChoice(0);
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_TRUE(group->Buttons(0)->Checked());
  EXPECT_FALSE(group->Buttons(1)->Checked());
  group->SetItemIndex(1);
  EXPECT_TRUE(group->Buttons(1)->Checked());
  EXPECT_EQ(clicked, (std::vector<int>{1, 0, 1}));
  EXPECT_THROW(group->SetItemIndex(2), pellor::EComponentError);
}

// The values "1" and "2" map field texts to items. OnChange fires once on opening and once on the
// scroll, while OnClick stays at zero, because field-driven changes are not clicks.
TEST_F(RadioGroupTest, ADataAwareGroupShowsAndWritesItsFieldsValue) {
  auto* group = Make<TKvDBRadioGroup>("rgKind");
  pellor::TStringList items, values;
  items.Add("Written");
  items.Add("Interview");
  values.Add("1");
  values.Add("2");
  group->SetItems(items);
  group->SetValues(values);
  group->DataLink().SetDataSource(ds);
  group->DataLink().SetDataField("MF004");
  int clicks = 0, changes = 0;
  group->OnClick = [&](pellor::TObject*) { ++clicks; };
  group->OnChange = [&](pellor::TObject*) { ++changes; };
  OpenAndShow();
  EXPECT_EQ(group->ItemIndex(), 0);  // row 0: category 1
  module.cds->Next();
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(changes, 2);

  // Clicking a button puts the dataset into edit and writes that item's value at once, with no
  // wait for the focus to leave.
  form->ClickControl(group->Buttons(0));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(module.cds->State(), pellor::dsEdit);
  EXPECT_EQ(Field("MF004")->AsString(), "1");
  // A text that no value matches leaves no item chosen.
  Field("MF004")->SetAsString("7");
  EXPECT_EQ(group->ItemIndex(), -1);
  module.cds->Cancel();

  // A dataset that cannot be edited refuses the click.
  group->DataLink().SetControlReadOnly(true);
  // The click goes to the button not currently chosen, and neither the index nor the check marks
  // may move.
  const int before = group->ItemIndex();
  form->ClickControl(group->Buttons(1 - before));
  EXPECT_EQ(group->ItemIndex(), before);
  EXPECT_TRUE(group->Buttons(before)->Checked());
  EXPECT_FALSE(group->Buttons(1 - before)->Checked());
}

// Two canvas calls are recorded, and the caption text is the second. Its rectangle starts at 19
// across and 2 down, and the ampersand is left out of the text drawn.
TEST_F(CheckBoxTest, AStandardCheckBoxDrawsItsCaptionFromTheOffsetAt2) {
  auto* box = Make<TKVCheckBox>("chkKv");
  box->SetCaption("&Audit");
  pellor::TRecordingCanvas canvas;
  box->PaintCaption(canvas);
  ASSERT_EQ(canvas.Calls().size(), 2u);
  EXPECT_EQ(canvas.Calls()[1].op, pellor::TCanvasCall::kDrawText);
  EXPECT_EQ(canvas.Calls()[1].rect.Left, 19);
  EXPECT_EQ(canvas.Calls()[1].rect.Top, 2);
  EXPECT_EQ(canvas.Calls()[1].text, "Audit");
  box->SetEnabled(false);
  canvas.Clear();
  box->PaintCaption(canvas);
  // Disabled, the same caption is drawn in the grey text colour.
  EXPECT_EQ(canvas.Calls()[1].fontColor, pellor::clGrayText);
}

// The caption offset grows with the font size: 19 at size 9 and 21 at size 18. The background fill
// starts 4 pixels before the text, so at size 9 it covers 15 to 117 across and 0 to 17 down.
TEST_F(RadioGroupTest, CaptionsAreDrawnFromTheOffsetOfTheirFontSize) {
  auto* radio = Make<TKvRadioButton>("rbOne");
  EXPECT_EQ(radio->Width(), 113);
  radio->SetCaption("One");
  for (auto [size, offset] : {std::pair{9, 19}, std::pair{18, 21}}) {
    radio->Font()->SetSize(size);
    pellor::TRecordingCanvas canvas;
    radio->PaintCaption(canvas);
    ASSERT_EQ(canvas.Calls().size(), 2u);
    EXPECT_EQ(canvas.Calls()[0].op, pellor::TCanvasCall::kFillRect);
    EXPECT_EQ(canvas.Calls()[0].rect, pellor::Rect(offset - 4, 0, 117, 17));
    EXPECT_EQ(canvas.Calls()[1].op, pellor::TCanvasCall::kDrawText);
    EXPECT_EQ(canvas.Calls()[1].rect.Left, offset);
    EXPECT_EQ(canvas.Calls()[1].text, "One");
    EXPECT_EQ(canvas.Calls()[1].fontHeight, radio->Font()->Height());
  }
}

}  // namespace
}  // namespace pevf::test
