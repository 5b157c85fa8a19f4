// The root data module: the field kinds in every date order, the key
// condition, the record stamps and FLAG on the way out.
#include "module/data/dm_radical.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/data/data_test_support.h"
#include "module/data/field_kinds.h"
#include "module/session/brokers.h"
#include "platform/db/db_fixture.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/headless_platform.h"

namespace pevf {
namespace {

using pellor::Variant;
namespace fk = fieldkind;

// The root module is abstract: a program's module answers IsLocalServer.
class TRadicalModule : public TdmRadical {
 public:
  using TdmRadical::TdmRadical;
  bool IsLocalServer() const override { return true; }
};

// Kinds 2 and 3 share every mask because only the order of month and day differs, not the digit
// widths. Kinds 4 and 5 differ only in the width of the year.
TEST(FieldKindTest, MasksFollowTheDateOrder) {
  struct Case {
    int kind;
    const char* date;
    const char* yearMonth;
    const char* year;
  };
  const Case cases[] = {{1, "9999/99/99;1; ", "9999/99;1; ", "9999;1; "},
                        {2, "99/99/9999;1; ", "99/9999;1; ", "9999;1; "},
                        {3, "99/99/9999;1; ", "99/9999;1; ", "9999;1; "},
                        {4, "99/99/99;1; ", "99/99;1; ", "99;1; "},
                        {5, "999/99/99;1; ", "999/99;1; ", "999;1; "}};
  for (const Case& c : cases) {
    EXPECT_EQ(fk::DateEditMask(c.kind, "/"), c.date) << c.kind;
    EXPECT_EQ(fk::YearMonthEditMask(c.kind, "/"), c.yearMonth) << c.kind;
    EXPECT_EQ(fk::YearEditMask(c.kind), c.year) << c.kind;
  }
  EXPECT_EQ(fk::MonthDayEditMask("-"), "99-99;1; ");
  EXPECT_EQ(fk::DurationEditMask(), "9999:99:99;1; ");
}

TEST(FieldKindTest, YearMonthAndYearInEveryOrder) {
  struct Case {
    int kind;
    const char* typed;  // March 2024 as the user types it
    const char* shown;  // "202403" as shown
    const char* yearTyped;
    const char* yearShown;
  };
  // For kinds 4 and 5 the year is typed and shown as 113 for 2024, an offset of 1911. The stored
  // form is always "202403" or "2024", whatever the kind.
  const Case cases[] = {{1, "2024/03", "2024/03", "2024", "2024"},
                        {2, "03/2024", "03/2024", "2024", "2024"},
                        {3, "03/2024", "03/2024", "2024", "2024"},
                        {4, "113/03", "113/03", "113", "113"},
                        {5, "113/03", "113/03", "113", "113"}};
  for (const Case& c : cases) {
    EXPECT_EQ(fk::YearMonthFromInput(c.typed, c.kind, "/"), "202403") << c.kind;
    EXPECT_EQ(fk::YearMonthToDisplay("202403", c.kind, "/"), c.shown) << c.kind;
    EXPECT_EQ(fk::YearFromInput(c.yearTyped, c.kind), "2024") << c.kind;
    EXPECT_EQ(fk::YearToDisplay(2024, c.kind), c.yearShown) << c.kind;
  }
  // Era years below 100 keep three digits in order 5 only.
  EXPECT_EQ(fk::YearToDisplay(2001, 4), "90");
  // 2001 minus 1911 is 90, shown as "90" for kind 4 and padded to "090" for kind 5.
  EXPECT_EQ(fk::YearToDisplay(2001, 5), "090");
  // A zero year gives an empty value rather than a date, both on input and on display.
  EXPECT_EQ(fk::YearMonthFromInput("0/03", 1, "/"), "");
  EXPECT_EQ(fk::YearMonthToDisplay("000003", 1, "/"), "");
  // A month of 13 gives the same code that MonthError uses. A year of 1752 and a value with no
  // month both give 200820, and a valid value gives no code.
  EXPECT_EQ(fk::YearMonthError("202413"), "100002");
  EXPECT_EQ(fk::YearMonthError("175203"), "200820");
  EXPECT_EQ(fk::YearMonthError("2024"), "200820");
  EXPECT_EQ(fk::YearMonthError("202403"), std::nullopt);
}

TEST(FieldKindTest, TimesDaysMonthsDurationsAndPercentages) {
  // The blanks the mask leaves are dropped and the hour is padded to two digits, so " 9:05"
  // becomes "0905" and an all-blank time becomes empty.
  EXPECT_EQ(fk::TimeFromInput(" 9:05"), "0905");
  EXPECT_EQ(fk::TimeFromInput("  :  "), "");
  EXPECT_EQ(fk::TimeToDisplay("0905"), "09:05");
  EXPECT_EQ(fk::TimeError("2359"), std::nullopt);
  // An hour of 24, a minute of 60 and a three-digit value all give 100187. Text that is not digits
  // throws instead of returning a code.
  EXPECT_EQ(fk::TimeError("2400"), "100187");
  EXPECT_EQ(fk::TimeError("0960"), "100187");
  EXPECT_EQ(fk::TimeError("123"), "100187");
  EXPECT_THROW(fk::TimeError("ab12"), pellor::EConvertError);

  EXPECT_EQ(fk::TwoDigitsFromInput("7"), "07");
  EXPECT_EQ(fk::DayError("32"), "000005");
  EXPECT_EQ(fk::DayError(""), std::nullopt);
  EXPECT_EQ(fk::MonthError("13"), "100002");
  EXPECT_EQ(fk::MonthError("00"), "100002");

  // Kind 3 is typed day first, so "05/03" is stored month first as "0305"; kind 1 shows the same
  // value month first.
  EXPECT_EQ(fk::MonthDayFromInput("05/03", 3, "/"), "0305");
  EXPECT_EQ(fk::MonthDayToDisplay("0305", 3, "/"), "05/03");
  EXPECT_EQ(fk::MonthDayToDisplay("0305", 1, "/"), "03/05");
  // 29 February is checked against the year given: 2024 is a leap year and passes, while 2023
  // gives 000005.
  EXPECT_EQ(fk::MonthDayError("0229", "2024"), std::nullopt);
  EXPECT_EQ(fk::MonthDayError("0229", "2023"), "000005");

  // Durations are returned in seconds: 1:30:15 is 3600 + 1800 + 15 = 5415. A minute of 60 and an
  // hour wider than the mask's four digits give no value.
  EXPECT_EQ(fk::DurationFromInput("1:30:15"), 5415);
  EXPECT_EQ(fk::DurationFromInput("0"), 0);
  EXPECT_EQ(fk::DurationFromInput("1:60:00"), std::nullopt);
  EXPECT_EQ(fk::DurationFromInput("12345:00:00"), std::nullopt);

  // The number before % is divided by 100, and text that is not a number gives 0. The value is
  // shown again with two decimals.
  EXPECT_DOUBLE_EQ(fk::PercentFromInput("15.5%"), 0.155);
  EXPECT_DOUBLE_EQ(fk::PercentFromInput("15%"), 0.15);
  EXPECT_DOUBLE_EQ(fk::PercentFromInput("abc%"), 0);
  EXPECT_EQ(fk::PercentToDisplay(0.155), "15.50%");

  // Zero decimals gives up to seven optional digits after the point; otherwise the count is of
  // fixed zeros, and 15 yields only eleven.
  EXPECT_EQ(fk::NumberDisplayFormat(0), "#,##0.#######");
  EXPECT_EQ(fk::NumberDisplayFormat(2), "#,##0.00");
  EXPECT_EQ(fk::NumberDisplayFormat(15), "#,##0.00000000000");
}

class RadicalTest : public ::testing::Test {
 protected:
  // FactorServer(3) backs data_ with three factor rows. The user, group, company and fixed day set
  // here are what StampRecord later writes into new and changed records.
  RadicalTest() : scoped_(platform_), server_(3) {
    broker_ = TComponent::Create<TBrokers>(owner_.get(), &form_);
    broker_->SetUserID("ZHANGWEI");
    broker_->SetUserGroup("HR");
    broker_->SetCompanyID("CSOqrl54");
    dm_ = TComponent::Create<TRadicalModule>(owner_.get(), &form_);
    dm_->SetBrokers(broker_);
    dm_->SetToday("20261213");
    dm_->MIDAS()->SetAppServer(server_.AppServer());
    // data_ is owned by dm_ and reads through the module's MIDAS connection under the provider
    // name pvdMain.
    data_ = TComponent::Create<pellor::TClientDataSet>(dm_);
    data_->SetName("cdsMain");
    data_->SetProviderName("pvdMain");
    data_->SetRemoteServer(dm_->MIDAS());
  }

  using TComponent = pellor::TComponent;

  // A local dataset with one text field of each kind under test.
  std::unique_ptr<pellor::TClientDataSet> KindsData() {
    // The dataset is left appended, in insert state, so each test can set field texts without
    // calling Edit.
    auto data = TComponent::CreateUnowned<pellor::TClientDataSet>();
    data->FieldDefs().Add("DATE8", pellor::ftString, 8);
    data->FieldDefs().Add("NAME", pellor::ftString, 10);
    data->FieldDefs().Add("SCORE", pellor::ftFloat);
    data->FieldDefs().Add("WHEN", pellor::ftDate);
    data->CreateDataSet();
    data->Append();
    return data;
  }

  // Members are destroyed in reverse order, so owner_ and every component under it go before the
  // server and form they point to. platform_ exists before scoped_ installs it.
  pellor::THeadlessPlatform platform_;
  pellor::ScopedPlatform scoped_;
  testing::TTestDataForm form_;
  pellor::testing::FactorServer server_;
  std::unique_ptr<pellor::TComponent> owner_ = pellor::TComponent::CreateUnowned<pellor::TComponent>();
  TBrokers* broker_;
  TRadicalModule* dm_;
  pellor::TClientDataSet* data_;
};

TEST_F(RadicalTest, DateFieldsInEveryOrder) {
  struct Case {
    int kind;
    const char* typed;
  };
  const Case cases[] = {{1, "2024/03/05"}, {2, "03/05/2024"}, {3, "05/03/2024"}, {4, "113/03/05"}, {5, "113/03/05"}};
  auto data = KindsData();
  pellor::TField* date8 = data->FieldByName("DATE8");
  pellor::TField* when = data->FieldByName("WHEN");
  // Each kind is typed into an eight-character text field, which stores yyyymmdd, and into a real
  // date field; both must show the text exactly as typed.
  for (const Case& c : cases) {
    dm_->SetDateKind(c.kind);
    dm_->DateFieldSetText(date8, c.typed);
    EXPECT_EQ(date8->AsString(), "20240305") << c.kind;
    std::string shown;
    dm_->DateFieldGetText(date8, shown, true);
    EXPECT_EQ(shown, c.typed) << c.kind;
    dm_->DateFieldSetText(when, c.typed);
    dm_->DateFieldGetText(when, shown, true);
    EXPECT_EQ(shown, c.typed) << c.kind;
  }
  dm_->SetDateKind(1);
  // A date whose mask is still all blank stores an empty text, and an empty text clears a date
  // field to null.
  dm_->DateFieldSetText(date8, "    /  /  ");
  EXPECT_EQ(date8->AsString(), "");
  dm_->DateFieldSetText(when, "");
  EXPECT_TRUE(when->IsNull());
}

TEST_F(RadicalTest, ABrokenKindShowsItsMessageAndKeepsTheOldValue) {
  auto data = KindsData();
  // The NAME field is wired as a time field through its handlers. A failed TimeFieldValidate shows
  // the 100187 message once and aborts, so the earlier "0830" survives.
  pellor::TField* time = data->FieldByName("NAME");
  time->OnSetText = [this](pellor::TField* f, const std::string& t) { dm_->TimeFieldSetText(f, t); };
  time->OnValidate = [this](pellor::TField* f) { dm_->TimeFieldValidate(f); };
  time->SetText("08:30");
  EXPECT_EQ(time->AsString(), "0830");
  EXPECT_THROW(time->SetText("25:00"), pellor::EAbort);
  EXPECT_EQ(time->AsString(), "0830");
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_NE(platform_.Dialogs()[0].text.find("100187"), std::string::npos);
}

TEST_F(RadicalTest, SetFieldTextLiftsReadOnlyAndNeverSplitsACharacter) {
  auto data = KindsData();
  pellor::TField* name = data->FieldByName("NAME");
  name->SetReadOnly(true);
  // Ten bytes: "ABCDEFGHI" and the lead byte of a Chinese character.
  const std::string text = "ABCDEFGHI" + pellor::Cp936("中") + "Z";
  // NAME holds ten bytes, and keeping the lead byte of 中 would split the character, so only the
  // nine letters are stored. The read-only flag is set back afterwards, and an unknown field
  // returns false.
  EXPECT_TRUE(TdmRadical::SetFieldText(*data, "NAME", text));
  EXPECT_EQ(name->AsString(), "ABCDEFGHI");
  EXPECT_TRUE(name->ReadOnly());
  EXPECT_TRUE(TdmRadical::SetFieldText(*data, "SCORE", "12.5"));
  EXPECT_DOUBLE_EQ(data->FieldByName("SCORE")->AsFloat(), 12.5);
  EXPECT_FALSE(TdmRadical::SetFieldText(*data, "NOSUCH", "x"));
}

TEST_F(RadicalTest, KeyConditionsQuoteTextsAndDoubleTheirQuotes) {
  auto data = KindsData();
  data->FieldByName("NAME")->SetAsString("A'B");
  data->FieldByName("SCORE")->SetAsFloat(60);
  struct Case {
    const char* fields;
    const char* alias;
    const char* targets;
    const char* condition;
  };
  // Texts are quoted with inner quotes doubled and numbers are left bare. A "T." prefix is
  // dropped, and targets pair with fields by position, so NOSUCH's target A is skipped while SCORE
  // still maps to B.
  const Case cases[] = {
      {"NAME,SCORE", "HRSMF", "", "HRSMF.NAME='A''B' and HRSMF.SCORE=60"},
      {"T.NAME", "HRSMF", "X.MF002", "X.MF002='A''B'"},
      {"NOSUCH,SCORE", "M", "A,B", "M.B=60"},
      {"", "M", "", ""},
  };
  for (const Case& c : cases) {
    // Starting from "stale" shows that the condition is replaced, not appended to; an empty field
    // list leaves it empty.
    std::string condition = "stale";
    TdmRadical::BuildKeyCondition(*data, c.fields, condition, c.alias, c.targets);
    EXPECT_EQ(condition, c.condition) << c.fields;
  }
}

TEST_F(RadicalTest, StampsCountVersionsAndFlagLeavesPositive) {
  data_->Open();
  ASSERT_EQ(data_->RecordCount(), 3);
  pellor::TField* flag = data_->FieldByName("FLAG");
  // FLAG in, FLAG after one stamp of an edit.
  const struct {
    double before;
    double after;
  } cases[] = {{5, -6}, {7, -8}, {998, -999}, {999, 0}, {0, -1}};
  for (const auto& c : cases) {
    data_->Edit();
    flag->SetAsFloat(c.before);
    dm_->StampRecord(*data_);
    EXPECT_EQ(flag->AsFloat(), c.after) << c.before;
    data_->Cancel();
  }

  // Editing twice before the save stamps once.
  data_->First();
  data_->Edit();
  dm_->StampRecord(*data_);
  // The second stamp finds FLAG already negative and leaves it, so 1 becomes -2 only once. The
  // name field is not touched by stamping.
  dm_->StampRecord(*data_);
  EXPECT_EQ(flag->AsFloat(), -2);
  EXPECT_EQ(data_->FieldByName("MF002")->AsString(), "Factor 0");
  data_->Post();
  // A second row edited and left, then a new one still open.
  data_->Next();
  data_->Edit();
  dm_->StampRecord(*data_);
  data_->Post();
  data_->Append();
  dm_->StampRecord(*data_);
  EXPECT_EQ(flag->AsFloat(), -1);
  data_->FieldByName("MF001")->SetAsString("N01");
  data_->FieldByName("MF004")->SetAsString("1");

  // The save clears the change log and turns every negative FLAG positive, both the edited rows'
  // and the new row's.
  EXPECT_TRUE(dm_->ApplyChanges(*data_));
  EXPECT_EQ(data_->ChangeCount(), 0);
  EXPECT_EQ(data_->FieldByName("MF001")->AsString(), "N01");
  for (data_->First(); !data_->Eof(); data_->Next()) EXPECT_GT(flag->AsFloat(), 0) << data_->RecNo();
}

TEST_F(RadicalTest, NewRecordsCarryTheSessionAndNullsBecomeZero) {
  data_->Open();
  data_->Append();
  dm_->StampRecord(*data_);
  // The appended row's null number MF005 becomes 0, while the stamp has filled MF002 and set FLAG
  // to -1.
  TdmRadical::NullNumbersToZero(*data_);
  EXPECT_EQ(data_->FieldByName("MF005")->AsString(), "0");
  EXPECT_FALSE(data_->FieldByName("MF002")->IsNull());
  EXPECT_EQ(data_->FieldByName("FLAG")->AsFloat(), -1);
  data_->Cancel();

  auto data = TComponent::CreateUnowned<pellor::TClientDataSet>();
  // Every stamp field is made a 17-character text field here, so the stamped values can be read
  // back as plain text.
  for (const char* name : kStampFieldNames) data->FieldDefs().Add(name, pellor::ftString, 17);
  data->CreateDataSet();
  data->Append();
  dm_->StampRecord(*data);
  EXPECT_EQ(data->FieldByName("COMPANY")->AsString(), "CSOqrl54");
  EXPECT_EQ(data->FieldByName("CREATOR")->AsString(), "ZHANGWEI");
  EXPECT_EQ(data->FieldByName("USR_GROUP")->AsString(), "HR");
  EXPECT_EQ(data->FieldByName("CREATE_DATE")->AsString(), "20261213");
  EXPECT_EQ(data->FieldByName("FLAG")->AsString(), "-1");
  // IsStampField matches names regardless of case.
  EXPECT_TRUE(TdmRadical::IsStampField("modi_date"));
  dm_->LabelStampFields(*data);
  EXPECT_EQ(data->FieldByName("CREATOR")->DisplayLabel(), pellor::Cp936("录入者"));
}

}  // namespace
}  // namespace pevf
