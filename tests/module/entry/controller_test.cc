/*
 * Exercises the module's host-facing controller through `CreateDLLController`. Each controller
 * gets a fake work center and an event callback that writes into the same `FormProbe` log the test
 * form writes to, so form handler calls and host events appear in one ordered list. The fixture
 * registers `TTestForm` as `frmRadicalClass` and the probe as `TTestForm::CurrentProbe` before any
 * controller exists, so every form created during a test reports to this fixture. Tests then drive
 * `Initialize`, `Execute`, `SetCondition`, visibility, modal and close calls and compare the log,
 * form state and `ResultCode`/`ResultValue`. The headless platform records notice dialogs and runs
 * scripted modal actions.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "module/entry/dll_controller.h"
#include "module/entry/mt_controller.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/headless_platform.h"
#include "test_program_form.h"

namespace pevf {
namespace {

using pellor::Variant;
using test::FormProbe;
using test::TTestForm;

// A work-center manager whose DependencyVersion answers from a list (the last
// answer repeats) or raises.
class TFakeWorkCenter : public pellor::TDispatchObject {
 public:
  // `versions` is the queue of answers `DependencyVersion` gives; an empty queue makes every call
  // throw.
  explicit TFakeWorkCenter(std::deque<int> versions)
      : TDispatchObject("TamloWorkCenter.Manager"), versions_(std::move(versions)) {
    // Every call is counted, including those that throw. The front is popped only while more than
    // one answer remains, so the last one repeats: with {8000, 7999} the calls answer 8000, 7999,
    // 7999, and so on.
    AddMethod("DependencyVersion", 0, 0, [this](pellor::VarArgs&) -> Variant {
      ++calls;
      if (versions_.empty()) throw pellor::EDispatchError("work center is gone");
      const int version = versions_.front();
      if (versions_.size() > 1) versions_.pop_front();
      return version;
    });
  }
  // Tests read this after `Initialize`: one successful creation makes exactly 2 calls.
  int calls = 0;

 private:
  std::deque<int> versions_;
};

// Five start parameters. `InitializeCreatesConfiguresAndStartsTheForm` compares the form's
// received parameters against a fresh call to this function.
Variant StartParams() { return Variant::ArrayOf({"DS", "QRN01", "QRNDB", 77, Variant()}); }

// Matches the controller's `OnEvent` signature. `context` must be the fixture's probe, and
// `sender` is unused.
void RecordEvent(void* context, int32_t code, TDLLBaseController* sender) {
  static_cast<FormProbe*>(context)->log.push_back("event:" + std::to_string(code));
}

class ControllerTest : public ::testing::Test {
 protected:
  // Registration comes first so that any form a controller creates finds `CurrentProbe` set.
  ControllerTest() {
    TTestForm::CurrentProbe = &probe_;
    frmRadicalClass = &TTestForm::Create;
  }
  // The controller is reset before the registrations are cleared, so a still-open form can close
  // and log into a probe that still exists.
  ~ControllerTest() override {
    controller_.reset();
    frmRadicalClass = nullptr;
    TTestForm::CurrentProbe = nullptr;
  }

  // A controller as the host sets it up, with a work center of `versions`.
  std::unique_ptr<TDLLBaseController> NewController(std::deque<int> versions = {8000}) {
    // Each call replaces `workCenter_`, so `workCenter_->calls` reflects only the most recently
    // made controller.
    std::unique_ptr<TDLLBaseController> controller(CreateDLLController());
    workCenter_ = std::make_shared<TFakeWorkCenter>(versions);
    controller->WorkCenter = Variant(pellor::DispatchPtr(workCenter_));
    controller->OnEvent = &RecordEvent;
    controller->OnEventContext = &probe_;
    return controller;
  }

  // A controller whose form is started.
  void StartProgram() {
    // Clearing the log here leaves only the events caused by the test body; the start event 256 is
    // dropped.
    controller_ = NewController();
    ASSERT_EQ(controller_->Initialize(StartParams()), 0);
    probe_.log.clear();
  }

  TTestForm& Form() { return *probe_.form; }
  std::vector<std::string> Log() const { return probe_.log; }

  FormProbe probe_;
  // `platform_` is declared before `scopedPlatform_`, so it is built before `scopedPlatform_`
  // installs it and is destroyed after `scopedPlatform_` removes it.
  pellor::THeadlessPlatform platform_;
  pellor::ScopedPlatform scopedPlatform_{platform_};
  std::shared_ptr<TFakeWorkCenter> workCenter_;
  std::unique_ptr<TDLLBaseController> controller_;
};

using Events = std::vector<std::string>;

// Two controllers share no form: initialising `first` leaves `second` without one, and a fresh
// controller starts with `ResultCode` 0 and an empty `ResultValue`.
TEST_F(ControllerTest, GetControllerMakesIndependentControllers) {
  auto first = NewController();
  auto second = NewController();
  ASSERT_NE(first.get(), second.get());
  EXPECT_NE(dynamic_cast<TDLLMTCtrller*>(first.get()), nullptr);
  EXPECT_EQ(first->ResultCode, 0);
  EXPECT_TRUE(first->ResultValue.IsEmpty());

  ASSERT_EQ(first->Initialize(StartParams()), 0);
  EXPECT_FALSE(first->IsFormFreed());
  EXPECT_TRUE(second->IsFormFreed());
  first->CloseProgram(true);
  EXPECT_TRUE(first->IsFormFreed());
}

// Both unset registrations raise the same internal-error format. `DLLControllerClass` is restored
// before the second half, which needs a working `CreateDLLController`.
TEST_F(ControllerTest, UnsetRegistrationsRaiseTheInternalError) {
  const TDLLControllerClass saved = DLLControllerClass;
  DLLControllerClass = nullptr;
  try {
    delete CreateDLLController();
    ADD_FAILURE() << "no error";
  } catch (const pellor::Exception& error) {
    EXPECT_STREQ(error.what(), "QRN DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
  }
  DLLControllerClass = saved;

  frmRadicalClass = nullptr;
  auto controller = NewController();
  try {
    controller->Initialize(StartParams());
    ADD_FAILURE() << "no error";
  } catch (const pellor::Exception& error) {
    EXPECT_STREQ(error.what(), "QRN DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
  }
  // The failed `Initialize` leaves no form behind.
  EXPECT_TRUE(controller->IsFormFreed());
}

// A successful start raises only event 256, asks the work center twice, and shows no dialog.
TEST_F(ControllerTest, InitializeCreatesConfiguresAndStartsTheForm) {
  auto controller = NewController();
  ASSERT_EQ(controller->Initialize(StartParams()), 0);
  ASSERT_NE(probe_.form, nullptr);
  EXPECT_EQ(Log(), Events{"event:256"});
  EXPECT_EQ(workCenter_->calls, 2);
  // Linked into the test program, the module's file is the program itself.
  EXPECT_EQ(Form().ModuleFileName(), pellor::HostProgramFileName());
  EXPECT_EQ(Form().WorkCenter(), controller->WorkCenter);
  EXPECT_EQ(probe_.lastStartParams, StartParams());
  EXPECT_TRUE(platform_.Dialogs().empty());

  // With the form's `Start` reporting failure, `Initialize` returns -1 even though the parameter
  // array holds only one element.
  probe_.startResult = false;
  EXPECT_EQ(controller->Initialize(Variant::ArrayOf({"DS"})), -1);
}

// A second `Initialize` reuses the existing form: it is created once and started twice, and the
// version check is not repeated.
TEST_F(ControllerTest, InitializeTwiceStartsTwiceButHooksOnce) {
  auto controller = NewController();
  ASSERT_EQ(controller->Initialize(StartParams()), 0);
  ASSERT_EQ(controller->Initialize(StartParams()), 0);
  EXPECT_EQ(probe_.formsCreated, 1);
  EXPECT_EQ(probe_.starts, 2);
  EXPECT_EQ(workCenter_->calls, 2);  // the version check belongs to creation
  probe_.log.clear();
  controller->SetVisible(1);
  controller->SetVisible(0);
  // Showing logs the form handler and then event 272; hiding logs its handler and then event 288.
  EXPECT_EQ(Log(), (Events{"form:show", "event:272", "form:hide", "event:288"}));
}

// Each case lists the work-center answers, the plain notice dialogs in order, and the exception
// text. For example, with {8001} the program-too-old notice comes first, then the generic notice,
// and the error text is the generic notice followed by the specific one.
TEST_F(ControllerTest, OnlyDependencyVersion8000Passes) {
  struct Case {
    std::deque<int> versions;
    std::vector<std::string> notices;
    std::string error;
  } cases[] = {
      {{8001},
       {"This program's version is too old, please update.",
        "TamloWorkCenter version too old,please update!"},
       "TamloWorkCenter version too old,please update!"
       "This program's version is too old, please update."},
      {{7999},
       {"TamloWorkCenter version too old,please update.",
        "TamloWorkCenter version too old,please update!"},
       "TamloWorkCenter version too old,please update!"
       "TamloWorkCenter version too old,please update."},
      // Each comparison asks afresh.
      {{8000, 7999},
       {"TamloWorkCenter version too old,please update.",
        "TamloWorkCenter version too old,please update!"},
       "TamloWorkCenter version too old,please update!"
       "TamloWorkCenter version too old,please update."},
      {{},
       {"TamloWorkCenter version too old,please update!"},
       "TamloWorkCenter version too old,please update!work center is gone"},
  };
  // Dialogs and the log are reset for each case, and every case gets a new controller and a new
  // fake.
  for (const Case& c : cases) {
    platform_.Reset();
    probe_.log.clear();
    auto controller = NewController(c.versions);
    try {
      controller->Initialize(StartParams());
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const pellor::Exception& error) {
      EXPECT_EQ(error.what(), c.error);
    }
    EXPECT_EQ(platform_.DialogTexts(), c.notices);
    for (const auto& dialog : platform_.Dialogs()) EXPECT_EQ(dialog.kind, pellor::DialogKind::kPlain);
    // The form stays with the controller and goes with it, still raising the
    // close and destroy events (and never 256).
    EXPECT_FALSE(controller->IsFormFreed());
    // The check fails before `Start`, so the form exists but was never started.
    EXPECT_EQ(probe_.starts, 0);
    controller.reset();
    EXPECT_EQ(probe_.form, nullptr);
    // Resetting the controller closes the failed form normally: close event 320, then destroy
    // event 304.
    EXPECT_EQ(Log(), (Events{"form:close", "event:320", "form:destroy", "event:304"}));
  }
}

// A string in place of a dispatch object makes the check fail. The platform's dispatch message is
// appended to the generic notice text, and only that generic notice is shown.
TEST_F(ControllerTest, AWorkCenterThatIsNoObjectFailsTheVersionCheck) {
  auto controller = NewController();
  controller->WorkCenter = Variant("TamloWorkCenter.Manager");
  try {
    controller->Initialize(StartParams());
    ADD_FAILURE() << "no error";
  } catch (const pellor::Exception& error) {
    EXPECT_STREQ(error.what(),
                 "TamloWorkCenter version too old,please update!"
                 "Variant does not reference an automation object");
  }
  EXPECT_EQ(platform_.DialogTexts(),
            std::vector<std::string>{"TamloWorkCenter version too old,please update!"});
}

// Each rights bit keeps one command bit, and 0x100 always stays: 0x01 keeps 0x01, 0x02 keeps 0x08,
// 0x04 keeps 0x04, 0x08 keeps 0x02, 0x10 keeps 0x10, and 0xE0 keeps 0xE0. Bits above 0xFF have no
// effect, so 0xFFFFFFFF gives 0x1FF, the same as 0xFF.
TEST_F(ControllerTest, RightsClearCommandsButNever0x100) {
  struct Case {
    uint32_t rights;
    uint16_t mask;
  } cases[] = {
      {0x00, 0x100}, {0xFF, 0x1FF}, {0xFFFFFFFF, 0x1FF},
      {0x01, 0x101},  // add
      {0x02, 0x108},  // delete
      {0x04, 0x104},  // query
      {0x08, 0x102},  // edit
      {0x10, 0x110},  // print
      {0xE0, 0x1E0},  // the three kept rights
  };
  StartProgram();
  for (const Case& c : cases) {
    // The mask is reset to all commands before each case so results do not accumulate.
    Form().SetHostCommandMask(kCommandsAll);
    EXPECT_EQ(controller_->Execute(0, c.rights, Variant()), 0);
    EXPECT_EQ(Form().HostCommandMask(), c.mask) << "rights " << c.rights;
  }
  // One command-state refresh per `Execute` call, nine cases in all.
  EXPECT_EQ(probe_.refreshes, 9);
  // Rights only take away.
  Form().SetHostCommandMask(0x100);
  controller_->Execute(0, 0xFF, Variant());
  EXPECT_EQ(Form().HostCommandMask(), 0x100);
}

TEST_F(ControllerTest, ActionsSetTheStartModeAndSomeKeepTheirValue) {
  // `modes[action]` is the start mode each action sets; actions 6, 9, 11, 14 and 15 set mode 0.
  const int modes[] = {0, 1, 2, 3, 4, 5, 0, 7, 8, 0, 9, 0, 10, 11, 0, 0};
  StartProgram();
  for (int action = 0; action < 16; ++action) {
    Form().SetStartData(Variant());
    Form().SetStartMode(99);
    ASSERT_EQ(controller_->Execute(action, 0xFF, Variant("value")), 0);
    EXPECT_EQ(Form().StartMode(), modes[action]) << "action " << action;
    // Only actions 7, 8 and 10 pass their value on as start data; every other action leaves it
    // empty.
    const bool keeps = action == 7 || action == 8 || action == 10;
    EXPECT_EQ(Form().StartData(), keeps ? Variant("value") : Variant()) << "action " << action;
  }
  // A negative action also sets mode 0.
  controller_->Execute(-1, 0xFF, Variant());
  EXPECT_EQ(Form().StartMode(), 0);
}

// Element 1 is the condition. It may be text, a pair of text and companion value, or a number,
// which becomes its text: 12 becomes "12".
TEST_F(ControllerTest, SetConditionTakesTextOrTextWithCompanion) {
  StartProgram();
  EXPECT_EQ(controller_->SetCondition(Variant::ArrayOf({Variant(), "MF001='A'"})), 0);
  EXPECT_EQ(Form().StartText(), "MF001='A'");

  EXPECT_EQ(controller_->SetCondition(
                Variant::ArrayOf({Variant(), Variant::ArrayOf({"MF004='1'", 5})})), 0);
  EXPECT_EQ(Form().StartText(), "MF004='1'");
  EXPECT_EQ(Form().StartTextExtra(), Variant(5));

  EXPECT_EQ(controller_->SetCondition(Variant::ArrayOf({"x", 12})), 0);
  EXPECT_EQ(Form().StartText(), "12");

  // Element 1 unassigned: an empty condition.
  EXPECT_EQ(controller_->SetCondition(Variant::Array(1)), 0);
  EXPECT_EQ(Form().StartText(), "");

  // Element 1 null: accepted, nothing changes.
  Form().SetStartText("kept");
  EXPECT_EQ(controller_->SetCondition(Variant::ArrayOf({Variant(), Variant::Null()})), 0);
  EXPECT_EQ(Form().StartText(), "kept");
}

TEST_F(ControllerTest, SetConditionRefusesMalformedParametersAndChangesNothing) {
  StartProgram();
  Form().SetStartText("kept");
  Form().SetStartTextExtra(3);
  // Every entry here makes `SetCondition` return -1 and leaves both the text and the companion
  // value as they were.
  const Variant malformed[] = {
      Variant(),
      Variant::Null(),
      Variant("MF001='A'"),
      Variant::Array(-1),                                        // no elements
      Variant::ArrayOf({"only element 0"}),                      // no element 1
      Variant::ArrayOf({Variant(), Variant::ArrayOf({"text"})}),  // pair without its second
      Variant::ArrayOf({Variant(), Variant::Array(-1)}),
      Variant::Array2(1, 1),
  };
  for (const Variant& params : malformed) {
    EXPECT_EQ(controller_->SetCondition(params), -1);
    EXPECT_EQ(Form().StartText(), "kept");
    EXPECT_EQ(Form().StartTextExtra(), Variant(3));
  }
}

// Before `Initialize` there is no form: every query returns its empty value or -1, `out` is never
// written, and no handler or event reaches the log.
TEST_F(ControllerTest, WithoutAFormEveryOperationFailsQuietly) {
  auto controller = NewController();
  Variant out("untouched");
  EXPECT_EQ(controller->GetHostText(), u"");
  EXPECT_FALSE(controller->GetVisible());
  controller->SetVisible(1);
  EXPECT_EQ(controller->GetHandle(), 0);
  EXPECT_EQ(controller->SetCondition(Variant::ArrayOf({"", "x"})), -1);
  EXPECT_EQ(controller->Execute(1, 0xFF, Variant()), -1);
  controller->ShowModal(out);
  EXPECT_EQ(out, Variant("untouched"));
  controller->CloseProgram(false);
  EXPECT_EQ(controller->GetProgramInfo(out), -1);
  EXPECT_EQ(out, Variant("untouched"));
  EXPECT_TRUE(controller->IsFormFreed());
  controller->ReservedHook();
  EXPECT_TRUE(Log().empty());
}

// Program info is a four-element array. The window handle is non-zero and the same on repeated
// calls.
TEST_F(ControllerTest, FormQueriesPassThrough) {
  StartProgram();
  Variant info;
  EXPECT_EQ(controller_->GetProgramInfo(info), 0);
  EXPECT_EQ(info, Variant::ArrayOf({"DS", "QRN01", "PEVF07", "Evaluation factors"}));
  EXPECT_EQ(controller_->GetHostText(), u"");
  Form().SetHostText("ok");
  EXPECT_EQ(controller_->GetHostText(), u"ok");
  const pellor::WindowHandle handle = controller_->GetHandle();
  EXPECT_NE(handle, 0);
  EXPECT_EQ(controller_->GetHandle(), handle);
}

// Hiding does not restore a minimised form. Showing with any non-zero value restores it and brings
// it to the front exactly once.
TEST_F(ControllerTest, ShowingRestoresAMinimisedFormAndBringsItToFront) {
  StartProgram();
  Form().Minimize();
  controller_->SetVisible(0);
  EXPECT_TRUE(Form().Minimized());
  EXPECT_EQ(Form().BroughtToFront(), 0);
  controller_->SetVisible(2);  // any non-zero value shows
  EXPECT_TRUE(controller_->GetVisible());
  EXPECT_FALSE(Form().Minimized());
  EXPECT_EQ(Form().BroughtToFront(), 1);
}

// Action 2 sets start mode 2, which becomes `ResultCode`. Closing inside the modal loop only ends
// the loop; `ShowModal` then hides, closes and frees the form, and copies the return value into
// both `result` and `ResultValue`.
TEST_F(ControllerTest, ShowModalReturnsAfterTheFormWasFreed) {
  StartProgram();
  controller_->Execute(2, 0xFF, Variant());
  platform_.QueueModalAction([](pellor::IModalWindow& window) {
    static_cast<TTestForm&>(window).SetReturnValue("chosen");
    static_cast<TTestForm&>(window).Close();  // modal: ends the loop only
  });
  Variant result;
  controller_->ShowModal(result);
  EXPECT_TRUE(controller_->IsFormFreed());
  EXPECT_EQ(probe_.form, nullptr);
  EXPECT_EQ(result, Variant("chosen"));
  EXPECT_EQ(controller_->ResultValue, Variant("chosen"));
  EXPECT_EQ(controller_->ResultCode, 2);
  EXPECT_EQ(Log(), (Events{"form:show", "event:272", "form:hide", "event:288", "form:close",
                        "event:320", "form:destroy", "event:304"}));
}

// A user closing a modeless form frees it. Start mode 7 gives `ResultCode` 1, and the form's
// return value is captured before it is destroyed.
TEST_F(ControllerTest, ClosingAModelessFormFreesItAndCapturesItsResult) {
  StartProgram();
  controller_->Execute(7, 0xFF, Variant("preset"));
  controller_->SetVisible(1);
  Form().SetReturnValue(42);
  Form().Close();  // the user closes the window
  EXPECT_TRUE(controller_->IsFormFreed());
  EXPECT_EQ(controller_->ResultCode, 1);  // started in mode 7
  EXPECT_EQ(controller_->ResultValue, Variant(42));
  EXPECT_EQ(Log(), (Events{"form:show", "event:272", "form:close", "event:320", "form:destroy",
                        "event:304"}));
  // The controller outlives its form; nothing more reaches the host.
  controller_.reset();
  // Once the form is gone, destroying the controller adds no events: the log stays at six entries.
  EXPECT_EQ(Log().size(), 6u);
}

// A visible form still open when the controller is destroyed gets the full close-then-destroy
// sequence.
TEST_F(ControllerTest, DestroyingTheControllerClosesAnOpenForm) {
  StartProgram();
  controller_->SetVisible(1);
  probe_.log.clear();
  controller_.reset();
  EXPECT_EQ(probe_.form, nullptr);
  EXPECT_EQ(Log(), (Events{"form:close", "event:320", "form:destroy", "event:304"}));
}

// A silent close skips the close handler and event 320. A second close with no form left does
// nothing.
TEST_F(ControllerTest, SilentCloseRaisesOnlyTheDestroyEvent) {
  StartProgram();
  controller_->CloseProgram(true);
  EXPECT_TRUE(controller_->IsFormFreed());
  EXPECT_EQ(Log(), (Events{"form:destroy", "event:304"}));
  controller_->CloseProgram(false);
  EXPECT_EQ(Log().size(), 2u);
}

// Freeing the form directly skips the close handler, so `ResultCode` stays 0, yet the return value
// is still captured.
TEST_F(ControllerTest, AFormFreedWithoutClosingLeavesResultCodeZero) {
  StartProgram();
  Form().SetReturnValue("v");
  Form().Free();
  EXPECT_TRUE(controller_->IsFormFreed());
  EXPECT_EQ(controller_->ResultCode, 0);
  EXPECT_EQ(controller_->ResultValue, Variant("v"));
}

// A host that reacts to the events the way hosts do: it may close the program
// from inside an event, or destroy the controller on 304.
struct ReactingHost {
  // Points at the fixture's `controller_` so the handler can reset it from inside an event.
  std::unique_ptr<TDLLBaseController>* controller;
  FormProbe* probe;
  // The event code on which the handler calls `CloseProgram`, passing `closeSilently`.
  int32_t closeOn = 0;
  bool closeSilently = false;
  bool destroyOn304 = false;
};

// Logs first, then reacts. Resetting the controller inside event 304 means the controller must not
// touch itself after raising that event.
void ReactingHostEvent(void* context, int32_t code, TDLLBaseController* sender) {
  auto* host = static_cast<ReactingHost*>(context);
  host->probe->log.push_back("event:" + std::to_string(code));
  if (code == host->closeOn) sender->CloseProgram(host->closeSilently);
  if (code == kEventDestroy && host->destroyOn304) host->controller->reset();
}

// The host destroys the controller inside the destroy event raised by a user close. The full event
// sequence still completes and the form is gone.
TEST_F(ControllerTest, TheHostMayDestroyTheControllerOnTheDestroyEvent) {
  StartProgram();
  ReactingHost host{&controller_, &probe_};
  host.destroyOn304 = true;
  controller_->OnEvent = &ReactingHostEvent;
  controller_->OnEventContext = &host;
  controller_->SetVisible(1);
  Form().Close();
  EXPECT_EQ(controller_, nullptr);
  EXPECT_EQ(probe_.form, nullptr);
  EXPECT_EQ(Log(), (Events{"form:show", "event:272", "form:close", "event:320", "form:destroy",
                        "event:304"}));
}

// A silent close requested during show event 272 ends the modal loop first. The form is then
// hidden and destroyed without a close event, and `result` is overwritten with an empty value.
TEST_F(ControllerTest, AHostClosingTheProgramDuringTheModalLoopEndsTheLoopFirst) {
  StartProgram();
  ReactingHost host{&controller_, &probe_};
  host.closeOn = kEventShow;
  host.closeSilently = true;
  controller_->OnEvent = &ReactingHostEvent;
  controller_->OnEventContext = &host;
  Variant result("before");
  controller_->ShowModal(result);
  EXPECT_TRUE(controller_->IsFormFreed());
  EXPECT_EQ(result, Variant());
  EXPECT_EQ(Log(), (Events{"form:show", "event:272", "form:hide", "event:288", "form:destroy",
                        "event:304"}));
}

}  // namespace
}  // namespace pevf
