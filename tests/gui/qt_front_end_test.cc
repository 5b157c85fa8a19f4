// The Qt front end under Qt's offscreen platform: every control kind mirrors
// its model both ways, typed and composed Chinese lands as 936 bytes, keys
// take the form's order (Tab, default and cancel buttons, menu shortcuts),
// modal windows and dialogs are answered by a click, and a grid over rows
// fetched in packets asks for the next packet only at its end.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <string>

#include "gui/qt/font_substitutes.h"
#include "gui/qt/qt_canvas.h"
#include "gui/qt/qt_platform.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/comctrls_views.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/toolbar.h"

namespace pellor::qt {
namespace {

// One application for the whole program, offscreen whatever display the
// machine has, so that no test opens a window on a desktop.
QApplication& App() {
  // argc and argv are static because QApplication keeps referring to them for its whole life, so
  // they must outlive it.
  static int argc = 1;
  static char name[] = "gui_tests";
  static char* argv[] = {name, nullptr};
  // The lambda runs only on the first call. The platform variable and the font substitutes have to
  // be in place before QApplication is constructed, since the constructor picks the platform
  // plugin. The application is created with new and kept for the rest of the program, so it
  // outlives every fixture's platform and forms.
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LoadFontSubstitutes();
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Place creates a control owned by `form`, names it, puts it under `parent` and sets its bounds.
// Windowed controls also get a tab stop, so the Tab tests can reach them. With the defaults,
// Place<TEdit>(form, form, "edName", 8, 8) gives the QRect(8, 8, 120, 24) checked later.
template <class T>
T* Place(TCustomForm* form, TWinControl* parent, const char* name, int left, int top, int width = 120,
         int height = 24) {
  T* control = TComponent::Create<T>(form);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  // Non-windowed controls such as TLabel fail the cast and are left without a tab stop.
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->SetTabStop(true);
  return control;
}

// Each UTF-8 literal becomes code-page-936 bytes, in order, as the model's text properties hold
// them. An empty list gives an empty TStringList.
TStringList Lines936(std::initializer_list<const char*> utf8) {
  TStringList lines;
  for (const char* line : utf8) lines.Add(Cp936(line));
  return lines;
}

// Expected widget text is built from the same UTF-8 literal that Cp936 converted for the model. An
// equal QString therefore shows the 936 bytes were turned back into the right Unicode.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Characters typed on a keyboard layout that has them (no key code of the
// model's, only the text), as QTest::keyClicks types ASCII.
void TypeChars(QWidget* widget, const QString& text) {
  // Each character goes as its own key event with Qt::Key_unknown and the character as text. The
  // front end must take the text, because no key code identifies it.
  for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Runs `action` once the event loop is back (inside a modal loop that is
// about to start).
void Later(std::function<void()> action) { QTimer::singleShot(0, &App(), std::move(action)); }

// Every test gets a fresh platform and form. Members are built in declaration order: app_ before
// platform_, and scoped_ after it. They are destroyed in reverse order, so form_ goes before the
// platform its widgets live on.
class QtFrontEndTest : public testing::Test {
 protected:
  // The initializers run in declaration order, so argc_ and argv_ are ready before platform_
  // receives them.
  QtFrontEndTest() : app_(App()), platform_(argc_, argv_), scoped_(platform_) {}

  void SetUp() override {
    // form_ is a TFormPtr, so the form is freed when it is reset or when the fixture ends.
    form_ = TCustomForm::CreateUnowned<TForm>();
    form_->SetName("frmTest");
    form_->SetCaption(Cp936("测试窗口"));
    form_->SetBounds(0, 0, 420, 340);
    // The forms' texts are GB: their controls' fonts say so (ParentFont).
    form_->Font()->SetCharset(GB2312_CHARSET);
  }

  template <class W>
  W* WidgetAs(const TControl& control) {
    // qobject_cast gives null when the widget is not a W, so a test can assert which widget kind a
    // control came up as.
    return qobject_cast<W*>(platform_.WidgetOf(control));
  }
  void ShowForm() {
    // Showing only posts events; processing them lets the window and its children be shown and
    // laid out before any assertion.
    form_->Show();
    QCoreApplication::processEvents();
  }
  // What a window's click leaves to deliver, and the widgets it freed.
  void Settle() {
    // processEvents delivers pending input and paint work. deleteLater requests are sent
    // explicitly after it, so widgets freed by a click or a deleted control are really gone.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // These are the arguments handed to TQtPlatform; name_ holds "test" and its terminating NUL.
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QApplication& app_;
  TQtPlatform platform_;
  ScopedPlatform scoped_;
  TFormPtr<TForm> form_;
};

TEST_F(QtFrontEndTest, EveryControlKindMirrorsItsModelBothWays) {
  auto* edit = Place<TEdit>(form_.get(), form_.get(), "edName", 8, 8);
  edit->SetText(Cp936("张三"));
  edit->SetHint(Cp936("姓名"));
  edit->SetShowHint(true);
  auto* label = Place<TLabel>(form_.get(), form_.get(), "lblName", 8, 40);
  label->SetCaption(Cp936("名称(&N)"));
  auto* check = Place<TCheckBox>(form_.get(), form_.get(), "cbAudit", 8, 72);
  check->SetAllowGrayed(true);
  auto* combo = Place<TComboBox>(form_.get(), form_.get(), "cbCity", 8, 104);
  combo->SetStyle(csDropDownList);
  combo->SetItems(Lines936({"北京", "上海"}));
  auto* list = Place<TListBox>(form_.get(), form_.get(), "lbKind", 8, 136, 120, 60);
  list->SetItems(Lines936({"甲", "乙", "丙"}));
  auto* pages = Place<TPageControl>(form_.get(), form_.get(), "pcMain", 150, 8, 250, 150);
  auto* first = TComponent::Create<TTabSheet>(form_.get());
  first->SetCaption(Cp936("一般"));
  first->SetPageControl(pages);
  auto* second = TComponent::Create<TTabSheet>(form_.get());
  second->SetCaption(Cp936("数据"));
  second->SetPageControl(pages);
  pages->SetActivePage(first);
  auto* bar = Place<TStatusBar>(form_.get(), form_.get(), "sbMain", 0, 300, 420, 20);
  bar->Panels().Add()->SetText(Cp936("就绪"));
  ShowForm();

  // Model to widgets.
  auto* line = WidgetAs<QLineEdit>(*edit);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), Utf8("张三"));
  EXPECT_EQ(line->toolTip(), Utf8("姓名"));
  // The model's accelerator marker "&" does not appear in the label's text: "名称(&N)" shows as
  // "名称(N)".
  EXPECT_EQ(WidgetAs<QLabel>(*label)->text(), Utf8("名称(N)"));
  EXPECT_EQ(WidgetAs<QComboBox>(*combo)->count(), 2);
  EXPECT_EQ(WidgetAs<QComboBox>(*combo)->itemText(1), Utf8("上海"));
  EXPECT_EQ(WidgetAs<QListWidget>(*list)->item(2)->text(), Utf8("丙"));
  EXPECT_EQ(platform_.WidgetOf(*form_)->windowTitle(), Utf8("测试窗口"));
  // These are the defaults from Place, unchanged since the control was placed.
  EXPECT_EQ(platform_.WidgetOf(*edit)->geometry(), QRect(8, 8, 120, 24));

  // Property changes made after the window is shown reach the widgets at once. No Settle is needed
  // before these checks.
  edit->SetText(Cp936("李四"));
  edit->SetEnabled(false);
  check->SetState(cbGrayed);
  label->SetVisible(false);
  EXPECT_EQ(line->text(), Utf8("李四"));
  EXPECT_FALSE(line->isEnabled());
  EXPECT_EQ(WidgetAs<QCheckBox>(*check)->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(platform_.WidgetOf(*label)->isVisible());
  edit->SetBounds(10, 12, 100, 22);
  EXPECT_EQ(platform_.WidgetOf(*edit)->geometry(), QRect(10, 12, 100, 22));

  // Widgets to model, through the controls' own input paths.
  QTest::mouseClick(WidgetAs<QCheckBox>(*check), Qt::LeftButton);
  Settle();
  EXPECT_EQ(check->State(), cbChecked);
  EXPECT_EQ(WidgetAs<QCheckBox>(*check)->checkState(), Qt::Checked);

  auto* listWidget = WidgetAs<QListWidget>(*list);
  // The item rectangle is in viewport coordinates, so its centre clicks row 1. The click also
  // focuses the list, which makes it the form's ActiveControl.
  const QRect second936 = listWidget->visualItemRect(listWidget->item(1));
  QTest::mouseClick(listWidget->viewport(), Qt::LeftButton, {}, second936.center());
  Settle();
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(form_->ActiveControl(), list);

  // Emitting activated stands for a choice made in the open list, without opening a popup. The
  // model's ItemIndex follows it.
  emit WidgetAs<QComboBox>(*combo)->activated(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  // The list opens with the model's, from the keyboard too.
  form_->SetActiveControl(combo);
  // F4 only reaches the combo once the combo is the active control. Opening and closing from the
  // widget side is reflected in DroppedDown both ways.
  QTest::keyClick(platform_.WidgetOf(*combo), Qt::Key_F4);
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_TRUE(WidgetAs<QComboBox>(*combo)->view()->isVisible());
  WidgetAs<QComboBox>(*combo)->hidePopup();
  EXPECT_FALSE(combo->DroppedDown());

  // A tab press goes through the page control, whose handler may veto.
  QWidget* pagesWidget = platform_.WidgetOf(*pages);
  auto* tabs = pagesWidget->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(1), Utf8("数据"));
  bool allow = false;
  // The handler copies `allow` into allowChange. The first click is vetoed, and the tab bar goes
  // back to the model's page, index 0. The second click is allowed and switches both.
  pages->OnChanging = [&allow](TObject*, bool& allowChange) { allowChange = allow; };
  QTest::mouseClick(pagesWidget, Qt::LeftButton, {}, tabs->tabRect(1).center());
  Settle();
  EXPECT_EQ(pages->ActivePage(), first);
  EXPECT_EQ(tabs->currentIndex(), 0);
  allow = true;
  QTest::mouseClick(pagesWidget, Qt::LeftButton, {}, tabs->tabRect(1).center());
  Settle();
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_EQ(tabs->currentIndex(), 1);
  // Only the active sheet's widget is visible.
  EXPECT_TRUE(platform_.WidgetOf(*second)->isVisible());
  EXPECT_FALSE(platform_.WidgetOf(*first)->isVisible());

  // Controls made after the window was shown come up too.
  auto* late = Place<TButton>(form_.get(), second, "btnLate", 8, 8);
  late->SetCaption(Cp936("后来"));
  ASSERT_NE(WidgetAs<QPushButton>(*late), nullptr);
  EXPECT_EQ(WidgetAs<QPushButton>(*late)->text(), Utf8("后来"));
  EXPECT_EQ(platform_.WidgetOf(*late)->parentWidget(), platform_.WidgetOf(*second));
  // ... and go with their control.
  delete late;
  Settle();
  EXPECT_EQ(platform_.WidgetOf(*second)->findChildren<QPushButton*>().size(), 0);
}

TEST_F(QtFrontEndTest, TypedAndComposedChineseLandsAs936Bytes) {
  auto* edit = Place<TEdit>(form_.get(), form_.get(), "edName", 8, 8);
  ShowForm();
  form_->SetActiveControl(edit);
  QWidget* line = platform_.WidgetOf(*edit);

  // keyClicks covers the ASCII "A". The Chinese character needs TypeChars, which sends only text.
  QTest::keyClicks(line, "A");
  TypeChars(line, Utf8("张"));
  EXPECT_EQ(edit->Text(), "A" + Cp936("张"));

  // An input method commits its composed text as one typed text.
  QInputMethodEvent composing(Utf8("li"), {});
  QCoreApplication::sendEvent(line, &composing);
  EXPECT_EQ(edit->Text(), "A" + Cp936("张")) << "composition is the input method's until committed";
  // The committed text is appended as one piece: "A张" plus "李四" gives "A张李四" in both model and
  // widget.
  QInputMethodEvent commit;
  commit.setCommitString(Utf8("李四"));
  QCoreApplication::sendEvent(line, &commit);
  EXPECT_EQ(edit->Text(), "A" + Cp936("张李四"));
  EXPECT_EQ(WidgetAs<QLineEdit>(*edit)->text(), Utf8("A张李四"));

  // A character code page 936 lacks is refused with a beep, never a "?".
  const int beeps = platform_.BeepCount();
  // Only the emoji is outside code page 936. "王" and "五" still land around it, and the refusal
  // costs exactly one beep.
  QInputMethodEvent emoji;
  emoji.setCommitString(Utf8("王😀五"));
  QCoreApplication::sendEvent(line, &emoji);
  EXPECT_EQ(edit->Text(), "A" + Cp936("张李四王五"));
  EXPECT_EQ(platform_.BeepCount(), beeps + 1);

  // A Big5 control gets Big5 bytes.
  auto* big5 = Place<TEdit>(form_.get(), form_.get(), "edBig5", 8, 40);
  // The edit's own font charset overrides the form's GB charset, so its text converts with code
  // page 950 rather than 936.
  big5->Font()->SetCharset(CHINESEBIG5_CHARSET);
  form_->SetActiveControl(big5);
  TypeChars(platform_.WidgetOf(*big5), Utf8("資料"));
  EXPECT_EQ(big5->Text(), WideToAnsi(u"資料", 950));
}

TEST_F(QtFrontEndTest, KeysTakeTheFormsOrder) {
  auto* first = Place<TEdit>(form_.get(), form_.get(), "edFirst", 8, 8);
  auto* second = Place<TEdit>(form_.get(), form_.get(), "edSecond", 8, 40);
  auto* ok = Place<TButton>(form_.get(), form_.get(), "btnOK", 8, 72);
  ok->SetDefault(true);
  auto* cancel = Place<TButton>(form_.get(), form_.get(), "btnCancel", 8, 104);
  cancel->SetCancel(true);
  std::string clicked;
  ok->OnClick = [&clicked](TObject*) { clicked += "ok "; };
  cancel->OnClick = [&clicked](TObject*) { clicked += "cancel "; };
  auto* menu = TComponent::Create<TMainMenu>(form_.get());
  auto* file = TComponent::Create<TMenuItem>(form_.get());
  file->SetCaption(Cp936("文件"));
  menu->Items()->Add(file);
  auto* clear = TComponent::Create<TMenuItem>(form_.get());
  clear->SetCaption("Clear");
  clear->SetShortCut(TextToShortCut("Ctrl+L"));
  clear->OnClick = [first](TObject*) { first->SetText(""); };
  file->Add(clear);
  form_->SetMenu(menu);
  ShowForm();
  form_->SetActiveControl(first);

  QWidget* window = platform_.WidgetOf(*form_);
  // ActiveControl changes as soon as Tab is handled. Qt's focus widget follows only after Settle.
  QTest::keyClick(platform_.WidgetOf(*first), Qt::Key_Tab);
  EXPECT_EQ(form_->ActiveControl(), second);
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), platform_.WidgetOf(*second));
  // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so it is sent that way.
  QTest::keyClick(platform_.WidgetOf(*second), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(form_->ActiveControl(), first);

  QTest::keyClicks(platform_.WidgetOf(*first), "abc");
  EXPECT_EQ(first->Text(), "abc");
  // Return clicks the default button and Escape clicks the cancel button. The order of the clicks
  // appears in `clicked`, and the edit's text is unchanged.
  QTest::keyClick(platform_.WidgetOf(*first), Qt::Key_Return);
  QTest::keyClick(platform_.WidgetOf(*first), Qt::Key_Escape);
  EXPECT_EQ(clicked, "ok cancel ");
  EXPECT_EQ(first->Text(), "abc") << "Enter and Esc are the form's buttons', not typed";

  // The clipboard keys of an edit reach the desktop's clipboard.
  QTest::keyClick(platform_.WidgetOf(*first), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(platform_.WidgetOf(*first), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("abc"));

  // The menu shortcut goes before the edit could take Ctrl+L.
  QTest::keyClick(platform_.WidgetOf(*first), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(first->Text(), "");
  EXPECT_TRUE(window->findChild<QMenuBar*>()->isVisible());
}

TEST_F(QtFrontEndTest, ModalWindowsAndDialogsAreAnsweredByAClick) {
  auto dialog = TCustomForm::CreateUnowned<TForm>();
  dialog->SetName("dlgAsk");
  dialog->SetBounds(0, 0, 200, 100);
  dialog->Font()->SetCharset(GB2312_CHARSET);
  auto* ok = Place<TButton>(dialog.get(), dialog.get(), "btnOK", 8, 8);
  ok->SetCaption(Cp936("确定"));
  ok->SetModalResult(kModalOk);

  // The click is queued before ShowModal and runs inside the modal loop. The button's modal result
  // ends that loop, and ShowModal returns kModalOk.
  Later([&] { QTest::mouseClick(platform_.WidgetOf(*ok), Qt::LeftButton); });
  EXPECT_EQ(dialog->ShowModal(), kModalOk);
  EXPECT_FALSE(platform_.WidgetOf(*dialog)->isVisible());

  // Closed by the window manager: Cancel.
  Later([&] { platform_.WidgetOf(*dialog)->close(); });
  EXPECT_EQ(dialog->ShowModal(), kModalCancel);

  // A message dialog with the Chinese captions of the message routines.
  MessageDialogRequest request;
  request.kind = DialogKind::kConfirmation;
  request.text = Cp936("保存吗?");
  request.caption = Cp936("提示");
  // Each button is a pair of a name and the caption shown for it. Clicking the caption "否" makes
  // MessageDialog return kModalNo.
  request.buttons = {{"Yes", Cp936("是")}, {"No", Cp936("否")}};
  request.defaultButton = "Yes";
  QString shownText;
  // The lambda runs inside MessageDialog's own loop, while the box is the active modal widget. It
  // records the text, then clicks the button captioned "否".
  Later([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shownText = box->text();
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == Utf8("否")) QTest::mouseClick(button, Qt::LeftButton);
    }
  });
  EXPECT_EQ(platform_.MessageDialog(request), kModalNo);
  EXPECT_EQ(shownText, Utf8("保存吗?"));
}

TEST_F(QtFrontEndTest, AFailingHandlerShowsTheErrorDialogAndTheWindowStaysUsable) {
  auto* fail = Place<TButton>(form_.get(), form_.get(), "btnFail", 8, 8);
  // The exception leaves the OnClick handler into the front end. The front end shows it in a
  // message box with a full stop added: "Nothing to do here" is shown as "Nothing to do here.".
  fail->OnClick = [](TObject*) { throw Exception("Nothing to do here"); };
  auto* count = Place<TButton>(form_.get(), form_.get(), "btnCount", 8, 40);
  int clicks = 0;
  count->OnClick = [&clicks](TObject*) { ++clicks; };
  ShowForm();

  QString error;
  // The queued lambda runs inside the error box's modal loop. It dismisses the box with its first
  // button, so the mouse click below returns.
  Later([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    error = box->text();
    box->buttons().first()->click();
  });
  QTest::mouseClick(platform_.WidgetOf(*fail), Qt::LeftButton);
  EXPECT_EQ(error, Utf8("Nothing to do here."));
  // After the error, the form still delivers clicks: the second button's handler runs once.
  QTest::mouseClick(platform_.WidgetOf(*count), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(QtFrontEndTest, TheOtherKindsMirrorTooAndAControlOfAnUnknownClassComesUpAsAContainer) {
  auto* memo = Place<TMemo>(form_.get(), form_.get(), "meNote", 8, 8, 120, 60);
  // The memo's lines are joined with "\n" in the widget.
  memo->SetLines(Lines936({"第一行", "第二行"}));
  auto* group = Place<TRadioGroup>(form_.get(), form_.get(), "rgKind", 8, 80, 160, 90);
  group->SetItems(Lines936({"甲", "乙"}));
  auto* radio = Place<TRadioButton>(form_.get(), form_.get(), "rbOne", 8, 180);
  radio->SetCaption(Cp936("单选"));
  auto* panel = Place<TPanel>(form_.get(), form_.get(), "pnlMain", 200, 8, 200, 120);
  auto* save = Place<TBitBtn>(form_.get(), form_.get(), "btnSave", 8, 220);
  save->SetGlyph(TBitmap(16, 16, clRed));
  auto* onPanel = Place<TButton>(form_.get(), panel, "btnOnPanel", 8, 8);
  auto* bar = Place<TToolBar>(form_.get(), form_.get(), "tbMain", 200, 140, 200, 30);
  // With tbsCheck, a click toggles the tool button. Down in the model and isChecked in the widget
  // both follow.
  auto* tool = Place<TToolButton>(form_.get(), bar, "tbAudit", 0, 0, 40, 24);
  tool->SetStyle(tbsCheck);
  tool->SetCaption(Cp936("审核"));
  // A class the front end has never heard of: a windowed control, so its
  // children come up inside it.
  class TUnknownControl : public TWinControl {
   public:
    using TWinControl::TWinControl;
  };
  // The unknown class still gets a widget, and the label placed in it is parented to that widget.
  auto* unknown = Place<TUnknownControl>(form_.get(), form_.get(), "ucThing", 200, 200, 100, 60);
  auto* inside = Place<TLabel>(form_.get(), unknown, "lblInside", 4, 4);
  inside->SetCaption(Cp936("里面"));
  ShowForm();

  EXPECT_EQ(WidgetAs<QPlainTextEdit>(*memo)->toPlainText(), Utf8("第一行\n第二行"));
  // The radio group's items come up as QRadioButton children in item order. A click on index 1
  // sets ItemIndex to 1.
  auto radios = platform_.WidgetOf(*group)->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_EQ(radios[1]->text(), Utf8("乙"));
  QTest::mouseClick(radios[1], Qt::LeftButton);
  Settle();
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_TRUE(radios[1]->isChecked());
  QTest::mouseClick(WidgetAs<QRadioButton>(*radio), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(radio->Checked());
  EXPECT_EQ(platform_.WidgetOf(*onPanel)->parentWidget(), platform_.WidgetOf(*panel));
  // A glyph on the bit button shows as a non-null icon on its QPushButton.
  EXPECT_FALSE(WidgetAs<QPushButton>(*save)->icon().isNull());
  auto* toolWidget = WidgetAs<QToolButton>(*tool);
  ASSERT_NE(toolWidget, nullptr);
  EXPECT_EQ(toolWidget->text(), Utf8("审核"));
  QTest::mouseClick(toolWidget, Qt::LeftButton);
  Settle();
  EXPECT_TRUE(tool->Down());
  EXPECT_TRUE(toolWidget->isChecked());
  EXPECT_EQ(platform_.WidgetOf(*inside)->parentWidget(), platform_.WidgetOf(*unknown));
  EXPECT_EQ(WidgetAs<QLabel>(*inside)->text(), Utf8("里面"));
}

TEST_F(QtFrontEndTest, MenusOpenThroughTheModelAndClosingTheWindowAsksTheForm) {
  auto* menu = TComponent::Create<TMainMenu>(form_.get());
  auto* file = TComponent::Create<TMenuItem>(form_.get());
  file->SetCaption(Cp936("文件"));
  menu->Items()->Add(file);
  auto* save = TComponent::Create<TMenuItem>(form_.get());
  save->SetCaption(Cp936("保存"));
  file->Add(save);
  int opened = 0;
  int saved = 0;
  // The program decides on opening what may be chosen.
  file->OnClick = [&opened, save](TObject*) {
    ++opened;
    save->SetEnabled(opened > 1);
  };
  save->OnClick = [&saved](TObject*) { ++saved; };
  form_->SetMenu(menu);
  auto* button = Place<TButton>(form_.get(), form_.get(), "btnMore", 8, 8);
  auto* popup = TComponent::Create<TPopupMenu>(form_.get());
  auto* upper = TComponent::Create<TMenuItem>(form_.get());
  upper->SetName("miUpper");
  upper->SetCaption(Cp936("大写"));
  popup->Items()->Add(upper);
  button->SetPopupMenu(popup);
  int uppered = 0;
  upper->OnClick = [&uppered](TObject*) { ++uppered; };
  ShowForm();

  QMenuBar* bar = platform_.WidgetOf(*form_)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions()[0]->text(), Utf8("文件"));
  QMenu* fileMenu = bar->actions()[0]->menu();
  // Emitting aboutToShow stands for opening the menu. The enabled state set by OnClick is already
  // on the action afterwards.
  emit fileMenu->aboutToShow();
  ASSERT_EQ(fileMenu->actions().size(), 1);
  EXPECT_FALSE(fileMenu->actions()[0]->isEnabled());
  emit fileMenu->aboutToShow();
  ASSERT_TRUE(fileMenu->actions()[0]->isEnabled());
  // Triggering the action runs Save's OnClick, so saved becomes 1.
  fileMenu->actions()[0]->trigger();
  EXPECT_EQ(saved, 1);

  // A right click opens the control's pop-up menu at the pointer.
  Later([] {
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    QTest::keyClick(shown, Qt::Key_Down);
    QTest::keyClick(shown, Qt::Key_Return);
  });
  QTest::mouseClick(platform_.WidgetOf(*button), Qt::RightButton);
  Settle();
  EXPECT_EQ(uppered, 1);

  // The close box asks the form: OnCloseQuery may refuse, then it hides.
  bool canClose = false;
  // The close request is refused while canClose is false, and the form stays visible. Once it is
  // true, the form and its window are hidden.
  form_->OnCloseQuery = [&canClose](TObject*, bool& allowed) { allowed = canClose; };
  platform_.WidgetOf(*form_)->close();
  Settle();
  EXPECT_TRUE(form_->Visible());
  canClose = true;
  platform_.WidgetOf(*form_)->close();
  Settle();
  EXPECT_FALSE(form_->Visible());
  EXPECT_FALSE(platform_.WidgetOf(*form_)->isVisible());

  // A freed form leaves no window behind.
  form_.reset();
  Settle();
  int visible = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) visible += widget->isVisible() ? 1 : 0;
  EXPECT_EQ(visible, 0);
}

TEST_F(QtFrontEndTest, ASizeableWindowSizedByTheUserSizesItsForm) {
  auto* memo = Place<TMemo>(form_.get(), form_.get(), "meAll", 0, 0);
  memo->SetAlign(alClient);
  ShowForm();
  QWidget* window = platform_.WidgetOf(*form_);
  const int clientHeight = form_->ClientHeight();
  // The window grows by 50 by 30. The form's client height grows by the same 30, and the alClient
  // memo is realigned to the new client width.
  window->resize(window->width() + 50, window->height() + 30);
  Settle();
  EXPECT_EQ(form_->ClientHeight(), clientHeight + 30);
  EXPECT_EQ(memo->Width(), form_->ClientWidth()) << "the form aligned its controls to the new size";
  EXPECT_EQ(platform_.WidgetOf(*memo)->width(), memo->Width());

  // A dialog border keeps the designed size.
  form_->SetBorderStyle(bsDialog);
  const int width = form_->ClientWidth();
  window->resize(window->width() + 40, window->height());
  Settle();
  EXPECT_EQ(form_->ClientWidth(), width);
}

TEST_F(QtFrontEndTest, ListAndTreeViewsChooseThroughTheirModels) {
  auto* list = Place<TListView>(form_.get(), form_.get(), "lvRows", 8, 8, 200, 120);
  // In report style the columns become the tree widget's header. The item caption goes in column 0
  // and the first subitem in column 1.
  list->SetViewStyle(vsReport);
  list->Columns().Add()->SetCaption(Cp936("代号"));
  list->Columns().Add()->SetCaption(Cp936("名称"));
  for (const char* name : {"甲", "乙"}) {
    TListItem* item = list->Items().Add();
    item->SetCaption(Cp936("A"));
    item->SetSubItems(Lines936({name}));
  }
  auto* tree = Place<TTreeView>(form_.get(), form_.get(), "tvKinds", 220, 8, 180, 120);
  TTreeNode* root = tree->Items().Add(nullptr, Cp936("全部"));
  tree->Items().AddChild(root, Cp936("财务"));
  ShowForm();

  auto* rows = WidgetAs<QTreeWidget>(*list);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->topLevelItemCount(), 2);
  EXPECT_EQ(rows->topLevelItem(1)->text(1), Utf8("乙"));
  EXPECT_EQ(rows->headerItem()->text(1), Utf8("名称"));
  // The click is at the centre of row 1 in viewport coordinates. It selects that item in the model
  // and the widget.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(1)).center());
  Settle();
  EXPECT_EQ(list->Selected(), list->Items().Item(1));
  EXPECT_TRUE(WidgetAs<QTreeWidget>(*list)->topLevelItem(1)->isSelected());

  auto* nodes = WidgetAs<QTreeWidget>(*tree);
  ASSERT_EQ(nodes->topLevelItemCount(), 1);
  EXPECT_EQ(nodes->topLevelItem(0)->child(0)->text(0), Utf8("财务"));
  // The root is collapsed at first. A single click only selects it; the double click expands it in
  // both model and widget.
  EXPECT_FALSE(root->Expanded());
  const QPoint rootAt = nodes->visualItemRect(nodes->topLevelItem(0)).center();
  QTest::mouseClick(nodes->viewport(), Qt::LeftButton, {}, rootAt);
  Settle();
  EXPECT_EQ(tree->Selected(), root);
  QTest::mouseDClick(WidgetAs<QTreeWidget>(*tree)->viewport(), Qt::LeftButton, {}, rootAt);
  Settle();
  EXPECT_TRUE(root->Expanded());
  EXPECT_TRUE(WidgetAs<QTreeWidget>(*tree)->topLevelItem(0)->isExpanded());
}

// The host's loop for a program in windows: it runs until the program's
// form is gone, which closing its window does.
TEST_F(QtFrontEndTest, TheLoopEndsWhenTheProgramsWindowIsClosed) {
  auto* program = TCustomForm::CreateStandalone<TForm>();
  program->SetBounds(0, 0, 200, 100);
  // caFree makes the form free itself once its window is closed.
  program->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  TComponentWatch watch(program);
  program->Show();
  Later([&] { platform_.WidgetOf(*program)->close(); });
  // RunUntil keeps the event loop going until the predicate holds. The watch tests false once the
  // program form has been freed, which the queued close brings about.
  platform_.RunUntil([&watch] { return !watch; });
  EXPECT_FALSE(watch);
}

// A grid that holds the rows fetched so far and fetches packets of 40 on
// demand, as a data grid over a large dataset does.
class TPacketGrid : public TStringGrid {
 public:
  // Row 0 is the title row, so RowCount() - 1 counts the data rows fetched so far.
  explicit TPacketGrid(TComponent* owner) : TStringGrid(owner) {}
  // More can be fetched while fewer than totalRows data rows are held.
  bool CanFetchMoreRows() const override { return RowCount() - 1 < totalRows; }
  void FetchMoreRows() override {
    ++fetches;
    // Each fetch adds up to 40 data rows and never goes past totalRows. From RowCount 41 (40 data
    // rows), min(1000000, 80) + 1 gives 81. With 999990 data rows the cap gives 1000001, and
    // CanFetchMoreRows then turns false.
    SetRowCount(std::min(totalRows, RowCount() - 1 + 40) + 1);
  }
  int totalRows = 1000000;
  int fetches = 0;
};

TEST_F(QtFrontEndTest, GridsShowTheirRowsThroughAnItemModelAndFetchAtTheEnd) {
  auto* grid = Place<TPacketGrid>(form_.get(), form_.get(), "gdData", 8, 8, 300, 200);
  grid->SetColCount(3);
  // 41 rows are the title row plus one packet of 40 data rows.
  grid->SetRowCount(41);
  grid->SetCells(1, 0, Cp936("名称"));
  grid->SetCells(1, 1, Cp936("甲"));
  ShowForm();
  auto* table = WidgetAs<QTableView>(*grid);
  ASSERT_NE(table, nullptr);
  QAbstractItemModel* model = table->model();
  // The fixed title row and fixed first column are not part of the model. The 3 grid columns give
  // 2 model columns, and grid cell (1, 1) is model index (0, 0).
  EXPECT_EQ(model->rowCount(), 40);
  EXPECT_EQ(model->columnCount(), 2);
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), Utf8("甲"));
  // Grid cell (1, 0) in the title row becomes the header of model column 0.
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), Utf8("名称"));
  grid->SetCells(1, 1, Cp936("乙"));
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), Utf8("乙")) << "the model reads the grid, it keeps no copy";

  // Shown without scrolling, nothing more is fetched.
  Settle();
  EXPECT_EQ(grid->fetches, 0);
  // The view at its end asks for one packet, and only then.
  table->scrollToBottom();
  Settle();
  EXPECT_EQ(grid->fetches, 1);
  EXPECT_EQ(grid->RowCount(), 81);
  EXPECT_EQ(model->rowCount(), 80);

  // A click on a cell makes it current through the grid.
  const QRect cell = table->visualRect(model->index(model->rowCount() - 1, 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  Settle();
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 80);
  EXPECT_EQ(form_->ActiveControl(), grid);
  // Keys move the model's cell; the view follows.
  QTest::keyClick(table, Qt::Key_Up);
  EXPECT_EQ(grid->Row(), 79);
}

TEST_F(QtFrontEndTest, CanvasDrawsGlyphsAndTheFormsFontNamesFindACjkFont) {
  // The forms' font names map to the installed CJK font.
  EXPECT_EQ(QFontInfo(QFont(Utf8("宋体"))).family(), Utf8("WenQuanYi Micro Hei"));
  EXPECT_EQ(QFontInfo(QFont(Utf8("新細明體"))).family(), Utf8("WenQuanYi Micro Hei"));

  QImage image(80, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TQtCanvas canvas(painter);
    canvas.Font().SetName(Cp936("宋体"));
    canvas.Font().SetCharset(GB2312_CHARSET);
    canvas.Brush().SetColor(clYellow);
    // The fill covers x from 60 to 80, so pixel (70, 10) is yellow. The text starts at x = 2 on a
    // clear brush, so it leaves no background box.
    canvas.FillRect(Rect(60, 0, 80, 30));
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(2, 2, Cp936("汉字"));
    EXPECT_EQ(canvas.Pixel(70, 10), clYellow);
  }
  // Only the strip left of the yellow fill is counted, so every non-white pixel there is ink from
  // the two characters.
  int ink = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) ink += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
  }
  EXPECT_GT(ink, 20) << "the characters drew as glyphs";
}

}  // namespace
}  // namespace pellor::qt
