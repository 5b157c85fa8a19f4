/*
 * Checks that the typed wrappers around a dispatch object call the right member, pass their
 * arguments in the right order, and hand back the member's result and out arguments. One recording
 * object serves every wrapper. Each of its members stores the arguments it received and returns a
 * fixed answer, and some then overwrite one slot to act as an out argument. The tests compare that
 * stored list with the expected call, then check what the wrapper returned to its own caller.
 */
#include "module/session/outside_calls.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"

namespace pevf {
namespace {

using pellor::VarArgs;
using pellor::Variant;

// One object with every member the typed calls use; each records its
// arguments and writes its out argument.
class TRecordingService : public pellor::TDispatchObject {
 public:
  TRecordingService() : TDispatchObject("PellorTest.Service") {
    AddMethod("DependencyVersion", 0, 0, [this](VarArgs& args) { return Record(args, 8000); });
    AddMethod("Com_Counter", 0, 0, [this](VarArgs& args) { return Record(args, "counter"); });
    AddMethod("GetMessage", 2, 2, [this](VarArgs& args) {
      // Only the code "000099" gets the wide answer, so the conversion of wide text is checked
      // apart from the plain case.
      return Record(args, args[1].AsString() == "000099" ? Variant(u"资料%s") : Variant("Text %s"));
    });
    AddMethod("ExecWork", 5, 5, [this](VarArgs& args) {
      Variant result = Record(args, -3);
      // The write comes after Record copied the arguments, so the wrapper must copy this slot back
      // into its result parameter for the check on result to pass.
      args[4] = "work result";
      return result;
    });
    AddMethod("CheckValue", 5, 5, [this](VarArgs& args) {
      Variant result = Record(args, true);
      args[4] = Variant::ArrayOf({"name"});
      return result;
    });
    AddMethod("QueryMaxSeq", 7, 7, [this](VarArgs& args) {
      Variant result = Record(args, true);
      args[6] = "0005";
      return result;
    });
    AddMethod("GETCOUNTER", 3, 3, [this](VarArgs& args) { return Record(args, "rows"); });
    AddMethod("GetSysInfo", 1, 1, [this](VarArgs& args) { return Record(args, "table"); });
  }

  VarArgs lastArgs;  // as the call arrived, before out arguments were written

 private:
  // Copies the whole argument list and passes the answer through, so each lambda can record first
  // and write its out slot afterwards.
  Variant Record(const VarArgs& args, Variant result) {
    lastArgs = args;
    return result;
  }
};

class OutsideCallsTest : public ::testing::Test {
 protected:
  std::shared_ptr<TRecordingService> service_ = std::make_shared<TRecordingService>();
  // The fixture keeps service_ as well, so tests can read lastArgs from the same object the
  // wrappers reach through object_.
  Variant object_{pellor::DispatchPtr(service_)};
};

TEST_F(OutsideCallsTest, WorkCenterCallsSendTheirArgumentsInOrder) {
  EXPECT_EQ(DependencyVersion(object_), 8000);
  EXPECT_EQ(GetServiceObject(object_, workcenter::kComCounter), Variant("counter"));
  EXPECT_EQ(GetMessageText(object_, "E", "000032"), "Text %s");
  EXPECT_EQ(service_->lastArgs, (VarArgs{"E", "000032"}));
  // A wide answer comes as the GB text the message box expects, whatever
  // the machine's code page.
  EXPECT_EQ(GetMessageText(object_, "E", "000099"), pellor::Cp936("资料%s"));

  Variant result;
  const Variant caller = Variant::ArrayOf({"DS", "QRN01", "PEVF07", 5});
  EXPECT_EQ(ExecWork(object_, caller, "param", Variant(), result), -3);
  // The wrapper inserts 2 as the fourth argument, between the caller's third value and the empty
  // out slot, so five arguments reach the object for four inputs.
  EXPECT_EQ(service_->lastArgs, (VarArgs{caller, "param", Variant(), 2, Variant()}));
  EXPECT_EQ(result, Variant("work result"));
}

TEST_F(OutsideCallsTest, ServiceCallsReturnTheirOutArguments) {
  Variant values;
  const Variant keys = Variant::ArrayOf({"A01"});
  EXPECT_TRUE(ValidatorLookup(object_, validator::kCheckValue, "ADMMB", "06", "QRNDB", keys, values));
  EXPECT_EQ(service_->lastArgs, (VarArgs{"ADMMB", "06", "QRNDB", keys, Variant()}));
  EXPECT_EQ(values, Variant::ArrayOf({"name"}));

  std::string next;
  EXPECT_TRUE(QueryMaxSeq(object_, "HRSMF", "MF001,", keys, "20240101", "PEVF07", "QRNDB", next));
  EXPECT_EQ(service_->lastArgs,
            (VarArgs{"HRSMF", "MF001,", keys, "20240101", "PEVF07", "QRNDB", ""}));
  EXPECT_EQ(next, "0005");

  const Variant sql = Variant::ArrayOf({"SELECT 1", "F1", "QRNDB", "N"});
  EXPECT_EQ(GetCounter(object_, counter::kSimpleSQL, sql, "QRN01", "QRNDB"), Variant("rows"));
  // counter::kSimpleSQL travels as the text "SimpleSQL" in first place, and the two trailing names
  // are packed into one array as the third argument.
  EXPECT_EQ(service_->lastArgs,
            (VarArgs{"SimpleSQL", sql, Variant::ArrayOf({"QRN01", "QRNDB"})}));
  EXPECT_EQ(GetSysInfo(object_, "QRN01"), Variant("table"));
}

TEST_F(OutsideCallsTest, FailuresPassToTheCaller) {
  // An empty Variant holds no object, and the wrapper lets the dispatch error through instead of
  // returning a default.
  EXPECT_THROW(DependencyVersion(Variant()), pellor::EDispatchError);
  Variant values;
  EXPECT_THROW(ValidatorLookup(object_, validator::kQueryData, "T", "1", "DB", Variant(), values),
               pellor::EDispatchError);  // the object has no QueryData
}

}  // namespace
}  // namespace pevf
