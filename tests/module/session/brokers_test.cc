/*
 * Tests the form broker TBrokers against scripted doubles. TFakeObject records each call with its
 * incoming arguments and then runs a body the test supplies. The fixture builds a fake manager
 * that hands out validator, F2-window and counter fakes and answers GetMessage from the catalogue_
 * map, and it installs a headless platform that records dialogs, beeps and queued answers. Most
 * tests call ConnectServices first, because the services are obtained there. Tests then flip the
 * fixture's flags to make a fake throw and check that the broker turns the failure into an empty
 * answer, a false result or a dialog.
 */
#include "module/session/brokers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "module/config/config_test_support.h"
#include "module/config/text_utils.h"
#include "module/language/gb_big5.h"
#include "module/session/broker_test_support.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/ui/headless_platform.h"

namespace pevf {
namespace {

using pellor::DialogKind;
using pellor::VarArgs;
using pellor::Variant;
using testing::TTestBrokerForm;

// Converts a UTF-8 literal to code page 936 bytes.
std::string Gb(const char* utf8) { return pellor::Cp936(utf8); }

// An outside object whose members the test defines; each call is recorded
// with its arguments as they arrived.
class TFakeObject : public pellor::TDispatchObject {
 public:
  // The class name is handed to TDispatchObject unchanged.
  explicit TFakeObject(std::string className) : TDispatchObject(std::move(className)) {}
  // The arguments are copied into calls before body runs. LastArgs therefore shows what the broker
  // sent, not what the body writes back into by-reference slots: CheckValue's slot 4, for example,
  // stays empty in the record.
  void On(std::string method, Method body) {
    AddMethod(method, 0, -1, [this, method, body = std::move(body)](VarArgs& args) {
      calls.push_back({method, args});
      return body(args);
    });
  }
  // The getter always answers empty. The setter is recorded before it runs, so a setter that
  // throws still leaves its "set <name>" entry.
  void OnProperty(std::string name, Setter setter) {
    AddProperty(
        name, [] { return Variant(); },
        [this, name, setter = std::move(setter)](const Variant& value) {
          calls.push_back({"set " + name, {value}});
          setter(value);
        });
  }
  // Counts calls whose name matches exactly, in any order.
  int CallCount(const std::string& method) const {
    int count = 0;
    for (const auto& call : calls) count += call.first == method ? 1 : 0;
    return count;
  }
  // Searches from the newest call. If there is none, it flags a test failure and returns a static
  // empty list, so the caller can go on indexing without crashing.
  const VarArgs& LastArgs(const std::string& method) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->first == method) return it->second;
    }
    static const VarArgs none;
    ADD_FAILURE() << "no call of " << method;
    return none;
  }

  // Method name and arguments, in the order the calls arrived; property writes appear as "set
  // <name>".
  std::vector<std::pair<std::string, VarArgs>> calls;
};

// The broker of a form, with a work-center manager whose message catalogue,
// program record and services the test fills in.
class BrokersTest : public ::testing::Test {
 protected:
  BrokersTest() : scoped_(platform_) {
    manager_->On("GetMessage", [this](VarArgs& args) {
      // The key is type followed by code, so "E" and "000001" look up "E000001". A missing key
      // answers an empty string, which the broker treats as a code without text.
      auto found = catalogue_.find(args[0].AsString() + args[1].AsString());
      return Variant(found == catalogue_.end() ? std::string() : found->second);
    });
    manager_->On("Com_Validator", [this](VarArgs&) { return Variant(pellor::DispatchPtr(validator_)); });
    manager_->On("Com_F2Window", [this](VarArgs&) { return Variant(pellor::DispatchPtr(f2Window_)); });
    manager_->On("Com_Counter", [this](VarArgs&) {
      // The throw makes ConnectServices fail; see the three-beep test.
      if (counterFails_) throw pellor::EDispatchError("no counter today");
      return Variant(pellor::DispatchPtr(counter_));
    });
    manager_->On("ExecWork", [this](VarArgs& args) {
      // Slot 4 is the by-reference result the broker hands back to its caller. The status comes
      // from execWorkAnswer_.
      args[4] = Variant("started");
      return Variant(execWorkAnswer_);
    });
    validator_->OnProperty("BaseLimited", [this](const Variant&) {
      if (baseLimitedFails_) throw pellor::EDispatchError("read-only");
    });
    validator_->On("CheckValue", [this](VarArgs& args) {
      if (validatorFails_) throw pellor::EDatabaseError("the database went away");
      // ConnectServices reads the program record through this out slot.
      args[4] = programRecord_;
      return Variant(true);
    });
    validator_->On("QueryData", [this](VarArgs& args) {
      if (validatorFails_) throw pellor::EDatabaseError("the database went away");
      return Variant(false);
    });
    validator_->On("QueryMaxSeq", [this](VarArgs& args) {
      if (validatorFails_) throw pellor::EDatabaseError("the database went away");
      // Slot 6 is the out slot for the new number, which the broker returns whatever prefix it
      // sent.
      args[6] = Variant("202401150003");
      return Variant(true);
    });
    // One row with the name, the English name, an empty value and the id. The broker picks the
    // first or second column by interface code page.
    counter_->On("GETCOUNTER", [this](VarArgs& args) {
      return Variant::ArrayOf({Variant::ArrayOf(
          {Variant(Gb("评价因素建立作业")), Variant("Evaluation Factors"), Variant(""), Variant("PEVF07C")})});
    });
    catalogue_ = {
        {"E000001", Gb("中文错误")},
        {"C000001", Gb("确定要删除这笔资料吗?")},
        {"D000001", Gb("是否保存?")},
        {"I000001", Gb("完成")},
        {"Q000001", Gb("确定?")},
        {"W000001", Gb("查询失败")},
        {"X000001", Gb("其他")},
        {"E000002", Gb("[%s]资料已存在，不可重复!")},
        {"E000032", "%s"},
        {"I000009", Gb("中文%s")},
    };
    // The broker is only configured here; ConnectServices is left to each test, so some can change
    // the mask or the flags first.
    broker_->SetWorkCenter(Variant(pellor::DispatchPtr(manager_)));
    broker_->SetUserID("ZHANGWEI");
    broker_->SetCompanyID("CSOqrl54");
    broker_->SetDatabaseName("CSOqrl54");
    broker_->SetProgramID("pevf07");
  }

  // Returns a static empty request after flagging a failure, so the caller can keep checking
  // fields.
  const pellor::MessageDialogRequest& LastDialog() {
    static const pellor::MessageDialogRequest none;
    if (platform_.Dialogs().empty()) {
      ADD_FAILURE() << "no dialog shown";
      return none;
    }
    return platform_.Dialogs().back();
  }
  // Button names in the order the dialog lists them.
  static std::vector<std::string> ButtonNames(const pellor::MessageDialogRequest& request) {
    std::vector<std::string> names;
    for (const auto& button : request.buttons) names.push_back(button.name);
    return names;
  }

  pellor::THeadlessPlatform platform_;
  pellor::ScopedPlatform scoped_;
  TTestBrokerForm form_;
  // Shared pointers let the broker and the test hold the same fake, so the test can still add
  // members and read calls after handing it over.
  std::shared_ptr<TFakeObject> manager_ = std::make_shared<TFakeObject>("TamloWorkCenter.Manager");
  std::shared_ptr<TFakeObject> validator_ = std::make_shared<TFakeObject>("TamloWorkCenter.Validator");
  std::shared_ptr<TFakeObject> f2Window_ = std::make_shared<TFakeObject>("TamloWorkCenter.F2Window");
  std::shared_ptr<TFakeObject> counter_ = std::make_shared<TFakeObject>("TamloWorkCenter.Counter");
  std::map<std::string, std::string> catalogue_;
  // ProgramValues is this record from its third slot on, so ProgramValues()[0] is "HRS" and [4] is
  // "7". The last slot is the name an English interface gets.
  Variant programRecord_ = Variant::ArrayOf({Variant(Gb("评价因素建立作业")), Variant(" HRF07 "), Variant("HRS"),
                                             Variant("F"), Variant("8.0"), Variant("HRS.hlp"), Variant("7"),
                                             Variant("Y"), Variant("E"), Variant("Evaluation Factors")});
  int execWorkAnswer_ = 0;
  bool counterFails_ = false;
  bool validatorFails_ = false;
  bool baseLimitedFails_ = false;
  // Declared last, so it is destroyed first, before the form and the fakes it uses.
  std::unique_ptr<TBrokers> broker_ = pellor::TComponent::CreateUnowned<TBrokers>(&form_);
};

// Each message type picks a dialog kind, a button set and a default. When the asked-for default is
// not among the buttons ("e" with mbYes, or 11), no default is named. Every text gets a trailing
// blank, and "T" also appends a closing question on a new line.
TEST_F(BrokersTest, EachMessageTypeHasItsDialogButtonsAndDefault) {
  ASSERT_TRUE(broker_->ConnectServices());
  struct Case {
    const char* type;
    int defaultButton;
    DialogKind kind;
    std::vector<std::string> buttons;
    const char* defaultName;  // "" none: the dialog lacks the asked-for button
    const char* text;
  };
  const std::vector<Case> cases = {
      {"E", mbOK, DialogKind::kError, {"OK"}, "OK", "中文错误 "},
      {"C", mbCancel, DialogKind::kWarning, {"OK", "Cancel"}, "Cancel", "确定要删除这笔资料吗? "},
      {"D", mbYes, DialogKind::kWarning, {"Yes", "No", "Cancel"}, "Yes", "是否保存? "},
      {"I", mbOK, DialogKind::kInformation, {"OK"}, "OK", "完成 "},
      {"Q", mbOK, DialogKind::kConfirmation, {"OK", "Cancel"}, "OK", "确定? "},
      {"W", mbCancel, DialogKind::kWarning, {"OK", "Cancel"}, "Cancel", "查询失败 "},
      {"T", mbNo, DialogKind::kError, {"Yes", "No", "Cancel", "YesToAll"}, "No", "中文错误 \r\n是否继续?"},
      {"X", mbOK, DialogKind::kPlain, {"OK"}, "OK", "其他 "},
      {"e", mbYes, DialogKind::kError, {"OK"}, "", "中文错误 "},
      {"D", 11, DialogKind::kWarning, {"Yes", "No", "Cancel"}, "", "是否保存? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " default " + std::to_string(c.defaultButton));
    broker_->ShowMsg(c.type, "000001", {}, false, c.defaultButton);
    const pellor::MessageDialogRequest& dialog = LastDialog();
    EXPECT_EQ(dialog.kind, c.kind);
    EXPECT_EQ(ButtonNames(dialog), c.buttons);
    EXPECT_EQ(dialog.defaultButton, c.defaultName);
    EXPECT_EQ(dialog.text, Gb(c.text));
    EXPECT_EQ(dialog.caption, "PEVF07");
    EXPECT_EQ(dialog.fontName, "SimSun");
    EXPECT_EQ(dialog.fontCharset, pellor::kCharsetGB2312);
    for (const auto& button : dialog.buttons) EXPECT_EQ(button.caption, ButtonCaption(button.name));
    // "T" shows the error text of its code.
    if (std::string(c.type) == "T") {
      // "T" fetches its text under type "E", the same code.
      EXPECT_EQ(manager_->LastArgs("GetMessage")[0], Variant("E"));
    }
  }
}

// In these cases texts and captions become Big5 only for a 950 interface in mode 2. Trailing
// blanks are 1 only when both code pages are 936 in mode 0; they are 11 in modes 2 and 4 (4 + 1,
// then 6 more) and 7 in mode 3 or on a 437 machine. The font charset is Big5 for a 950 interface
// or mode 3.
TEST_F(BrokersTest, CodePagesDecideConversionBlanksCaptionsAndFont) {
  ASSERT_TRUE(broker_->ConnectServices());
  struct Case {
    const char* ui;
    const char* system;
    int mode;
    bool big5Text;  // text and captions converted to Big5
    int blanksAfter;
    int charset;
  };
  const Case cases[] = {
      {"936", "936", 0, false, 1, pellor::kCharsetGB2312},  // one blank, nothing else
      {"950", "936", 2, true, 11, pellor::kCharsetBig5},    // 4 + 1, then 6 for the conversion
      {"950", "950", 2, true, 11, pellor::kCharsetBig5},
      {"936", "950", 4, false, 11, pellor::kCharsetGB2312},  // a GB interface on a Big5 machine
      {"936", "936", 3, false, 7, pellor::kCharsetBig5},
      {"437", "437", 0, false, 7, pellor::kCharsetGB2312},  // not a 936 machine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ui) + "/" + c.system + " mode " + std::to_string(c.mode));
    form_.uiCodePage = c.ui;
    form_.systemCodePage = c.system;
    form_.mode = c.mode;
    broker_->ShowMsg("D", "000001", {}, false, mbYes);
    broker_->ShowMsg("I", "000009", {Variant("x")});
    const std::string shown = Gb("中文") + "x" + std::string(c.blanksAfter, ' ');
    EXPECT_EQ(LastDialog().text, c.big5Text ? GBToBig5Text(shown) : shown);
    EXPECT_EQ(LastDialog().fontCharset, c.charset);
    // The "D" dialog is the second-to-last, because the "I" dialog was shown after it.
    const pellor::MessageDialogRequest& question = platform_.Dialogs()[platform_.Dialogs().size() - 2];
    for (const auto& button : question.buttons) {
      const std::string chinese = c.big5Text ? GBToBig5Text(ButtonCaption(button.name)) : ButtonCaption(button.name);
      // On a 437 interface the captions stay English, so they are compared with themselves here
      // and checked by name below.
      EXPECT_EQ(button.caption, std::string(c.ui) == "437" ? button.caption : chinese);
    }
    if (std::string(c.ui) == "437") {
      EXPECT_EQ(question.buttons[0].caption, "&Yes");
      EXPECT_EQ(question.buttons[2].caption, "Cancel");
    }
  }
}

// With the conversion library in the settings store, a Big5 interface reads
// the simplified texts in their traditional forms, the closing question too
// ("继续" has no Big5 form of its own; the wide path showed "??").
TEST_F(BrokersTest, ABig5InterfaceReadsTheTraditionalFormsThroughTheConversionLibrary) {
  // The temporary installation's settings store lists the conversion library, and the broker picks
  // it up while that object lives.
  testing::TempInstallation install;
  install.WriteFile("registry.ini", "[Software\\Libraries]\nDodezadavo.dll=" PELLOR_CONVLIB_FILE "\n");
  ASSERT_TRUE(broker_->ConnectServices());
  form_.uiCodePage = "950";
  form_.mode = 2;
  broker_->ShowMsg("T", "000002", {Variant("MF001")}, false, mbYes);
  const std::string big5Question = pellor::WideToAnsi(pellor::Utf8ToWide("是否繼續?"), pellor::kCodePageBig5);
  const std::string& text = LastDialog().text;
  EXPECT_NE(text.find(pellor::WideToAnsi(pellor::Utf8ToWide("[MF001]資料已存在"), pellor::kCodePageBig5)),
            std::string::npos);
  // After the "!" come 1 + 4 blanks, then the closing question on its own line followed by 6
  // blanks, the same split as in the code-page cases.
  EXPECT_TRUE(text.ends_with("!     \r\n" + big5Question + "      ")) << text;
  // A '?' would mark a character the conversion could not map.
  EXPECT_EQ(LastDialog().buttons[0].caption.find('?'), std::string::npos);
}

// ShowMsg returns the queued answer as its modal result.
TEST_F(BrokersTest, AnswersComeBackAndAWarningNotAnsweredOkAborts) {
  ASSERT_TRUE(broker_->ConnectServices());
  platform_.QueueAnswer("YesToAll");
  EXPECT_EQ(broker_->ShowMsg("T", "000002", {Variant("MF001")}, false, mbYes), pellor::kModalYesToAll);
  EXPECT_EQ(LastDialog().text, Gb("[MF001]资料已存在，不可重复! \r\n是否继续?"));

  platform_.QueueAnswer("OK");
  EXPECT_EQ(broker_->ShowMsg("W", "000001", {}, true), pellor::kModalOk);
  platform_.QueueAnswer("Cancel");
  EXPECT_EQ(broker_->ShowMsg("W", "000001", {}, false), pellor::kModalCancel);
  platform_.QueueAnswer("Cancel");
  // With the abort flag set, a "W" dialog answered with anything but OK throws EAbort instead of
  // returning.
  EXPECT_THROW(broker_->ShowMsg("W", "000001", {}, true), pellor::EAbort);
  // Only "W" aborts.
  platform_.QueueAnswer("Cancel");
  EXPECT_EQ(broker_->ShowMsg("C", "000001", {}, true), pellor::kModalCancel);
}

// When the arguments do not fit the placeholders (too few, too many or of the wrong kind), the
// text is shown unformatted. Any arguments follow the trailing blank, separated by spaces, and an
// array shows as "<Array>". Indexed placeholders like %1:s take arguments out of order.
TEST_F(BrokersTest, ArgumentsThatDoNotFitTheTextFollowIt) {
  ASSERT_TRUE(broker_->ConnectServices());
  struct Case {
    const char* text;
    std::vector<Variant> args;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"[%s]的数值不可大于%s!", {Variant("MF005"), Variant(100)}, "[MF005]的数值不可大于100! "},
      {"%1:s-%0:s", {Variant("a"), Variant("b")}, "b-a "},
      {"确定吗?", {}, "确定吗? "},
      {"[%s]不可空白!", {}, "[%s]不可空白! "},                               // too few
      {"[%s]不可空白!", {Variant("A"), Variant("B")}, "[%s]不可空白! A B"},  // too many
      {"%d笔", {Variant("abc")}, "%d笔 abc"},                                // wrong kind
      {"%s", {Variant::ArrayOf({Variant(1)})}, "%s <Array>"},                // no placeholder takes it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    catalogue_["E000100"] = Gb(c.text);
    broker_->ShowMsg("E", "000100", c.args);
    EXPECT_EQ(LastDialog().text, Gb(c.shown));
  }
  // A code without a text, and a broker without a manager, still say which
  // message it was.
  broker_->ShowMsg("E", "999999", {Variant("x")});
  // A code without text shows type, code and arguments joined by spaces.
  EXPECT_EQ(LastDialog().text, "E 999999 x");
  TBrokers alone(nullptr, &form_);
  alone.ShowMsg("E", "000033");
  EXPECT_EQ(LastDialog().text, "E 000033 ");
}

// Only masked services are requested. ConnectServices then checks ADMMB 06 with the upper-cased
// program id and the company, which fills the program record.
TEST_F(BrokersTest, ConnectServicesObtainsTheMaskedServicesAndReadsTheProgramRecord) {
  broker_->SetServiceMask(kServiceValidator | kServiceCounter);
  ASSERT_TRUE(broker_->ConnectServices());
  EXPECT_TRUE(broker_->ValidatorService().IsDispatch());
  EXPECT_TRUE(broker_->CounterService().IsDispatch());
  EXPECT_FALSE(broker_->F2WindowService().IsDispatch());
  EXPECT_EQ(manager_->CallCount("Com_F2Window"), 0);
  EXPECT_EQ(validator_->LastArgs("CheckValue"),
            (VarArgs{Variant("ADMMB"), Variant("06"), Variant("CSOqrl54"),
                     Variant::ArrayOf({Variant("PEVF07"), Variant("CSOqrl54")}), Variant()}));
  EXPECT_EQ(broker_->GetProgramName(), Gb("评价因素建立作业"));
  // The alias keeps its blanks.
  EXPECT_EQ(broker_->GetProgramAlias(), " HRF07 ");
  EXPECT_EQ(broker_->ProgramValues()[0], "HRS");
  EXPECT_EQ(broker_->ProgramValues()[4], "7");
  EXPECT_TRUE(broker_->ProgramAuditFlag());
  EXPECT_EQ(broker_->ProgramKind(), 2);

  // A service already held is not asked for again; an English interface
  // takes the English name.
  form_.uiCodePage = "437";
  broker_->SetServiceMask(kServicesAll);
  ASSERT_TRUE(broker_->ConnectServices());
  EXPECT_EQ(manager_->CallCount("Com_Validator"), 1);
  EXPECT_EQ(manager_->CallCount("Com_F2Window"), 1);
  EXPECT_EQ(broker_->GetProgramName(), "Evaluation Factors");
  EXPECT_EQ(platform_.BeepCount(), 0);
}

// A throwing counter makes ConnectServices fail with three beeps. A broker without a manager fails
// without beeping, so the count stays at 3.
TEST_F(BrokersTest, ConnectServicesBeepsThreeTimesOnAnErrorAndNeedsAManager) {
  counterFails_ = true;
  EXPECT_FALSE(broker_->ConnectServices());
  EXPECT_EQ(platform_.BeepCount(), 3);

  TBrokers alone(nullptr, &form_);
  EXPECT_FALSE(alone.ConnectServices());
  EXPECT_EQ(platform_.BeepCount(), 3);
  // Without services every operation answers empty and shows nothing.
  Variant values;
  EXPECT_FALSE(alone.CheckValue(Variant("HRSMF"), Variant("01"), Variant(), values));
  EXPECT_TRUE(alone.CallServer("SimpleSQL", Variant()).IsEmpty());
  EXPECT_TRUE(alone.F2GetData(Variant("HRSMF"), Variant("61"), Variant()).IsEmpty());
  EXPECT_EQ(alone.GetPhrase("x"), "");
  std::string expression = "1+1";
  EXPECT_EQ(alone.GetCalcValue(expression), "");
  EXPECT_EQ(alone.LookupProgramName("PEVF07"), "PEVF07");
  Variant result;
  EXPECT_EQ(alone.ExecWork("PEVI08", Variant(), true, result), -1);
  EXPECT_TRUE(platform_.Dialogs().empty());
}

// BaseLimited is copied from the server settings onto the validator right before each check or
// query, which is why the second-to-last recorded call is the property write.
TEST_F(BrokersTest, ValidatorCallsSetBaseLimitedFirstAndTurnErrorsIntoFalse) {
  ASSERT_TRUE(broker_->ConnectServices());
  broker_->ServerSettings().SetText("USER_GROUP=HR\r\nBaseLimited=Y\r\n");
  Variant values;
  EXPECT_TRUE(broker_->CheckValue(Variant("HRSMF"), Variant("01"), Variant::ArrayOf({Variant("A01")}), values));
  ASSERT_GE(validator_->calls.size(), 2u);
  EXPECT_EQ(validator_->calls[validator_->calls.size() - 2].first, "set BaseLimited");
  EXPECT_EQ(validator_->calls[validator_->calls.size() - 2].second[0], Variant("Y"));
  EXPECT_FALSE(broker_->QueryData(Variant("HRSMF"), Variant("01"), Variant(), values));
  EXPECT_EQ(validator_->calls[validator_->calls.size() - 2].first, "set BaseLimited");

  // A validator that cannot take the setting still checks.
  baseLimitedFails_ = true;
  EXPECT_TRUE(broker_->CheckValue(Variant("HRSMF"), Variant("01"), Variant(), values));
  // A failing check is "not found", without a message.
  validatorFails_ = true;
  EXPECT_FALSE(broker_->CheckValue(Variant("HRSMF"), Variant("01"), Variant(), values));
  EXPECT_FALSE(broker_->QueryData(Variant("HRSMF"), Variant("01"), Variant(), values));
  EXPECT_TRUE(platform_.Dialogs().empty());
}

// A key list without a trailing comma sends only the first field's value plus an empty one, so
// "MF004,MF001" gives ["1", ""]. With a trailing comma every listed field is read, then an empty
// value is added. Prefix, program id and company follow, and the last slot is the empty out value.
TEST_F(BrokersTest, QueryMaxSeqSendsTheListedKeyValuesAndAnEmptyOne) {
  ASSERT_TRUE(broker_->ConnectServices());
  std::unique_ptr<pellor::TClientDataSet> data = testing::NewFactorKeys("1", "A01");

  EXPECT_EQ(broker_->QueryMaxSeq(*data, "HRSMF", "MF004,MF001", "20240115"), "202401150003");
  EXPECT_EQ(validator_->LastArgs("QueryMaxSeq"),
            (VarArgs{Variant("HRSMF"), Variant("MF004,MF001"), Variant::ArrayOf({Variant("1"), Variant("")}),
                     Variant("20240115"), Variant("PEVF07"), Variant("CSOqrl54"), Variant("")}));
  EXPECT_EQ(broker_->QueryMaxSeq(*data, "HRSMF", "MF004,MF001,", ""), "202401150003");
  EXPECT_EQ(validator_->LastArgs("QueryMaxSeq")[2], Variant::ArrayOf({Variant("1"), Variant("A01"), Variant("")}));

  // A field the dataset lacks, and a failing service: no number.
  EXPECT_EQ(broker_->QueryMaxSeq(*data, "HRSMF", "MF009,", ""), kUnknownSeq);
  validatorFails_ = true;
  EXPECT_EQ(broker_->QueryMaxSeq(*data, "HRSMF", "MF001,", ""), kUnknownSeq);
}

// The request is one array of 19 values. The defaults are multiSelect false at [3], an empty
// condition at [4], the form's handle 4242 at [7] and answerIfUnique true at [9], and BaseLimited
// is at [14]. Permission 33 gives [15] true and [16] false; permission 34 swaps them. The work
// center and the user close the array.
TEST_F(BrokersTest, F2GetDataSendsNineteenValues) {
  ASSERT_TRUE(broker_->ConnectServices());
  f2Window_->On("F2GetData", [](VarArgs&) { return Variant::ArrayOf({Variant::ArrayOf({Variant("A01")})}); });
  broker_->ServerSettings().SetText("BaseLimited=Y\r\n");
  form_.permissions = {33};
  const Variant keys = Variant::ArrayOf({Variant("A01"), Variant("1")});

  EXPECT_EQ(broker_->F2GetData(Variant("HRSMF"), Variant("61"), keys),
            Variant::ArrayOf({Variant::ArrayOf({Variant("A01")})}));
  const VarArgs& sent = f2Window_->LastArgs("F2GetData");
  ASSERT_EQ(sent.size(), 1u);
  const Variant expected = Variant::ArrayOf(
      {Variant("HRSMF"), Variant("61"), keys, Variant(false), Variant(""), Variant("CSOqrl54"), Variant("CSOqrl54"),
       Variant(int64_t{4242}), Variant(1), Variant(true), Variant(), Variant(""), Variant(""), Variant(""),
       Variant("Y"), Variant(true), Variant(false), broker_->WorkCenter(), Variant("ZHANGWEI")});
  EXPECT_EQ(sent[0], expected);

  TF2Options options;
  options.multiSelect = true;
  options.condition = "MF004='1'";
  options.window = 77;
  options.answerIfUnique = false;
  options.columns = "MF001,MF002";
  options.keyColumns = "MF001";
  options.targetField = "MF001";
  form_.permissions = {34};
  broker_->F2GetData(Variant("HRSMF"), Variant("61"), keys, options);
  const Variant& request = f2Window_->LastArgs("F2GetData")[0];
  ASSERT_EQ(request.Count(), 19);
  EXPECT_EQ(request[3], Variant(true));
  EXPECT_EQ(request[4], Variant("MF004='1'"));
  EXPECT_EQ(request[7], Variant(int64_t{77}));
  EXPECT_EQ(request[9], Variant(false));
  EXPECT_EQ(request[11], Variant("MF001,MF002"));
  EXPECT_EQ(request[12], Variant("MF001"));
  EXPECT_EQ(request[13], Variant("MF001"));
  EXPECT_EQ(request[15], Variant(false));
  EXPECT_EQ(request[16], Variant(true));
}

// While collecting another program's parameters, the broker stores a 14-value open request in the
// form and answers empty. While returning, it passes the form's lookup result straight back. In
// neither phase is the F2 window called.
TEST_F(BrokersTest, F2GetDataWhileAnsweringAnotherProgramsLookupSendsNothing) {
  ASSERT_TRUE(broker_->ConnectServices());
  f2Window_->On("F2GetData", [](VarArgs&) { return Variant("sent"); });
  broker_->ServerSettings().SetText("BaseLimited=N\r\n");
  const Variant keys = Variant::ArrayOf({Variant("A01")});
  TF2Options options;
  options.condition = "MF004='1'";
  options.columns = "MF001";

  form_.phase = TLookupPhase::kCollectParams;
  EXPECT_TRUE(broker_->F2GetData(Variant("HRSMF"), Variant("61"), keys, options).IsEmpty());
  EXPECT_EQ(form_.openParam, Variant::ArrayOf({Variant("HRSMF"), Variant("61"), keys, Variant(1), Variant("MF004='1'"),
                                               Variant("CSOqrl54"), Variant(0), Variant("MF001"), Variant(""),
                                               Variant(""), Variant("N"), Variant(""), Variant(""), Variant("9")}));

  form_.phase = TLookupPhase::kReturnValue;
  form_.lookupResult = Variant::ArrayOf({Variant::ArrayOf({Variant("B02")})});
  EXPECT_EQ(broker_->F2GetData(Variant("HRSMF"), Variant("61"), keys), form_.lookupResult);
  EXPECT_EQ(f2Window_->CallCount("F2GetData"), 0);
}

// GetPhrase sends user, company, window handle and the old phrase. It returns slot 3 on answer 0
// and an empty string on -1.
TEST_F(BrokersTest, LookupServiceWindows) {
  ASSERT_TRUE(broker_->ConnectServices());
  int phraseAnswer = 0;
  bool calculatorFails = false;
  f2Window_->On("GetPhrase2", [&](VarArgs& args) {
    args[3] = Variant("chosen phrase");
    return Variant(phraseAnswer);
  });
  f2Window_->On("ShowCharaters", [](VarArgs& args) {
    args[2] = Variant(5);
    return Variant::ArrayOf({Variant("*")});
  });
  f2Window_->On("GetCalcValue", [&](VarArgs& args) {
    if (calculatorFails) throw pellor::EDispatchError("GetCalcValue: unknown member");
    args[0] = Variant("1+2");
    return Variant(3);
  });

  EXPECT_EQ(broker_->GetPhrase("old"), "chosen phrase");
  EXPECT_EQ(f2Window_->LastArgs("GetPhrase2"),
            (VarArgs{Variant("ZHANGWEI"), Variant("CSOqrl54"), Variant(int64_t{4242}), Variant("old")}));
  phraseAnswer = -1;
  EXPECT_EQ(broker_->GetPhrase("old"), "");

  // The group is passed by reference and updated from slot 2. Empty user and company fall back to
  // the broker's own, and slot 4 carries the window as text: 0 means the form's 4242, while 99
  // passes as "99".
  Variant group(2);
  EXPECT_EQ(broker_->ShowCharacters(group, Variant(true), "", "", Variant(0)), Variant::ArrayOf({Variant("*")}));
  EXPECT_EQ(group, Variant(5));
  const VarArgs& characters = f2Window_->LastArgs("ShowCharaters");
  EXPECT_EQ(characters[0], Variant("ZHANGWEI"));
  EXPECT_EQ(characters[1], Variant("CSOqrl54"));
  EXPECT_EQ(characters[4], Variant("4242"));
  broker_->ShowCharacters(group, Variant(false), "LIFANG", "HZ0002", Variant(99));
  EXPECT_EQ(f2Window_->LastArgs("ShowCharaters")[0], Variant("LIFANG"));
  EXPECT_EQ(f2Window_->LastArgs("ShowCharaters")[4], Variant("99"));

  // The calculator rewrites the expression in place, and the result comes back as text.
  std::string expression = "1+";
  EXPECT_EQ(broker_->GetCalcValue(expression), "3");
  EXPECT_EQ(expression, "1+2");
  calculatorFails = true;
  form_.mode = 2;
  // A failing calculator answers empty and shows a dialog asking for a newer library. In mode 2 on
  // a 936 interface that dialog is converted to Big5 with 7 trailing blanks.
  EXPECT_EQ(broker_->GetCalcValue(expression), "");
  EXPECT_EQ(LastDialog().text, GBToBig5Text(Gb("请更新R2EradovA.dll")) + std::string(11 - 4, ' '));
}

// Answers -1 to -7 each show their own text naming the program; -8 shows only the trailing blank.
// The manager receives user, company, program and window; the parameter; the default options [0,
// 4, empty]; and 2, with slot 4 as the by-reference result.
TEST_F(BrokersTest, ExecWorkShowsTheFailureNamingTheProgram) {
  ASSERT_TRUE(broker_->ConnectServices());
  const char* texts[] = {
      "[%s]作业程序文档不存在!",           "[%s]作业程序文档装入失败!",   "[%s]作业程序启动时无法录入公用元件!",
      "[%s]作业程序启动时取作业权限错误!", "[%s]作业程序无运行作业权限!", "[%s]作业程序起始化错误!",
      "[%s]作业程序发生不可预知的错误!"};
  for (int answer = -1; answer >= -8; --answer) {
    SCOPED_TRACE(answer);
    execWorkAnswer_ = answer;
    Variant result;
    EXPECT_EQ(broker_->ExecWork("PEVI08", Variant("A01"), true, result), answer);
    EXPECT_EQ(result, Variant("started"));
    std::string text = answer >= -7 ? Gb(texts[-answer - 1]) : "";
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, Gb("评价因素建立作业"));
    EXPECT_EQ(LastDialog().text, text + " ");
    EXPECT_EQ(LastDialog().kind, DialogKind::kError);
  }
  const VarArgs& sent = manager_->LastArgs("ExecWork");
  EXPECT_EQ(sent[0],
            Variant::ArrayOf({Variant("ZHANGWEI"), Variant("CSOqrl54"), Variant("PEVI08"), Variant(int64_t{4242})}));
  EXPECT_EQ(sent[1], Variant("A01"));
  EXPECT_EQ(sent[2], Variant::ArrayOf({Variant(0), Variant(4), Variant()}));
  EXPECT_EQ(sent[3], Variant(2));

  // Success, or errors not to be shown: no dialog. Given options pass as they are.
  const size_t shown = platform_.Dialogs().size();
  execWorkAnswer_ = -5;
  Variant result;
  const Variant options = Variant::ArrayOf({Variant(1), Variant(4), Variant("MF004='1'")});
  EXPECT_EQ(broker_->ExecWork("PEVI08", Variant(), false, result, options), -5);
  EXPECT_EQ(manager_->LastArgs("ExecWork")[2], options);
  execWorkAnswer_ = 0;
  EXPECT_EQ(broker_->ExecWork("PEVI08", Variant(), true, result), 0);
  EXPECT_EQ(platform_.Dialogs().size(), shown);
}

// A quote in the id is doubled inside the SQL, so 'A''B' stays a single literal. The query goes
// out through SimpleSQL with its columns, the company and "N".
TEST_F(BrokersTest, LookupProgramNameQuotesTheIdAndFallsBackToIt) {
  ASSERT_TRUE(broker_->ConnectServices());
  EXPECT_EQ(broker_->LookupProgramName("A'B"), Gb("评价因素建立作业"));
  EXPECT_EQ(counter_->LastArgs("GETCOUNTER"),
            (VarArgs{Variant("SimpleSQL"),
                     Variant::ArrayOf({Variant("SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='A''B'"),
                                       Variant("MB002,MB011,MB012,MB013"), Variant("CSOqrl54"), Variant("N")}),
                     Variant::ArrayOf({Variant("CSOqrl54"), Variant("CSOqrl54")})}));
  form_.uiCodePage = "437";
  EXPECT_EQ(broker_->LookupProgramName("PEVF07"), "Evaluation Factors");

  // Com_Counter reads counter_ when it is called, so the second broker's connect picks up the
  // failing counter. The failure makes LookupProgramName fall back to the id.
  auto failing = std::make_shared<TFakeObject>("TamloWorkCenter.Counter");
  failing->On("GETCOUNTER", [](VarArgs&) -> Variant { throw pellor::EDispatchError("refused"); });
  counter_ = failing;
  TBrokers other(nullptr, &form_);
  other.SetWorkCenter(broker_->WorkCenter());
  ASSERT_TRUE(other.ConnectServices());
  EXPECT_EQ(other.LookupProgramName("NOPROG"), "NOPROG");
}

TEST_F(BrokersTest, SystemParametersByName) {
  ASSERT_TRUE(broker_->ConnectServices());
  // Each column holds one name at row 0 and its value at row 1.
  Variant table = Variant::Array2(1, 1);
  table.At(0, 0) = Variant("SYS001");
  table.At(1, 0) = Variant("2");
  table.At(0, 1) = Variant("QRN002");
  table.At(1, 1) = Variant(Gb("青岚精密"));
  bool empty = false;
  counter_->On("GetSysInfo", [&](VarArgs&) { return empty ? Variant() : table; });
  EXPECT_TRUE(broker_->LoadSysParams());
  EXPECT_EQ(counter_->LastArgs("GetSysInfo")[0], Variant("CSOqrl54"));
  // Names match regardless of case, and an empty name answers empty.
  EXPECT_EQ(broker_->GetSysParam("sys001"), "2");
  EXPECT_EQ(broker_->GetSysParam("QRN002"), Gb("青岚精密"));
  EXPECT_EQ(broker_->GetSysParam(""), "");
  // An empty name is not stored, while a new name is added, so the two loaded entries become 3.
  broker_->SetSysParam("", "x");
  broker_->SetSysParam("SYS002", "/");
  EXPECT_EQ(broker_->SysParams().Count(), 3);
  // An empty answer from GetSysInfo makes LoadSysParams return false.
  empty = true;
  EXPECT_FALSE(broker_->LoadSysParams());
}

}  // namespace
}  // namespace pevf
