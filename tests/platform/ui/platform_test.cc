/*
 * Tests the dialog and modal-loop layer. It checks how button names map to modal results. It
 * checks THeadlessPlatform, which records each MessageDialogRequest and answers it from a queue of
 * scripted answers, or from the default button once the queue is empty. Its modal loop runs queued
 * actions until the window holds a result, and raises when nothing is left to end it. The last
 * test checks that CurrentPlatform is a headless instance by default, that ScopedPlatform swaps
 * another in for a scope, and that SetPlatform returns the platform it replaced.
 */
#include "platform/ui/platform.h"

#include <gtest/gtest.h>

#include "platform/rtl/errors.h"
#include "platform/ui/headless_platform.h"

namespace pellor {
namespace {

// Builds a three-button warning; only the default button varies between tests, and every other
// field is filled so RecordsTheWholeRequest can check that each one is kept.
MessageDialogRequest YesNoCancel(std::string defaultButton) {
  MessageDialogRequest request;
  request.kind = DialogKind::kWarning;
  request.text = "Save the changes?";
  request.buttons = {{"Yes", "Y"}, {"No", "N"}, {"Cancel", "C"}};
  request.defaultButton = std::move(defaultButton);
  request.caption = "Factors[QRN]";
  request.fontName = "SimSun";
  request.fontCharset = kCharsetBig5;
  return request;
}

// Minimal IModalWindow: steps lets a queued action prove that it ran, and result_ starts at
// kModalNone, the state in which the loop keeps running.
class TWindow : public IModalWindow {
 public:
  int ModalResult() const override { return result_; }
  void SetModalResult(int result) override { result_ = result; }
  std::string ModalWindowName() const override { return "frmTest"; }
  int steps = 0;

 private:
  int result_ = kModalNone;
};

TEST(PlatformTest, ButtonNamesMapToModalResults) {
  // One expected modal result for each entry of kDialogButtonNames, in the same order; the array
  // bound ties its length to kDialogButtonCount.
  const int expected[kDialogButtonCount] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
  for (int i = 0; i < kDialogButtonCount; ++i) {
    EXPECT_EQ(ModalResultOfButton(kDialogButtonNames[i]), expected[i]) << kDialogButtonNames[i];
  }
  // Names match regardless of case, so "notoall" still resolves; an unknown name gives -1.
  EXPECT_EQ(ModalResultOfButton("notoall"), kModalNoToAll);
  EXPECT_EQ(ModalResultOfButton("Maybe"), -1);
}

TEST(HeadlessPlatformTest, RecordsTheWholeRequest) {
  THeadlessPlatform platform;
  platform.MessageDialog(YesNoCancel("No"));
  ASSERT_EQ(platform.Dialogs().size(), 1u);
  const MessageDialogRequest& shown = platform.Dialogs()[0];
  EXPECT_EQ(shown.kind, DialogKind::kWarning);
  EXPECT_EQ(shown.text, "Save the changes?");
  ASSERT_EQ(shown.buttons.size(), 3u);
  EXPECT_EQ(shown.buttons[2].name, "Cancel");
  EXPECT_EQ(shown.buttons[2].caption, "C");
  EXPECT_EQ(shown.defaultButton, "No");
  EXPECT_EQ(shown.caption, "Factors[QRN]");
  EXPECT_EQ(shown.fontName, "SimSun");
  EXPECT_EQ(shown.fontCharset, 136);
}

TEST(HeadlessPlatformTest, WithoutScriptedAnswersTheDefaultButtonAnswers) {
  THeadlessPlatform platform;
  EXPECT_EQ(platform.MessageDialog(YesNoCancel("Cancel")), kModalCancel);
  // Default button names also match regardless of case.
  EXPECT_EQ(platform.MessageDialog(YesNoCancel("no")), kModalNo);
  // No default, or a default the dialog lacks: the first button.
  EXPECT_EQ(platform.MessageDialog(YesNoCancel("")), kModalYes);
  EXPECT_EQ(platform.MessageDialog(YesNoCancel("OK")), kModalYes);
}

TEST(HeadlessPlatformTest, ScriptedAnswersAreTakenInOrder) {
  THeadlessPlatform platform;
  // Answers can be queued by button name or by modal result; each dialog consumes the oldest one,
  // and once the queue is empty the default button answers again.
  platform.QueueAnswer("cancel");
  platform.QueueAnswer(kModalNo);
  EXPECT_EQ(platform.MessageDialog(YesNoCancel("Yes")), kModalCancel);
  EXPECT_EQ(platform.MessageDialog(YesNoCancel("Yes")), kModalNo);
  EXPECT_EQ(platform.PendingAnswers(), 0u);
  EXPECT_EQ(platform.MessageDialog(YesNoCancel("Yes")), kModalYes);
}

TEST(HeadlessPlatformTest, AnAnswerThatFitsNoButtonIsAScriptError) {
  THeadlessPlatform platform;
  // "OK" is not among Yes, No and Cancel, so the dialog raises; the message names the answer, the
  // dialog text and every button.
  platform.QueueAnswer("OK");
  try {
    platform.MessageDialog(YesNoCancel("Yes"));
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(),
                 "Scripted answer \"OK\" fits no button of the dialog \"Save the changes?\" "
                 "(buttons: Yes, No, Cancel)");
  }
  // kModalYesToAll also fits none of the three buttons, and is refused the same way as a name.
  platform.QueueAnswer(kModalYesToAll);
  EXPECT_THROW(platform.MessageDialog(YesNoCancel("Yes")), Exception);
  EXPECT_EQ(platform.Dialogs().size(), 2u);  // shown, even though unanswerable
}

TEST(HeadlessPlatformTest, NoticeIsAPlainDialogWithOk) {
  THeadlessPlatform platform;
  // Notice becomes a plain request with a single OK button and is recorded like any other dialog,
  // so DialogTexts lists it.
  platform.Notice("Done.");
  ASSERT_EQ(platform.Dialogs().size(), 1u);
  const MessageDialogRequest& shown = platform.Dialogs()[0];
  EXPECT_EQ(shown.kind, DialogKind::kPlain);
  EXPECT_EQ(shown.text, "Done.");
  ASSERT_EQ(shown.buttons.size(), 1u);
  EXPECT_EQ(shown.buttons[0].name, "OK");
  EXPECT_EQ(platform.DialogTexts(), std::vector<std::string>{"Done."});
}

TEST(HeadlessPlatformTest, ModalLoopRunsActionsUntilTheWindowHasAResult) {
  THeadlessPlatform platform;
  TWindow window;
  // Actions run in queue order, one per turn of the loop; once the second sets kModalOk the loop
  // stops, so the third never runs its FAIL and stays queued.
  platform.QueueModalAction([](IModalWindow& w) { static_cast<TWindow&>(w).steps++; });
  platform.QueueModalAction([](IModalWindow& w) { w.SetModalResult(kModalOk); });
  platform.QueueModalAction([](IModalWindow& w) { FAIL() << "ran past the end of the loop"; });
  platform.RunModalLoop(window);
  EXPECT_EQ(window.steps, 1);
  EXPECT_EQ(window.ModalResult(), kModalOk);
  EXPECT_EQ(platform.PendingModalActions(), 1u);
}

TEST(HeadlessPlatformTest, AModalLoopWithNothingToEndItRaisesInsteadOfHanging) {
  THeadlessPlatform platform;
  TWindow window;
  try {
    // With no result and no queued action the loop raises, naming the window through
    // ModalWindowName.
    platform.RunModalLoop(window);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(),
                 "Headless modal loop of frmTest: no scripted action left, and nothing else can "
                 "end the loop");
  }
}

TEST(CurrentPlatformTest, DefaultsToHeadlessAndCanBeReplacedForAScope) {
  // The built-in platform is kept to compare against after each replacement.
  Platform& builtIn = CurrentPlatform();
  EXPECT_NE(dynamic_cast<THeadlessPlatform*>(&builtIn), nullptr);
  THeadlessPlatform mine;
  {
    // The scope makes mine current and restores the previous platform when it ends; both beeps are
    // counted on mine.
    ScopedPlatform scoped(mine);
    EXPECT_EQ(&CurrentPlatform(), &mine);
    CurrentPlatform().Beep();
    CurrentPlatform().Beep();
  }
  EXPECT_EQ(&CurrentPlatform(), &builtIn);
  EXPECT_EQ(mine.BeepCount(), 2);
  // SetPlatform returns the platform it replaced; passing nullptr goes back to the built-in one
  // rather than leaving none.
  Platform* previous = SetPlatform(&mine);
  EXPECT_EQ(previous, &builtIn);
  EXPECT_EQ(SetPlatform(nullptr), &mine);
  EXPECT_EQ(&CurrentPlatform(), &builtIn);
}

}  // namespace
}  // namespace pellor
