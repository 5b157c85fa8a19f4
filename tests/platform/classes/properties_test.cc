/*
 * Covers published properties. Each class declares them in a static DefineProperties table, and
 * SetPropValue, GetPropValue and GetPropText reach them by dotted path. Events are bound to
 * handler methods by name. TWidget publishes one property of every kind, two subclasses show
 * inherited and redeclared tables, and two form classes publish handlers. The fixture builds a
 * form named frmMain owning a widget named wA, names that also appear in the expected error
 * messages. Tests write values as text or as typed Variants, read them back, and check which
 * inputs are refused with EPropertyError.
 */
#include "platform/classes/properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/ui/graphics.h"

namespace pellor {
namespace {

// The ordinals 0 to 3 are what numeric input selects and which bits a set value uses.
enum TPos : uint8_t { psTop, psLeft, psRight, psBottom };
constexpr std::string_view kPosNames[] = {"psTop", "psLeft", "psRight", "psBottom"};
// Pairs the type name with the value names in ordinal order; the type name shows up in error
// messages as "(TPos)".
constexpr TEnumInfo kPosInfo{"TPos", kPosNames};
using TPosSet = TSet<TPos>;

// A component with a published property of every kind.
class TWidget : public TComponent {
  PELLOR_CLASS(TWidget);

 public:
  explicit TWidget(TComponent* owner) : TComponent(owner) {}

  int Count() const { return count_; }
  void SetCount(int v) { count_ = v; }
  uint8_t Gap() const { return gap_; }
  void SetGap(uint8_t v) { gap_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }
  char Sep() const { return sep_; }
  void SetSep(char v) { sep_ = v; }
  TPos Pos() const { return pos_; }
  void SetPos(TPos v) { pos_ = v; }
  bool Active() const { return active_; }
  void SetActive(bool v) { active_ = v; }
  TPosSet Sides() const { return sides_; }
  void SetSides(TPosSet v) { sides_ = v; }
  TColor Shade() const { return shade_; }
  void SetShade(TColor v) { shade_ = v; }
  const TStringList& Lines() const { return lines_; }
  void SetLines(const TStringList& v) {
    lines_ = v;
    ++linesSet;
  }
  TFont* Font() const { return font_.get(); }
  TWidget* Buddy() const { return buddy_.Get(); }
  void SetBuddy(TWidget* v) { buddy_.Set(v); }
  // Published with a getter and no setter, which makes it read-only for SetPropValue.
  int Measured() const { return 42; }

  TNotifyEvent OnChange;
  std::function<void(TObject*, int&)> OnCount;
  int linesSet = 0;

 private:
  // Each call adds one property with its getter and, where writable, its setter. Font takes only a
  // getter because it is a sub-object reached through paths such as "Font.Size". Buddy is a
  // reference that accepts only a TWidget.
  static void DefineProperties(PropertyBuilder<TWidget>& p) {
    p.Integer("Count", &TWidget::Count, &TWidget::SetCount)
        .Integer("Gap", &TWidget::Gap, &TWidget::SetGap)
        .Float("Ratio", &TWidget::Ratio, &TWidget::SetRatio)
        .Text("Title", &TWidget::Title, &TWidget::SetTitle)
        .Char("Sep", &TWidget::Sep, &TWidget::SetSep)
        .Enum("Pos", kPosInfo, &TWidget::Pos, &TWidget::SetPos)
        .Bool("Active", &TWidget::Active, &TWidget::SetActive)
        .Set("Sides", kPosInfo, &TWidget::Sides, &TWidget::SetSides)
        .Color("Shade", kColorIdents, &TWidget::Shade, &TWidget::SetShade)
        .Strings("Lines", &TWidget::Lines, &TWidget::SetLines)
        .Font("Font", &TWidget::Font)
        .Reference("Buddy", &TWidget::Buddy, &TWidget::SetBuddy)
        .Integer("Measured", &TWidget::Measured)
        .Event("OnChange", &TWidget::OnChange)
        .Event("OnCount", &TWidget::OnCount);
  }

  int count_ = 0;
  uint8_t gap_ = 0;
  double ratio_ = 0;
  std::string title_;
  char sep_ = ',';
  TPos pos_ = psLeft;
  bool active_ = false;
  TPosSet sides_;
  TColor shade_ = clWindow;
  TStringList lines_;
  std::unique_ptr<TFont> font_ = std::make_unique<TFont>();
  // Tracks the buddy so that freeing it clears the reference, as the reference test checks.
  TComponentRef<TWidget> buddy_{this};
};
PELLOR_DEFINE_CLASS(TWidget, TComponent);

// Redeclares Title as read-only and adds nothing else.
class TFixedWidget : public TWidget {
  PELLOR_CLASS(TFixedWidget);

 public:
  using TWidget::TWidget;

 private:
  // Redeclaring Title with only a getter replaces the inherited writable entry instead of adding a
  // second one.
  static void DefineProperties(PropertyBuilder<TFixedWidget>& p) { p.Text("Title", &TFixedWidget::Title); }
};
PELLOR_DEFINE_CLASS(TFixedWidget, TWidget);

// A class without a table of its own inherits its parent's.
class TPlainWidget : public TWidget {
  PELLOR_CLASS(TPlainWidget);

 public:
  using TWidget::TWidget;
};
PELLOR_DEFINE_CLASS(TPlainWidget, TWidget);

// Forms offering handler methods.
class TfrmRoot : public TComponent {
  PELLOR_CLASS(TfrmRoot);

 public:
  using TComponent::TComponent;
  std::vector<std::string> calls;
  void miAddClick(TObject* sender) { calls.push_back("miAddClick:" + static_cast<TComponent*>(sender)->Name()); }
  // Its (TObject*, int&) signature fits OnCount but not TNotifyEvent, which the binding error test
  // relies on.
  void CountHandler(TObject*, int& value) { value *= 2; }

 private:
  static void DefineProperties(PropertyBuilder<TfrmRoot>& p) {
    p.Handler("miAddClick", &TfrmRoot::miAddClick).Handler("CountHandler", &TfrmRoot::CountHandler);
  }
};
PELLOR_DEFINE_CLASS(TfrmRoot, TComponent);

class TfrmChild : public TfrmRoot {
  PELLOR_CLASS(TfrmChild);

 public:
  using TfrmRoot::TfrmRoot;
  void miDeleteClick(TObject*) { calls.push_back("miDeleteClick"); }

 private:
  // Adds to the handlers inherited from TfrmRoot, so a TfrmChild form offers both miAddClick and
  // miDeleteClick.
  static void DefineProperties(PropertyBuilder<TfrmChild>& p) { p.Handler("miDeleteClick", &TfrmChild::miDeleteClick); }
};
PELLOR_DEFINE_CLASS(TfrmChild, TfrmRoot);

class PropertiesTest : public ::testing::Test {
 protected:
  PropertiesTest() {
    form->SetName("frmMain");
    // w is owned by form, so handler binding and reference lookup can search from the widget out
    // through its owner.
    w = TComponent::Create<TWidget>(form.get());
    w->SetName("wA");
  }
  std::unique_ptr<TfrmChild> form = TComponent::CreateUnowned<TfrmChild>();
  TWidget* w;
};

TEST_F(PropertiesTest, EveryKindIsWrittenFromTextAndReadBack) {
  struct Case {
    const char* path;
    const char* text;
    Variant value;      // GetPropValue afterwards
    const char* shown;  // GetPropText afterwards
  };
  // "$1F" is hexadecimal 31, "#9" is character code 9, a tab that shows back as "#9", and "1"
  // picks the enumerator with ordinal 1, psLeft. Set text may omit its brackets and comes back
  // sorted by ordinal without spaces. "15532027" equals $00ECFFFB, and "-2147483643" is 0x80000005
  // read as a signed 32-bit number, which is clWindow.
  const Case cases[] = {
      {"Count", " -17 ", Variant(-17), "-17"},
      {"Count", "$1F", Variant(31), "31"},
      {"Gap", "255", Variant(255), "255"},
      {"Ratio", "2.5", Variant(2.5), "2.5"},
      {"Title", "Hello world", Variant("Hello world"), "Hello world"},
      {"Sep", ";", Variant(";"), ";"},
      {"Sep", "#9", Variant("\t"), "#9"},
      {"Pos", " psbottom ", Variant("psBottom"), "psBottom"},
      {"Pos", "1", Variant("psLeft"), "psLeft"},
      {"Active", "true", Variant(true), "True"},
      {"Active", "0", Variant(false), "False"},
      {"Sides", "[psTop, psRight]", Variant("[psTop,psRight]"), "[psTop,psRight]"},
      {"Sides", "psBottom,psLeft", Variant("[psLeft,psBottom]"), "[psLeft,psBottom]"},
      {"Sides", "[]", Variant("[]"), "[]"},
      {"Shade", "clRed", Variant(255), "clRed"},
      {"Shade", "$00ECFFFB", Variant(0xECFFFB), "$00ECFFFB"},
      {"Shade", "$8000000F", Variant(static_cast<int>(clBtnFace)), "clBtnFace"},
      {"Shade", "-2147483643", Variant(static_cast<int>(clWindow)), "clWindow"},
      {"Shade", "15532027", Variant(15532027), "$00ECFFFB"},
      {"Lines", "one\r\ntwo\nthree", Variant("one\r\ntwo\r\nthree\r\n"), "one\r\ntwo\r\nthree\r\n"},
      {"Font.Color", "clBtnFace", Variant(static_cast<int>(clBtnFace)), "clBtnFace"},
      {"font.name", "Tahoma", Variant("Tahoma"), "Tahoma"},
      {"Font.Charset", "GB2312_CHARSET", Variant(134), "GB2312_CHARSET"},
      {"Font.Charset", "136", Variant(136), "CHINESEBIG5_CHARSET"},
      {"Font.Style", "[fsBold, fsItalic]", Variant("[fsBold,fsItalic]"), "[fsBold,fsItalic]"},
      {" Font . Size ", "11", Variant(11), "11"},
      {"Name", "wRenamed", Variant("wRenamed"), "wRenamed"},
      {"Tag", "7", Variant(7), "7"},
  };
  // Values and path segments are trimmed and matched without case, as " psbottom ", " Font . Size
  // " and "font.name" show. Later cases see earlier writes, so Size 11 leaves Height at -15 and
  // the final "[]" leaves Sides empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.text);
    SetPropValue(*w, c.path, Variant(c.text));
    EXPECT_EQ(GetPropValue(*w, c.path), c.value);
    // The shown text can differ from the stored value: Shade 255 shows as "clRed", an unnamed
    // colour as eight hex digits, and Charset 136 by its name.
    EXPECT_EQ(GetPropText(*w, c.path), c.shown);
  }
  EXPECT_EQ(w->Font()->Height(), -15);
  EXPECT_EQ(w->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_TRUE(w->Sides().Empty());
}

TEST_F(PropertiesTest, NonTextValuesAreTakenAsTheirType) {
  // Non-text Variants skip parsing: numbers set values and ordinals directly, and an array fills
  // Lines one item per line.
  SetPropValue(*w, "Count", Variant(12));
  // 0x8000000F does not fit int, yet it is accepted as a 32-bit colour, whereas 1 << 33 is refused
  // below.
  SetPropValue(*w, "Shade", Variant(int64_t{0x8000000F}));
  SetPropValue(*w, "Pos", Variant(3));
  SetPropValue(*w, "Active", Variant(true));
  // Bits 0 and 2 are set, so the set holds ordinals 0 and 2, psTop and psRight.
  SetPropValue(*w, "Sides", Variant(0b0101));
  SetPropValue(*w, "Title", Variant(3.5));
  SetPropValue(*w, "Lines", Variant::ArrayOf({"a", "b"}));
  // 65 is taken as a character code, 'A'; 300 is refused below because it does not fit a char.
  SetPropValue(*w, "Sep", Variant(65));
  EXPECT_EQ(w->Count(), 12);
  EXPECT_EQ(w->Shade(), clBtnFace);
  EXPECT_EQ(w->Pos(), psBottom);
  EXPECT_TRUE(w->Active());
  EXPECT_EQ(w->Sides(), (TPosSet{psTop, psRight}));
  EXPECT_EQ(w->Title(), "3.5");
  EXPECT_EQ(w->Lines().Lines(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(w->Sep(), 'A');
  // An empty Variant clears text, whereas a Null Variant is refused for Count below.
  SetPropValue(*w, "Title", Variant());
  EXPECT_EQ(w->Title(), "");
  SetPropValue(*w, "Pos", Variant(true));  // ordinal 1, as a document's yes/no rule writes it
  EXPECT_EQ(w->Pos(), psLeft);
}

TEST_F(PropertiesTest, WrongNamesAndValuesAreRefused) {
  struct Case {
    const char* path;
    Variant value;
  };
  // 256 and -1 fall outside Gap's uint8_t range, 3000000000 exceeds the int maximum of 2147483647,
  // ordinals 4 and -1 lie outside TPos's 0 to 3, bit 4 (value 16) has no enumerator, and "[psTop"
  // lacks its closing bracket.
  const Case cases[] = {
      {"Colour", Variant("clRed")},           // no such property
      {"Font.Colour", Variant("clRed")},      // none in the sub-object
      {"Title.Length", Variant(1)},           // text is no object
      {"Font.", Variant(1)},                  // empty segment
      {"", Variant(1)},
      {"Count", Variant("12abc")},
      {"Count", Variant("")},
      {"Count", Variant("3000000000")},       // beyond int
      {"Count", Variant::Null()},
      {"Gap", Variant(256)},
      {"Gap", Variant(-1)},
      {"Ratio", Variant("fast")},
      {"Sep", Variant("ab")},
      {"Sep", Variant(300)},
      {"Pos", Variant("psMiddle")},
      {"Pos", Variant(4)},
      {"Pos", Variant(-1)},
      {"Active", Variant("yes")},
      {"Sides", Variant("[psTop,psUp]")},
      {"Sides", Variant("[psTop")},
      {"Sides", Variant(16)},                 // bit beyond the enumeration
      {"Shade", Variant("clReddish")},
      {"Shade", Variant(int64_t{1} << 33)},
      {"Font", Variant("Tahoma")},            // an object takes no value
      {"Measured", Variant(1)},               // read-only
      {"Buddy", Variant("nobody")},
      {"Buddy", Variant("frmMain")},          // the form is no TWidget
      {"Buddy", Variant(5)},
      {"Lines", Variant::Array2(1, 1)},
      {"Title", Variant::ArrayOf({"a"})},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(SetPropValue(*w, c.path, c.value), EPropertyError) << c.path << " = " << VarToStr(c.value);
  }
  // Count and Pos keep their defaults, so each refused write changed nothing.
  EXPECT_EQ(w->Count(), 0);
  EXPECT_EQ(w->Pos(), psLeft);
  // Font is an object property, so it has no value to read, just as it takes none to write.
  EXPECT_THROW(GetPropValue(*w, "Font"), EPropertyError);
  EXPECT_THROW(GetPropValue(*w, "Nothing"), EPropertyError);
  // Both getters check the property's kind and refuse one of another kind.
  EXPECT_THROW(GetObjectProp(*w, "Count"), EPropertyError);
  EXPECT_THROW(GetStringsProp(*w, "Title"), EPropertyError);
  // Buddy is still unset here, so the path cannot continue through it.
  EXPECT_THROW(SetPropValue(*w, "Buddy.Count", Variant(1)), EPropertyError);  // unset reference
}

TEST_F(PropertiesTest, ErrorMessagesSayWhatWentWrong) {
  try {
    SetPropValue(*w, "Pos", Variant("psMiddle"));
    FAIL();
  } catch (const EPropertyError& e) {
    // The message names the rejected text, the property with its type, and the component with its
    // class.
    EXPECT_STREQ(e.what(), "Invalid value 'psMiddle' for property 'Pos' (TPos) of wA (TWidget)");
  }
  try {
    SetPropValue(*w, "Font.Colour", Variant(1));
    FAIL();
  } catch (const EPropertyError& e) {
    // For a sub-object path, the message names only the missing segment and the sub-object's
    // class.
    EXPECT_STREQ(e.what(), "Property 'Colour' does not exist in TFont");
  }
  try {
    SetPropValue(*w, "Measured", Variant(1));
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_STREQ(e.what(), "Property 'Measured' of wA (TWidget) is read-only");
  }
}

TEST_F(PropertiesTest, TablesAreInheritedAndMayRedeclare) {
  auto* fixed = TComponent::Create<TFixedWidget>(form.get());
  auto* plain = TComponent::Create<TPlainWidget>(form.get());
  SetPropValue(*plain, "Count", Variant(3));
  SetPropValue(*fixed, "Count", Variant(4));
  EXPECT_EQ(plain->Count(), 3);
  EXPECT_EQ(fixed->Count(), 4);
  // The redeclared read-only Title wins over the writable one from TWidget, while TPlainWidget,
  // having no table, keeps it writable.
  EXPECT_THROW(SetPropValue(*fixed, "Title", Variant("x")), EPropertyError);
  SetPropValue(*plain, "Title", Variant("x"));
  EXPECT_TRUE(IsPublishedProp(*fixed, "Font.Name"));
  EXPECT_FALSE(IsPublishedProp(*fixed, "Font.Nothing"));
  // FindPropInfo matches names without case, like the path lookups.
  EXPECT_EQ(FindPropInfo(*fixed, "title")->kind, PropKind::kText);

  std::vector<std::string> names;
  // Properties() lists the whole chain, base classes first, with a redeclared name only once.
  for (const TPropInfo* info : TFixedWidget::StaticClass().Properties()) names.push_back(info->name);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "Name");  // TComponent's first
  EXPECT_EQ(names[1], "Tag");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Title"), 1);
  EXPECT_TRUE(TFixedWidget::StaticClass().FindProperty("Title")->ReadOnly());
}

TEST_F(PropertiesTest, ReferencesAreResolvedByNameThroughTheOwners) {
  auto* b = TComponent::Create<TWidget>(form.get());
  b->SetName("wB");
  // Reference names match without case and read back in the component's own spelling.
  SetPropValue(*w, "Buddy", Variant("WB"));
  EXPECT_EQ(w->Buddy(), b);
  EXPECT_EQ(GetPropValue(*w, "Buddy"), Variant("wB"));
  // A path may pass through a reference to set a property on the referenced component.
  SetPropValue(*w, "Buddy.Title", Variant("through the buddy"));
  EXPECT_EQ(b->Title(), "through the buddy");
  EXPECT_EQ(GetObjectProp(*w, "Buddy"), b);

  // A component owned by another named component is written "Owner.Name".
  auto* module = TComponent::Create<TComponent>(form.get());
  module->SetName("dmMain");
  // far is owned by module, not by form, so w names it through its owner as "dmMain.wFar".
  auto* far = TComponent::Create<TWidget>(module);
  far->SetName("wFar");
  SetPropValue(*w, "Buddy", Variant("dmMain.wFar"));
  EXPECT_EQ(w->Buddy(), far);
  EXPECT_EQ(GetPropText(*w, "Buddy"), "dmMain.wFar");
  // From inside the module the near name is enough, and the form's
  // components are still found further out.
  SetPropValue(*far, "Buddy", Variant("wA"));
  EXPECT_EQ(far->Buddy(), w);

  SetReferenceProp(*w, "Buddy", b);
  EXPECT_EQ(w->Buddy(), b);
  // SetReferenceProp checks the class as well: module is a plain TComponent, not a TWidget.
  EXPECT_THROW(SetReferenceProp(*w, "Buddy", module), EPropertyError);
  // Empty text clears the reference.
  SetPropValue(*w, "Buddy", Variant(""));
  EXPECT_EQ(w->Buddy(), nullptr);
  SetPropValue(*w, "Buddy", Variant("wB"));
  delete b;
  // TComponentRef drops the pointer when b is freed, and an unset reference reads as empty text.
  EXPECT_EQ(w->Buddy(), nullptr);
  EXPECT_EQ(GetPropValue(*w, "Buddy"), Variant(""));
}

TEST_F(PropertiesTest, StringListsPassThroughTheSetter) {
  // lines is a copy; editing it changes nothing on the widget until SetStringsProp hands it back.
  TStringList lines = GetStringsProp(*w, "Lines");
  while (lines.Count() < 3) lines.Add("");
  lines.Set(2, "third");
  SetStringsProp(*w, "Lines", lines);
  EXPECT_EQ(w->Lines().Lines(), (std::vector<std::string>{"", "", "third"}));
  // The setter ran once, so the whole list goes through SetLines in one call.
  EXPECT_EQ(w->linesSet, 1);
}

TEST_F(PropertiesTest, EventsAreBoundToHandlersByName) {
  // Event and handler names both match without case, and miAddClick comes from TfrmRoot's
  // inherited table.
  BindEvent(*w, "onchange", *form, "MIADDCLICK");
  ASSERT_TRUE(EventAssigned(*w, "OnChange"));
  w->OnChange(w);
  // Binding again replaces the earlier handler, so only miDeleteClick runs on the second call.
  BindEvent(*w, "OnChange", *form, "miDeleteClick");  // the form's own class
  w->OnChange(w);
  EXPECT_EQ(form->calls, (std::vector<std::string>{"miAddClick:wA", "miDeleteClick"}));

  BindEvent(*w, "OnCount", *form, "CountHandler");
  int value = 21;
  // CountHandler doubles 21 into 42 through the int& argument.
  w->OnCount(w, value);
  EXPECT_EQ(value, 42);

  // An empty handler name unbinds the event.
  BindEvent(*w, "OnChange", *form, "");
  EXPECT_FALSE(EventAssigned(*w, "OnChange"));
}

TEST_F(PropertiesTest, EventBindingErrorsAreClear) {
  // stranger neither is w nor owns it, so its handlers may not serve w.
  auto stranger = TComponent::CreateUnowned<TfrmChild>();
  auto expectError = [](auto&& bind, const std::string& message) {
    try {
      bind();
      FAIL() << "no error; expected " << message;
    } catch (const EPropertyError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  };
  expectError([&] { BindEvent(*w, "OnChange", *form, "miEditClick"); },
              "Handler 'miEditClick' does not exist in frmMain (TfrmChild)");
  expectError([&] { BindEvent(*w, "OnClick", *form, "miAddClick"); }, "Event 'OnClick' does not exist in wA (TWidget)");
  expectError([&] { BindEvent(*w, "OnChange", *form, "CountHandler"); },
              "Handler 'CountHandler' of frmMain (TfrmChild) does not fit event 'OnChange' of wA (TWidget)");
  expectError([&] { BindEvent(*w, "OnChange", *stranger, "miAddClick"); },
              "Handler 'miAddClick' of TfrmChild cannot serve wA (TWidget): handlers come from the component or "
              "its owners");
  // Asking about a name that is no event is an error, not a false.
  EXPECT_THROW(EventAssigned(*w, "OnNothing"), EPropertyError);
  // None of the refused bindings above left OnChange assigned.
  EXPECT_FALSE(EventAssigned(*w, "OnChange"));
}

TEST(FontTest, SizeAndHeightAreOneValue) {
  TFont font;
  // The default font is 9 point, which is a height of -12.
  EXPECT_EQ(font.Size(), 9);
  EXPECT_EQ(font.Height(), -12);
  // Size and Height hold one value: the pairs 9 and -12, 10 and -13, 11 and -15 all agree with a
  // height of minus the size times four thirds, rounded.
  font.SetHeight(-13);
  EXPECT_EQ(font.Size(), 10);
  font.SetSize(11);
  EXPECT_EQ(font.Height(), -15);
  EXPECT_EQ(font.Size(), 11);
  font.SetHeight(16);  // a cell height gives a negative point size, as there
  // A positive height of 16 maps back through the same ratio to size -12.
  EXPECT_EQ(font.Size(), -12);
}

TEST(FontTest, AssignCopiesEverythingAndReportsOnce) {
  int changes = 0;
  // The constructor callback counts change reports.
  TFont target([&] { ++changes; });
  TFont source;
  source.SetName("Tahoma");
  source.SetCharset(GB2312_CHARSET);
  source.SetSize(12);
  source.SetStyle({fsUnderline});
  source.SetColor(clRed);
  target.Assign(source);
  EXPECT_TRUE(target.SameAs(source));
  // Five copied properties make one report, not five.
  EXPECT_EQ(changes, 1);
  target.Assign(source);
  // Assigning an identical font reports nothing.
  EXPECT_EQ(changes, 1);
  TComponent other(nullptr);
  // A font cannot take its values from a component.
  EXPECT_THROW(target.Assign(other), EConvertError);
}

TEST(ColorTest, ConstantsKeepTheOriginalNumbers) {
  EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(static_cast<uint32_t>(clWindow), 0x80000005u);
  EXPECT_EQ(static_cast<uint32_t>(clWindowText), 0x80000008u);
  EXPECT_EQ(static_cast<uint32_t>(clInfoBk), 0x80000018u);
  EXPECT_EQ(static_cast<uint32_t>(clHighlight), 0x8000000Du);
  EXPECT_EQ(clRed, 255);
  EXPECT_EQ(clSilver, 12632256);
  EXPECT_EQ(clGreen, 32768);
  // RGB puts red in the low byte: 251 + 255×256 + 236×65536 = 15532027, the $00ECFFFB seen above.
  EXPECT_EQ(RGB(251, 255, 236), 15532027);
  EXPECT_EQ(clNone, 0x1FFFFFFF);
  EXPECT_EQ(clDefault, 0x20000000);
  // clLtGray has clSilver's number, so it prints as clSilver, while its own name still parses.
  EXPECT_EQ(ColorToString(clLtGray), "clSilver");
  EXPECT_EQ(StringToColor("CLLTGRAY"), clSilver);
  // A "0x" prefix is accepted like "$"; "$1FFFFFFFF" has nine hex digits and does not fit 32 bits.
  EXPECT_EQ(StringToColor("0x0000FF"), clRed);
  EXPECT_THROW(StringToColor("$1FFFFFFFF"), EConvertError);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  // ColorToRGB turns system colours into plain RGB values and leaves RGB values as they are.
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_FALSE(IsSystemColor(ColorToRGB(clBtnFace)));
}

}  // namespace
}  // namespace pellor
