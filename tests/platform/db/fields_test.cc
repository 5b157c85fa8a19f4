/*
 * Tests field behaviour on a client dataset built from persistent fields. Each test gets a new
 * data module holding a dataset named cdsMain. Add creates a field in the module, names it cdsMain
 * plus the field name, and attaches it. OpenAndInsert then builds the dataset from those fields
 * and appends a record, so assignments are allowed. The tests cover size limits under code pages,
 * text parsing per type, display and edit text, SetText and validation hooks, read-only refusal,
 * properties reached by name, the field class registry, and structural changes refused while the
 * dataset is open.
 */
#include "platform/db/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/properties.h"
#include "platform/db/client_dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"

namespace pellor {
namespace {

// A data module with persistent fields named as templates name them.
class TdmFields : public TComponent {
  PELLOR_CLASS(TdmFields);

 public:
  explicit TdmFields(TComponent* owner) : TComponent(owner) {}
  std::vector<std::string> log;
  void cdsMainMF001Validate(TField* sender) { log.push_back("validate " + sender->AsString()); }
  void NumberGetText(TField* sender, std::string& text, bool displayText) {
    text = (displayText ? "D:" : "E:") + sender->AsString();
  }

 private:
  static void DefineProperties(PropertyBuilder<TdmFields>& p) {
    p.Handler("cdsMainMF001Validate", &TdmFields::cdsMainMF001Validate)
        .Handler("NumberGetText", &TdmFields::NumberGetText);
  }
};
PELLOR_DEFINE_CLASS(TdmFields, TComponent);

class FieldsTest : public ::testing::Test {
 protected:
  // Each test starts from a new module and an empty, closed dataset.
  void SetUp() override {
    dm = TComponent::CreateUnowned<TdmFields>();
    cds = TComponent::Create<TClientDataSet>(dm.get());
    cds->SetName("cdsMain");
  }

  // The component name follows the cdsMain<Field> pattern the module's handlers use. Size is
  // applied only when positive, so 0 keeps the class default.
  template <class F>
  F* Add(const std::string& name, int size = 0) {
    F* field = TComponent::Create<F>(dm.get());
    field->SetName("cdsMain" + name);
    field->SetFieldName(name);
    if (size > 0) field->SetSize(size);
    field->SetDataSet(cds);
    return field;
  }

  // All Add calls must come first. An open dataset refuses to take new fields or change their
  // size.
  void OpenAndInsert() {
    cds->CreateDataSet();
    cds->Append();
  }

  std::unique_ptr<TdmFields> dm;
  TClientDataSet* cds = nullptr;
};

TEST_F(FieldsTest, StringAssignmentIsCutToSizeWithoutSplittingACharacter) {
  auto* f = Add<TStringField>("MF002", 10);
  OpenAndInsert();
  // Cp936 gives the code page 936 bytes. Each of these characters takes two bytes.
  const std::string zhong = Cp936("中"), wen = Cp936("文");
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abcdefghijkl", "abcdefghij"},                     // plain bytes: cut at 10
      {"123456789" + zhong + wen, "123456789"},           // the 10th byte starts a character: 9 bytes
      {"12345678" + zhong + wen, "12345678" + zhong},     // a character ending at byte 10 stays
      {zhong + wen + zhong + wen + zhong + wen, zhong + wen + zhong + wen + zhong},
      {"short", "short"},
  };
  // Size 10 counts bytes. In the fourth case six two-byte characters make 12 bytes, and five of
  // them (10 bytes) are kept.
  for (const Case& c : cases) {
    f->SetAsString(c.in);
    EXPECT_EQ(f->AsString(), c.out) << c.in;
  }
  // A Big5 dataset cuts by its own lead bytes the same way.
  cds->SetCodePage(kCodePageBig5);
  f->SetAsString("123456789\xA4\xA4\xA4\xE5");
  EXPECT_EQ(f->AsString(), "123456789");
}

TEST_F(FieldsTest, WideStringSizeCountsCharacters) {
  // A wide string's size counts characters, so size 3 keeps "abc" of "abcdef".
  auto* f = Add<TWideStringField>("W", 3);
  OpenAndInsert();
  f->SetAsWideString(u"abcdef");
  EXPECT_EQ(f->AsWideString(), u"abc");
  f->SetAsString(Cp936("中文字体"));  // narrow text is widened through the dataset's code page
  EXPECT_EQ(f->AsWideString(), u"中文字");
}

TEST_F(FieldsTest, TextIsParsedByTypeAndBadTextIsRefusedWithTheFieldName) {
  auto* i = Add<TIntegerField>("I");
  auto* s = Add<TSmallintField>("S");
  auto* d = Add<TFloatField>("D");
  auto* b = Add<TBooleanField>("B");
  auto* dt = Add<TDateField>("DT");
  auto* tm = Add<TTimeField>("TM");
  auto* str = Add<TStringField>("STR");
  // The display label, not the field name, appears in conversion errors below.
  i->SetDisplayLabel("Count");
  OpenAndInsert();

  // Surrounding blanks are ignored when text is parsed as an integer.
  i->SetAsString(" 42 ");
  EXPECT_EQ(i->AsInteger(), 42);
  d->SetAsString("3.25");
  EXPECT_DOUBLE_EQ(d->AsFloat(), 3.25);
  // Dates are taken both as eight digits and in a separated year/month/day form.
  dt->SetAsString("20240305");
  EXPECT_EQ(DateToStr8(dt->AsDateTime()), "20240305");
  dt->SetAsString("2024/3/6");
  EXPECT_EQ(DateToStr8(dt->AsDateTime()), "20240306");
  tm->SetAsString("12:30");
  EXPECT_EQ(FormatDateTime("hh:nn", tm->AsDateTime()), "12:30");
  // DisplayValues "true;false" texts are also accepted as input, without regard to case ("y" sets
  // true).
  b->SetDisplayValues("Y;N");
  b->SetAsString("y");
  EXPECT_TRUE(b->AsBoolean());
  b->SetAsString("n");
  EXPECT_FALSE(b->AsBoolean());

  // Empty text clears a number but stores an empty text in a text field.
  i->SetAsString("");
  EXPECT_TRUE(i->IsNull());
  str->SetAsString("");
  EXPECT_FALSE(str->IsNull());
  EXPECT_EQ(str->AsString(), "");

  i->SetAsInteger(7);
  try {
    i->SetAsString("abc");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value for field 'Count'");
  }
  EXPECT_EQ(i->AsInteger(), 7);  // refused: the old value stays
  // 40000 is outside the smallint range, so the assignment is refused.
  EXPECT_THROW(s->SetAsInteger(40000), EDatabaseError);
  // An impossible date fails in date conversion with EConvertError, not as a field error.
  EXPECT_THROW(dt->SetAsString("2024/13/40"), EConvertError);
  // Text matching neither display value is refused.
  EXPECT_THROW(b->SetAsString("maybe"), EDatabaseError);
}

TEST_F(FieldsTest, DisplayAndEditTextFollowFormatsAndTheGetTextEvent) {
  auto* f = Add<TFloatField>("F");
  auto* c = Add<TCurrencyField>("C");
  auto* i = Add<TIntegerField>("I");
  auto* b = Add<TBooleanField>("B");
  auto* m = Add<TMemoField>("M");
  auto* dt = Add<TDateField>("DT");
  OpenAndInsert();

  f->SetAsFloat(1234.5);
  // Without a display format a float shows its plain value.
  EXPECT_EQ(f->DisplayText(), "1234.5");
  f->SetDisplayFormat("#,##0.00");
  f->SetEditFormat("##0.#######");
  EXPECT_EQ(f->DisplayText(), "1,234.50");
  // Text is the editor's form. With an edit format set it drops the thousands separator and keeps
  // 1234.5.
  EXPECT_EQ(f->Text(), "1234.5");
  c->SetAsFloat(1234.5);
  EXPECT_EQ(c->DisplayText(), "1,234.50");
  // A currency field shows two decimals by default in both forms, with the separator only in
  // display text.
  EXPECT_EQ(c->Text(), "1234.50");
  i->SetAsInteger(5);
  i->SetDisplayFormat("000");  // without an edit format the editor uses the display format
  EXPECT_EQ(i->Text(), "005");
  b->SetDisplayValues("Yes;No");
  b->SetAsBoolean(false);
  EXPECT_EQ(b->DisplayText(), "No");
  // A memo's display text only says whether it holds text, "(memo)" when empty and "(MEMO)" when
  // filled. AsString still gives the content.
  EXPECT_EQ(m->DisplayText(), "(memo)");
  m->SetAsString("long text");
  EXPECT_EQ(m->DisplayText(), "(MEMO)");
  EXPECT_EQ(m->AsString(), "long text");
  dt->SetAsString("20080501");
  dt->SetDisplayFormat("yyyy.mm.dd");
  EXPECT_EQ(dt->DisplayText(), "2008.05.01");

  BindEvent(*f, "OnGetText", *dm, "NumberGetText");
  // The bound handler gets displayText true for DisplayText and false for Text, hence the D: and
  // E: prefixes.
  EXPECT_EQ(f->DisplayText(), "D:1234.5");
  EXPECT_EQ(f->Text(), "E:1234.5");
  EXPECT_EQ(f->AsString(), "1234.5");  // plain conversions bypass the event
}

TEST_F(FieldsTest, SetTextGoesThroughOnSetTextAndValidationSeesTheNewValue) {
  auto* pct = Add<TFloatField>("PCT");
  auto* num = Add<TStringField>("MF001", 6);
  // Worked number: "15.5%" is cut at the '%' to 15.5, then divided by 100 to give 0.155.
  pct->OnSetText = [](TField* sender, const std::string& text) {
    sender->SetAsFloat(std::stod(text.substr(0, text.find('%'))) / 100);
  };
  BindEvent(*num, "OnValidate", *dm, "cdsMainMF001Validate");
  OpenAndInsert();

  pct->SetText("15.5%");
  EXPECT_DOUBLE_EQ(pct->AsFloat(), 0.155);
  pct->SetAsString("0.2");  // the plain setter does not call the handler
  EXPECT_DOUBLE_EQ(pct->AsFloat(), 0.2);

  num->SetAsString("A01");
  // The validation handler bound by name runs on assignment and already sees the new value.
  EXPECT_EQ(dm->log, std::vector<std::string>{"validate A01"});
  num->OnValidate = [](TField* sender) {
    if (sender->AsString() == "BAD") throw EAbort();
  };
  // Throwing from OnValidate refuses the value. The field keeps "A01".
  EXPECT_THROW(num->SetText("BAD"), EAbort);
  EXPECT_EQ(num->AsString(), "A01");
}

TEST_F(FieldsTest, ReadOnlyAndBrowseStateRefuseAssignment) {
  auto* a = Add<TStringField>("A");
  auto* r = Add<TStringField>("R");
  r->SetReadOnly(true);
  r->SetDisplayLabel("Stamp");
  cds->CreateDataSet();
  // After CreateDataSet the dataset is browsing, not editing.
  EXPECT_FALSE(a->CanModify() && cds->State() == dsEdit);
  try {
    a->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    // Outside edit or insert mode any assignment is refused, whatever the field's own read-only
    // flag.
    EXPECT_STREQ(e.what(), "cdsMain: Dataset not in edit or insert mode");
  }
  cds->Append();
  try {
    r->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    // The message uses the display label "Stamp".
    EXPECT_STREQ(e.what(), "cdsMain: Field 'Stamp' cannot be modified");
  }
  EXPECT_FALSE(r->CanModify());
  EXPECT_TRUE(a->CanModify());
  // Lifting the switch for one assignment is how stamps are written.
  r->SetReadOnly(false);
  r->SetAsString("x");
  r->SetReadOnly(true);
  EXPECT_EQ(r->AsString(), "x");
}

TEST_F(FieldsTest, PropertiesAreReachedByNameAndIndexMovesTheColumn) {
  auto* a = Add<TStringField>("A", 6);
  auto* b = Add<TFloatField>("B");
  // Values arrive as variants and are converted to each property's type, so the text "False" sets
  // Visible.
  SetPropValue(*b, "DisplayFormat", Variant("#,##0.0"));
  SetPropValue(*b, "DisplayWidth", Variant(12));
  SetPropValue(*b, "Visible", Variant("False"));
  // Setting Index to 0 moves B to the front and shifts A to index 1.
  SetPropValue(*b, "Index", Variant(0));
  EXPECT_EQ(b->DisplayFormat(), "#,##0.0");
  EXPECT_EQ(b->DisplayWidth(), 12);
  EXPECT_FALSE(b->Visible());
  EXPECT_EQ(cds->Fields(0), b);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(GetPropText(*a, "FieldKind"), "fkData");
  EXPECT_EQ(a->DisplayWidth(), 6);  // a text shows as wide as its size until set
  // The DataSet property reads back as the dataset's component name.
  EXPECT_EQ(GetPropValue(*b, "DataSet"), Variant("cdsMain"));
}

TEST_F(FieldsTest, FieldClassesByNameAndTypesByName) {
  // Class names are looked up without regard to case. An unknown name gives nullptr.
  std::unique_ptr<TField> f(CreateFieldByClassName("tfloatfield", nullptr));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->DataType(), ftFloat);
  EXPECT_EQ(f->ClassName(), "TFloatField");
  EXPECT_TRUE(f->InheritsFrom("TNumericField"));
  EXPECT_EQ(CreateFieldByClassName("TNoSuchField", nullptr), nullptr);
  EXPECT_EQ(FieldTypeFromName("ftWideString"), ftWideString);
  EXPECT_EQ(FieldTypeName(ftFixedChar), "ftFixedChar");
  // An unknown type name gives an empty optional rather than throwing.
  EXPECT_FALSE(FieldTypeFromName("ftNothing").has_value());
}

TEST_F(FieldsTest, FieldsRefuseChangesWhileTheDatasetIsOpen) {
  auto* a = Add<TStringField>("A");
  Add<TStringField>("B");
  auto* dup = TComponent::Create<TStringField>(dm.get());
  dup->SetFieldName("a");
  // Attaching a field whose name differs from an existing one only in case is refused.
  EXPECT_THROW(dup->SetDataSet(cds), EDatabaseError);  // field names are unique without case
  delete dup;
  cds->CreateDataSet();
  // Once the dataset is open, changing a field's size or detaching it is refused.
  EXPECT_THROW(a->SetSize(3), EDatabaseError);
  EXPECT_THROW(a->SetDataSet(nullptr), EDatabaseError);
  // FindField matches without regard to case and returns the field as defined ("B").
  EXPECT_EQ(cds->FindField("b")->FieldName(), "B");
  try {
    cds->FieldByName("C");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cdsMain: Field 'C' not found");
  }
}

}  // namespace
}  // namespace pellor
