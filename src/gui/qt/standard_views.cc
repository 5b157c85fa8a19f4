// The views of the standard controls, and CreateView, which picks a view by
// the nearest base class the front end knows.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <unordered_map>
#include <vector>

#include "gui/qt/control_text.h"
#include "gui/qt/control_view.h"
#include "gui/qt/form_window.h"
#include "gui/qt/grid_view.h"
#include "gui/qt/key_map.h"
#include "gui/qt/qt_canvas.h"
#include "gui/qt/qt_platform_core.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/comctrls_views.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/imglist.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/toolbar.h"

namespace pellor::qt {
namespace {

// A control's text as Qt shows it, in the control's code page.
QString Shown(const TControl& control, const std::string& bytes) {
  // Decodes the control's raw caption or text bytes with the code page the control reports, so
  // every view below shows text the same way.
  return DecodeText(bytes, CodePageOfControl(control));
}

// The number of characters in the first `byteCount` bytes of a text.
int CharsBefore(const TControl& control, const std::string& text, int byteCount) {
  // Clamping keeps substr in range: a byte count past the end counts the whole text, and a
  // negative one counts nothing. For "abc" with byteCount 10 the prefix is "abc".
  byteCount = std::clamp(byteCount, 0, static_cast<int>(text.size()));
  // The result is the QString length of the decoded prefix, so it counts UTF-16 units, the same
  // units QLineEdit uses for cursor positions.
  return static_cast<int>(Shown(control, text.substr(0, static_cast<size_t>(byteCount))).size());
}

// The byte offset of character `chars` of a text.
int BytesBefore(const TControl& control, const std::string& text, int chars) {
  // Works the other way from CharsBefore. It decodes the whole text, keeps the first `chars`
  // units, re-encodes that prefix in the control's code page and returns its byte length.
  const QString shown = Shown(control, text);
  // Going through the encoder gives the model's byte offset even where one shown character takes
  // more than one byte.
  const EncodedText prefix = EncodeTyped(shown.left(chars), CodePageOfControl(control));
  return static_cast<int>(prefix.bytes.size());
}

// Maps the model's horizontal alignment to Qt's; left justification, and any value the switch does
// not name, falls through to AlignLeft.
Qt::Alignment AlignmentOf(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    case taLeftJustify: break;
  }
  return Qt::AlignLeft;
}

// Qt's own mnemonic shortcuts would take Alt+letter before the form does;
// the form decides accelerators (forms.h), so the buttons keep none.
void ShowCaption(QAbstractButton& button, const QString& caption) {
  // setText comes first because it may install a mnemonic shortcut from an ampersand in the
  // caption; the empty sequence set afterwards removes it again.
  button.setText(caption);
  button.setShortcut(QKeySequence());
}

// ---- Containers and plain controls -----------------------------------------------------

class TContainerView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    auto* widget = new QWidget(parentArea);
    // A control whose colour is a system colour does not fill its background, so the style's or
    // the parent's background shows through; any other colour is painted by the widget.
    widget->setAutoFillBackground(!IsSystemColor(Control()->Color()));
    return widget;
  }
};

// A control without a window of its own shows its caption.
class TGraphicView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    // The label is kept so SyncContent can reach it; CreateWidget must therefore run before the
    // first SyncContent.
    label_ = new QLabel(parentArea);
    return label_;
  }
  void SyncContent() override { label_->setText(WithoutAccelerator(Shown(*Control(), Control()->Caption()))); }

 private:
  QLabel* label_ = nullptr;
};

class TLabelView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    label_ = new QLabel(parentArea);
    return label_;
  }
  void SyncContent() override {
    auto& label = static_cast<TLabel&>(*Control());
    label_->setText(WithoutAccelerator(Shown(label, label.Caption())));
    // Vertical placement comes from the label's Layout: tlCenter and tlBottom are named, and
    // anything else places the text at the top.
    Qt::Alignment vertical = label.Layout() == tlCenter   ? Qt::AlignVCenter
                             : label.Layout() == tlBottom ? Qt::AlignBottom
                                                          : Qt::AlignTop;
    label_->setAlignment(AlignmentOf(label.Alignment()) | vertical);
    label_->setWordWrap(label.WordWrap());
    // A transparent label never fills its background, and neither does one with a system colour,
    // whatever Transparent says.
    label_->setAutoFillBackground(!label.Transparent() && !IsSystemColor(label.Color()));
  }

 private:
  QLabel* label_ = nullptr;
};

// A panel: its bevel and its caption in the middle, under its children.
class TCaptionFrame : public QFrame {
 public:
  using QFrame::QFrame;
  // Read only in paintEvent; TPanelView::SyncContent sets caption and alignment and then calls
  // update, because Qt does not watch these plain fields.
  QString caption;
  Qt::Alignment alignment = Qt::AlignCenter;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The frame and bevel are painted first and the caption after them, so the text lies on top of
    // the bevel. An empty caption paints nothing more.
    QFrame::paintEvent(event);
    if (caption.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // The text rectangle is inset 2 pixels left and right. Horizontal alignment comes from the
    // panel, and vertical alignment is always centred.
    painter.drawText(contentsRect().adjusted(2, 0, -2, 0), static_cast<int>(alignment | Qt::AlignVCenter), caption);
  }
};

int FrameShadowOf(TBevelCut cut) {
  // Only bvLowered and bvRaised are named; every other cut, bvNone included, gives Plain.
  return cut == bvLowered ? QFrame::Sunken : cut == bvRaised ? QFrame::Raised : QFrame::Plain;
}

class TPanelView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    frame_ = new TCaptionFrame(parentArea);
    // Unlike the container, a panel always fills its background, whatever its colour.
    frame_->setAutoFillBackground(true);
    return frame_;
  }
  void SyncContent() override {
    auto& panel = static_cast<TPanel&>(*Control());
    frame_->caption = WithoutAccelerator(Shown(panel, panel.Caption()));
    frame_->alignment = AlignmentOf(panel.Alignment());
    // With bvNone there is no frame shape at all, so the shadow and line width set next have
    // nothing visible to draw.
    frame_->setFrameShape(panel.BevelOuter() == bvNone ? QFrame::NoFrame : QFrame::Panel);
    frame_->setFrameShadow(static_cast<QFrame::Shadow>(FrameShadowOf(panel.BevelOuter())));
    frame_->setLineWidth(panel.BevelWidth());
    frame_->update();
  }

 private:
  TCaptionFrame* frame_ = nullptr;
};

class TBevelView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    frame_ = new QFrame(parentArea);
    // The bevel lets mouse events pass through it, so presses over it reach whatever lies beneath.
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame_;
  }
  void SyncContent() override {
    auto& bevel = static_cast<TBevel&>(*Control());
    // Top and bottom lines share one horizontal line shape, and left and right lines share one
    // vertical shape. Box and frame both draw a box.
    switch (bevel.Shape()) {
      case bsTopLine:
      case bsBottomLine: frame_->setFrameShape(QFrame::HLine); break;
      case bsLeftLine:
      case bsRightLine: frame_->setFrameShape(QFrame::VLine); break;
      case bsSpacer: frame_->setFrameShape(QFrame::NoFrame); break;
      case bsBox:
      case bsFrame: frame_->setFrameShape(QFrame::Box); break;
    }
    // The shadow is always sunken, whatever the bevel's shape.
    frame_->setFrameShadow(QFrame::Sunken);
  }

 private:
  QFrame* frame_ = nullptr;
};

class TGroupBoxView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    box_ = new QGroupBox(parentArea);
    return box_;
  }
  void SyncContent() override { box_->setTitle(WithoutAccelerator(Shown(*Control(), Control()->Caption()))); }

  // Protected so TRadioGroupView can parent its radio buttons to the same group box.
  QGroupBox* box_ = nullptr;
};

// The items of a radio group as radio buttons, in the group's columns; a
// press on one chooses it through the group (ClickItem).
class TRadioGroupView : public TGroupBoxView {
 public:
  using TGroupBoxView::TGroupBoxView;

  // A left press is hit-tested against each radio button's geometry. The first button containing
  // the point is chosen, and ClickItem receives its position in buttons_, which matches the item
  // index.
  bool MousePress(QMouseEvent& event) override {
    if (event.button() != Qt::LeftButton) return TGroupBoxView::MousePress(event);
    const QPoint at = event.position().toPoint();
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (!buttons_[i]->geometry().contains(at)) continue;
      auto* group = static_cast<TRadioGroup*>(Control());
      FocusByMouse();
      const int index = static_cast<int>(i);
      // The button's checked state is never changed here; it comes back only through SyncContent,
      // which reads ItemIndex after the model has handled ClickItem.
      Deliver([group, index] { group->ClickItem(index); });
      return true;
    }
    // A left press that misses every button is still reported as handled, so the group consumes
    // it.
    return true;
  }
  // Releases are reported as handled as well, matching the press handling above.
  bool MouseRelease(QMouseEvent&) override { return true; }

 protected:
  void SyncContent() override {
    TGroupBoxView::SyncContent();
    auto& group = static_cast<TRadioGroup&>(*Control());
    const int count = group.Items().Count();
    // Reconciles the widgets with the item count: surplus buttons are deleted from the end, and
    // missing ones are appended, so existing buttons are reused.
    while (static_cast<int>(buttons_.size()) > count) {
      delete buttons_.back();
      buttons_.pop_back();
    }
    while (static_cast<int>(buttons_.size()) < count) {
      auto* button = new QRadioButton(box_);
      // Qt's auto-exclusivity is off and the buttons never take focus. Which button is checked,
      // and where focus sits, are decided by the group in the model.
      button->setAutoExclusive(false);
      button->setFocusPolicy(Qt::NoFocus);
      // Qt keeps hidden any child created after its parent is shown, so each new button is shown
      // explicitly.
      button->show();
      buttons_.push_back(button);
    }
    const int columns = std::max(1, group.Columns());
    // Items fill each column top to bottom. With 5 items and 2 columns, rows = (5 + 1) / 2 = 3.
    const int rows = std::max(1, (count + columns - 1) / columns);
    const int top = 16;
    // For a 200 by 100 group with 2 columns and 3 rows, width = (200 - 16) / 2 = 92 and height =
    // (100 - 16 - 4) / 3 = 26.
    const int width = std::max(1, (group.Width() - 16) / columns);
    const int height = std::max(1, (group.Height() - top - 4) / rows);
    for (int i = 0; i < count; ++i) {
      QRadioButton* button = buttons_[static_cast<size_t>(i)];
      ShowCaption(*button, WithoutAccelerator(Shown(group, group.Items()[i])));
      // An ItemIndex of -1, or any out-of-range index, leaves every button unchecked.
      button->setChecked(i == group.ItemIndex());
      // Continuing the example, item 3 lands in column 3 / 3 = 1 and row 3 % 3 = 0, at x = 8 + 92
      // = 100 and y = 16. Its height is capped at min(26, 24) = 24.
      button->setGeometry(8 + (i / rows) * width, top + (i % rows) * height, width, std::min(height, 24));
    }
  }

 private:
  // The buttons are children of box_, in item order. They are deleted here only when the item
  // count shrinks.
  std::vector<QRadioButton*> buttons_;
};

// ---- Buttons -----------------------------------------------------------------------------

QIcon IconOf(const TBitmap* bitmap, int numGlyphs);

class TButtonView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    button_ = new QPushButton(parentArea);
    return button_;
  }
  void SyncContent() override {
    auto& button = static_cast<TButton&>(*Control());
    ShowCaption(*button_, Shown(button, button.Caption()));
    // The model's Default flag is mirrored to Qt's default-button look.
    button_->setDefault(button.Default());
    // A bit button's glyph stands left of its caption.
    if (auto* bit = dynamic_cast<TBitBtn*>(&button)) button_->setIcon(IconOf(bit->Glyph(), bit->NumGlyphs()));
  }
  // Button views fill with the palette's Button role; the text-entry views below use Base instead.
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Button; }

 private:
  QPushButton* button_ = nullptr;
};

class TCheckBoxView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    box_ = new QCheckBox(parentArea);
    // Tristate is switched on so that the model's grayed state can be shown as PartiallyChecked.
    box_->setTristate(true);
    return box_;
  }
  void SyncContent() override {
    auto& box = static_cast<TCustomCheckBox&>(*Control());
    ShowCaption(*box_, Shown(box, box.Caption()));
    box_->setCheckState(box.State() == cbChecked  ? Qt::Checked
                        : box.State() == cbGrayed ? Qt::PartiallyChecked
                                                  : Qt::Unchecked);
    // taLeftJustify puts the caption on the left. Right-to-left layout achieves this by moving the
    // check indicator to the right of the caption.
    box_->setLayoutDirection(box.Alignment() == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
  }

 private:
  QCheckBox* box_ = nullptr;
};

class TRadioButtonView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    radio_ = new QRadioButton(parentArea);
    // The model unchecks the siblings itself.
    radio_->setAutoExclusive(false);
    return radio_;
  }
  void SyncContent() override {
    auto& radio = static_cast<TRadioButton&>(*Control());
    ShowCaption(*radio_, Shown(radio, radio.Caption()));
    // Because auto-exclusivity is off, Qt never unchecks this button on its own; its state always
    // mirrors Checked.
    radio_->setChecked(radio.Checked());
  }

 private:
  QRadioButton* radio_ = nullptr;
};

QIcon IconOf(const TBitmap* bitmap, int numGlyphs) {
  // A missing or empty bitmap gives a null icon, which TToolButtonView tests for when choosing its
  // style.
  if (bitmap == nullptr || bitmap->Empty()) return QIcon();
  QImage image = ToQImage(*bitmap);
  // A multi-glyph bitmap is treated as a strip of equal-width glyphs side by side, and only the
  // first is shown. A 64-pixel-wide strip with 4 glyphs gives a 16-pixel-wide icon taken from x =
  // 0.
  if (numGlyphs > 1) image = image.copy(0, 0, bitmap->Width() / numGlyphs, bitmap->Height());
  return QIcon(QPixmap::fromImage(image));
}

class TToolButtonView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    button_ = new QToolButton(parentArea);
    button_->setFocusPolicy(Qt::NoFocus);
    return button_;
  }
  void SyncContent() override {
    auto& tool = static_cast<TToolButton&>(*Control());
    TToolBar* bar = tool.ToolBar();
    const bool separator = tool.IsSeparator();
    // A separator is always disabled, whatever the model's Enabled says.
    button_->setEnabled(!separator && tool.Enabled());
    button_->setAutoRaise(separator || (bar != nullptr && bar->Flat()));
    QIcon icon;
    // An icon is taken only when the bar has an image list and ImageIndex lies in [0, Count). Any
    // other index leaves the button without an icon.
    if (!separator && bar != nullptr && bar->Images() != nullptr && tool.ImageIndex() >= 0 &&
        tool.ImageIndex() < bar->Images()->Count()) {
      icon = IconOf(&bar->Images()->Image(tool.ImageIndex()), 1);
    }
    button_->setIcon(icon);
    // Captions show when the button has no bar, when the bar asks for captions, or when there is
    // no icon, so a button without an image still shows its text.
    const bool captions = bar == nullptr || bar->ShowCaptions() || icon.isNull();
    ShowCaption(*button_, separator || !captions ? QString() : WithoutAccelerator(Shown(tool, tool.Caption())));
    // Three outcomes: captions with an icon give text under the icon, captions without an icon
    // give text only, and no captions give icon only.
    button_->setToolButtonStyle(captions && !icon.isNull() ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // A separator ends here too, because its icon is null, but its caption was set to empty.
    if (captions && icon.isNull()) button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Only tbsCheck buttons are checkable; Down drives the checked look.
    button_->setCheckable(tool.Style() == tbsCheck);
    button_->setChecked(tool.Down());
  }

 private:
  QToolButton* button_ = nullptr;
};

class TSpeedButtonView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    button_ = new QToolButton(parentArea);
    button_->setFocusPolicy(Qt::NoFocus);
    // Unlike a tool button, a speed button always shows its caption beside its glyph.
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button_;
  }
  void SyncContent() override {
    auto& speed = static_cast<TSpeedButton&>(*Control());
    ShowCaption(*button_, WithoutAccelerator(Shown(speed, speed.Caption())));
    button_->setIcon(IconOf(speed.Glyph(), speed.NumGlyphs()));
    button_->setAutoRaise(speed.Flat());
    // A speed button is checkable only when GroupIndex is nonzero; Down then drives its checked
    // look.
    button_->setCheckable(speed.GroupIndex() != 0);
    button_->setChecked(speed.Down());
  }

 private:
  QToolButton* button_ = nullptr;
};

// ---- Texts and lists -------------------------------------------------------------------

class TEditView : public TControlView {
 public:
  using TControlView::TControlView;

  // The press moves the focus (an edit keeps its caret where the user
  // points) and puts the caret there.
  bool MousePress(QMouseEvent& event) override {
    if (event.button() != Qt::LeftButton) return TControlView::MousePress(event);
    FocusByMouse();
    auto* edit = dynamic_cast<TCustomEdit*>(Control());
    // The caret is moved only when Focused reports the edit as focused after FocusByMouse. A press
    // that only brings focus does not set the selection.
    if (edit != nullptr && edit_ != nullptr && Focused(edit)) {
      // Qt gives a character position, but the model's SelStart counts bytes, so the position is
      // converted before it is delivered.
      const int at = BytesBefore(*edit, edit->Text(), edit_->cursorPositionAt(event.position().toPoint()));
      Deliver([edit, at] {
        edit->SetSelStart(at);
        edit->SetSelLength(0);
      });
    }
    // After any caret delivery, the press is still passed on to the base handling.
    return TControlView::MousePress(event);
  }

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    edit_ = new QLineEdit(parentArea);
    return edit_;
  }
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  void SyncContent() override {
    auto& edit = static_cast<TCustomEdit&>(*Control());
    const QString text = Shown(edit, edit.Text());
    // Text is set only when it differs from what the widget shows, so a sync does not needlessly
    // replace the line edit's contents.
    if (edit_->text() != text) edit_->setText(text);
    // Any nonzero PasswordChar switches to Qt's password echo mode; the character itself is not
    // used.
    edit_->setEchoMode(edit.PasswordChar() != 0 ? QLineEdit::Password : QLineEdit::Normal);
    edit_->setReadOnly(edit.ReadOnly());
    // The model's selection is in bytes and is converted to widget characters. With a single-byte
    // code page, SelStart 2 and SelLength 3 give start 2 and length 3, which selects characters 2
    // to 4.
    const int start = CharsBefore(edit, edit.Text(), edit.SelStart());
    const int length = CharsBefore(edit, edit.Text(), edit.SelStart() + edit.SelLength()) - start;
    if (length > 0) {
      edit_->setSelection(start, length);
    } else {
      edit_->setCursorPosition(start);
    }
  }

 private:
  QLineEdit* edit_ = nullptr;
};

class TMemoView : public TControlView {
 public:
  using TControlView::TControlView;

  bool MousePress(QMouseEvent& event) override {
    // A memo takes focus on a left press but, unlike an edit, sends no caret position to the
    // model.
    if (event.button() == Qt::LeftButton) FocusByMouse();
    return TControlView::MousePress(event);
  }

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    memo_ = new QPlainTextEdit(parentArea);
    return memo_;
  }
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  void SyncContent() override {
    auto& memo = static_cast<TMemo&>(*Control());
    QString text = Shown(memo, memo.Text());
    // The model's CR LF pairs become LF, matching what toPlainText returns. Otherwise the
    // comparison on the next line would never match, and the text would be replaced on every sync.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (memo_->toPlainText() != text) memo_->setPlainText(text);
    memo_->setReadOnly(memo.ReadOnly());
    // WordWrap chooses between wrapping at the widget's width and no wrapping at all.
    memo_->setLineWrapMode(memo.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  }

 private:
  QPlainTextEdit* memo_ = nullptr;
};

// A combo box whose list opens through the model (OnDropDown may fill it)
// and whose pick goes through SelectItem, as a script's `choose` does.
class TModelComboBox : public QComboBox {
 public:
  TModelComboBox(QWidget* parent, std::function<void(bool)> dropped)
      : QComboBox(parent), dropped_(std::move(dropped)) {}
  void showPopup() override {
    // The model hears of the drop before Qt opens the list, so items it adds on the way are in
    // place when the list appears.
    dropped_(true);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    // The model hears of the close only after Qt has hidden the list.
    QComboBox::hidePopup();
    dropped_(false);
  }

 private:
  std::function<void(bool)> dropped_;
};

class TComboBoxView : public TControlView {
 public:
  using TControlView::TControlView;

  // Qt opens the list; the model hears of it in showPopup.
  bool MousePress(QMouseEvent& event) override {
    if (event.button() == Qt::LeftButton) {
      FocusByMouse();
      // Returning false leaves a left press to Qt, which opens the list itself; the model learns
      // of the drop through showPopup.
      return false;
    }
    return TControlView::MousePress(event);
  }
  // Releases are also left to Qt, so its own item picking completes.
  bool MouseRelease(QMouseEvent&) override { return false; }

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    combo_ = new TModelComboBox(parentArea, [this](bool dropped) { Dropped(dropped); });
    // activated fires for user picks, not for the setCurrentIndex calls in SyncContent, so a sync
    // does not feed back into Chosen.
    QObject::connect(combo_, QOverload<int>::of(&QComboBox::activated), combo_, [this](int index) { Chosen(index); });
    return combo_;
  }
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  void SyncContent() override {
    auto& combo = static_cast<TCustomComboBox&>(*Control());
    QStringList items;
    for (int i = 0; i < combo.Items().Count(); ++i) items << Shown(combo, combo.Items()[i]);
    QStringList present;
    for (int i = 0; i < combo_->count(); ++i) present << combo_->itemText(i);
    // The list is rebuilt only when its texts differ. Clearing resets Qt's current index, which is
    // why setCurrentIndex follows unconditionally.
    if (items != present) {
      combo_->clear();
      combo_->addItems(items);
    }
    combo_->setEditable(combo.HasEditPart());
    // An ItemIndex of -1 leaves the combo box with no current item.
    combo_->setCurrentIndex(combo.ItemIndex());
    if (combo.HasEditPart()) combo_->setEditText(Shown(combo, combo.Text()));
    // The visible item count is never set below 1.
    combo_->setMaxVisibleItems(std::max(1, combo.DropDownCount()));
    // The list opens and closes with the model's (F4, Alt+Down, a pick).
    const bool shown = combo_->view()->isVisible();
    // The list is opened to match the model only while the combo box itself is visible.
    if (combo.DroppedDown() && !shown && combo_->isVisible()) combo_->showPopup();
    if (!combo.DroppedDown() && shown) combo_->hidePopup();
  }

 private:
  void Dropped(bool dropped) {
    auto* combo = dynamic_cast<TCustomComboBox*>(Control());
    // showPopup and hidePopup called from SyncContent re-enter here; the Syncing check, and the
    // check that the model already agrees, keep such echoes from being delivered back.
    if (Syncing() || combo == nullptr || combo->DroppedDown() == dropped) return;
    Deliver([combo, dropped] { combo->SetDroppedDown(dropped); });
    SyncAll();
  }
  void Chosen(int index) {
    auto* combo = dynamic_cast<TCustomComboBox*>(Control());
    if (Syncing() || combo == nullptr) return;
    // An index outside the model's items is not delivered, but the sync still runs.
    if (index >= 0 && index < combo->Items().Count()) Deliver([combo, index] { combo->SelectItem(index); });
    // A refused pick shows the old item again.
    SyncAll();
  }

  TModelComboBox* combo_ = nullptr;
};

class TListBoxView : public TControlView {
 public:
  using TControlView::TControlView;

  bool MousePress(QMouseEvent& event) override {
    if (event.button() != Qt::LeftButton) return TControlView::MousePress(event);
    FocusByMouse();
    auto* list = dynamic_cast<TCustomListBox*>(Control());
    if (list == nullptr) return true;
    // indexAt works in viewport coordinates, so the press point is mapped from the list widget to
    // its viewport first.
    const QPoint at = list_->viewport()->mapFrom(list_, event.position().toPoint());
    const int index = list_->indexAt(at).row();
    if (index >= 0 && index < list->Count()) {
      const TShiftState shift = ShiftStateOf(event.modifiers());
      // The modifiers go along with the click, so the model decides how shift or ctrl presses
      // change the selection.
      Deliver([list, index, shift] { list->ClickItem(index, shift); });
    }
    // The press is consumed even when it misses every item, so Qt's own selection handling never
    // runs.
    return true;
  }
  bool MouseRelease(QMouseEvent&) override { return true; }

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    list_ = new QListWidget(parentArea);
    // Multi-selection lets SyncContent set any pattern of selected rows. The rows shown as
    // selected always come from the model.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    return list_;
  }
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  void SyncContent() override {
    auto& list = static_cast<TCustomListBox&>(*Control());
    QStringList items;
    for (int i = 0; i < list.Count(); ++i) items << Shown(list, list.Items()[i]);
    // The rows are compared text by text, and the widget is rebuilt only on a difference, which
    // keeps its scroll position otherwise.
    bool same = list_->count() == items.size();
    for (int i = 0; same && i < list_->count(); ++i) same = list_->item(i)->text() == items[i];
    if (!same) {
      list_->clear();
      list_->addItems(items);
    }
    for (int i = 0; i < list_->count(); ++i) {
      // A single-select list highlights only ItemIndex; a multi-select list follows Selected for
      // each row.
      list_->item(i)->setSelected(list.MultiSelect() ? list.Selected(i) : i == list.ItemIndex());
    }
    // The view is scrolled to ItemIndex only when it names an existing row.
    if (list.ItemIndex() >= 0 && list.ItemIndex() < list_->count()) {
      list_->scrollToItem(list_->item(list.ItemIndex()));
    }
  }

 private:
  QListWidget* list_ = nullptr;
};

// ---- Pages and bars ----------------------------------------------------------------------

// A page control: its tabs above the sheets, which the model places and
// shows; a press on a tab selects it through the model (a handler may veto
// the change, and the tab bar then shows the page that stayed).
class TPageControlView : public TControlView {
 public:
  using TControlView::TControlView;

  bool MousePress(QMouseEvent& event) override {
    if (event.button() != Qt::LeftButton) return TControlView::MousePress(event);
    // The press arrives in the outer widget's coordinates and is mapped into the tab bar's before
    // tabAt looks it up.
    const QPoint at = tabs_->mapFrom(Widget(), event.position().toPoint());
    const int tab = tabs_->tabAt(at);
    // A press outside any tab is consumed without changing the page.
    if (tab < 0) return true;
    auto* pages = dynamic_cast<TPageControl*>(Control());
    FocusByMouse();
    Deliver([pages, tab] { pages->SelectTab(tab); });
    // The sync runs right after the delivery, so the tab bar shows whichever page the model kept.
    SyncAll();
    return true;
  }
  bool MouseRelease(QMouseEvent&) override { return true; }

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    auto* widget = new QWidget(parentArea);
    // The tab bar is a child of a plain widget. The sheets are placed separately by the model, so
    // this widget holds only the tabs.
    tabs_ = new QTabBar(widget);
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->setDrawBase(false);
    return widget;
  }
  void SyncContent() override {
    auto& pages = static_cast<TPageControl&>(*Control());
    std::vector<QString> captions;
    for (int i = 0; i < pages.PageCount(); ++i) {
      TTabSheet* sheet = pages.Pages(i);
      // Hidden tabs are skipped, so tab positions count visible sheets only, and TabIndex is used
      // as a position among them.
      if (sheet->TabVisible()) captions.push_back(WithoutAccelerator(Shown(*sheet, sheet->Caption())));
    }
    while (tabs_->count() > static_cast<int>(captions.size())) tabs_->removeTab(tabs_->count() - 1);
    // Existing tabs are reused: surplus tabs were removed from the end, missing ones are added,
    // and every tab's text is then set again.
    for (size_t i = 0; i < captions.size(); ++i) {
      if (static_cast<int>(i) >= tabs_->count()) tabs_->addTab(captions[i]);
      tabs_->setTabText(static_cast<int>(i), captions[i]);
    }
    tabs_->setCurrentIndex(pages.TabIndex());
    // The sheets sit below the tabs, where the model puts them.
    const int top = pages.PageCount() > 0 ? pages.Pages(0)->Top() : 24;
    tabs_->setGeometry(2, 0, std::max(0, pages.Width() - 4), std::max(top - 2, 0));
    // Lowered so that sibling sheets stack above the tab bar.
    tabs_->lower();
  }

 private:
  QTabBar* tabs_ = nullptr;
};

// A status bar draws its panels (or its simple text) itself.
class TStatusBarWidget : public QFrame {
 public:
  explicit TStatusBarWidget(QWidget* parent) : QFrame(parent) {}
  TStatusBar* bar = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    if (bar == nullptr) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Content is inset 2 pixels on every side of the frame.
    const QRect area = rect().adjusted(2, 2, -2, -2);
    if (bar->SimplePanel()) {
      // In simple mode only SimpleText is drawn, and the panels are skipped.
      painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, Shown(*bar, bar->SimpleText()));
      return;
    }
    int x = area.left();
    const TStatusPanels& panels = bar->Panels();
    for (int i = 0; i < panels.Count(); ++i) {
      const TStatusPanel* panel = panels.Items(i);
      const bool last = i == panels.Count() - 1;
      // Each panel but the last uses its own Width, and the last takes whatever is left. For a
      // 200-wide bar the area runs from x 2 to 197; after panels of 50 and 60, x is 112, so the
      // last is 85 wide.
      const int width = last ? std::max(area.right() - x, 0) : panel->Width();
      const QRect cell(x, area.top(), width, area.height());
      // The border is drawn shrunk by 2 pixels on the right and 1 at the bottom, which leaves a
      // gap before the next cell.
      painter.drawRect(cell.adjusted(0, 0, -2, -1));
      painter.drawText(cell.adjusted(3, 0, -3, 0), static_cast<int>(AlignmentOf(panel->Alignment()) | Qt::AlignVCenter),
                       Shown(*bar, panel->Text()));
      x += width;
    }
  }
};

class TStatusBarView : public TControlView {
 public:
  using TControlView::TControlView;

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    widget_ = new TStatusBarWidget(parentArea);
    // The widget keeps a plain pointer to the model bar. It reads the panels directly when it
    // paints, and Detached clears the pointer.
    widget_->bar = static_cast<TStatusBar*>(Control());
    return widget_;
  }
  // Sync only schedules a repaint, since paintEvent reads the bar's state itself.
  void SyncContent() override { widget_->update(); }
  void Detached() override {
    // With the pointer cleared, paintEvent draws only the frame and nothing of the detached bar.
    if (Widget() != nullptr) widget_->bar = nullptr;
  }

 private:
  TStatusBarWidget* widget_ = nullptr;
};

// ---- List and tree views ------------------------------------------------------------------

// A list view's items in report rows (caption, then the sub-items); a press
// on an item selects it through the view (SetSelected), as `choose` does.
class TListViewView : public TControlView {
 public:
  using TControlView::TControlView;

  bool MousePress(QMouseEvent& event) override {
    if (event.button() != Qt::LeftButton) return TControlView::MousePress(event);
    FocusByMouse();
    auto* view = dynamic_cast<TListView*>(Control());
    // Positions are mapped to viewport coordinates because indexAt works in them.
    const QModelIndex index = tree_->indexAt(tree_->viewport()->mapFrom(tree_, event.position().toPoint()));
    // The row must also exist in the model's items, because the widget was built at the last sync.
    if (view != nullptr && index.isValid() && index.row() < view->Items().Count()) {
      TListItem* item = view->Items().Item(index.row());
      Deliver([view, item] { view->SetSelected(item); });
    }
    return true;
  }
  bool MouseRelease(QMouseEvent&) override { return true; }
  bool MouseDoubleClick(QMouseEvent& event) override {
    auto* view = dynamic_cast<TListView*>(Control());
    // The double click goes to the model as DblClick; Qt's own handling is bypassed by returning
    // true.
    if (event.button() == Qt::LeftButton && view != nullptr) Deliver([view] { view->DblClick(); });
    return true;
  }

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    tree_ = new QTreeWidget(parentArea);
    tree_->setRootIsDecorated(false);
    // Multi-selection lets SyncContent mark exactly the items the model reports as selected.
    tree_->setSelectionMode(QAbstractItemView::MultiSelection);
    return tree_;
  }
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  void SyncContent() override {
    auto& view = static_cast<TListView&>(*Control());
    // There is always at least one column, so captions show even when no columns are defined.
    const int columns = std::max(1, view.Columns().Count());
    QStringList headers;
    for (int c = 0; c < view.Columns().Count(); ++c) headers << Shown(view, view.Columns().Items(c)->Caption());
    tree_->setColumnCount(columns);
    tree_->setHeaderLabels(headers);
    // Headers show only in report style, with ShowColumnHeaders on and at least one column
    // caption.
    tree_->setHeaderHidden(view.ViewStyle() != vsReport || !view.ShowColumnHeaders() || headers.isEmpty());
    for (int c = 0; c < view.Columns().Count(); ++c) tree_->setColumnWidth(c, view.Columns().Items(c)->Width());
    // Every sync rebuilds all rows, so selection and contents always come straight from the model.
    tree_->clear();
    for (int i = 0; i < view.Items().Count(); ++i) {
      const TListItem* item = view.Items().Item(i);
      QStringList texts{Shown(view, item->Caption())};
      // Sub-items fill the columns after the caption, and any extras are dropped. With 3 columns,
      // an item with 5 sub-items shows its caption and the first 2.
      for (int c = 0; c + 1 < columns && c < item->SubItems().Count(); ++c) texts << Shown(view, item->SubItems()[c]);
      auto* row = new QTreeWidgetItem(tree_, texts);
      row->setSelected(item->Selected());
    }
  }

 private:
  QTreeWidget* tree_ = nullptr;
};

// A tree view's nodes; a press selects a node through the view, a double
// click opens or closes it through the node.
class TTreeViewView : public TControlView {
 public:
  using TControlView::TControlView;

  bool MousePress(QMouseEvent& event) override {
    if (event.button() != Qt::LeftButton) return TControlView::MousePress(event);
    FocusByMouse();
    auto* view = dynamic_cast<TTreeView*>(Control());
    TTreeNode* node = NodeAt(event);
    if (view != nullptr && node != nullptr) Deliver([view, node] { view->SetSelected(node); });
    return true;
  }
  bool MouseRelease(QMouseEvent&) override { return true; }
  bool MouseDoubleClick(QMouseEvent& event) override {
    TTreeNode* node = NodeAt(event);
    // Only a node with children is toggled; the new expanded state reaches the widget at the next
    // sync.
    if (event.button() == Qt::LeftButton && node != nullptr && node->HasChildren()) {
      Deliver([node] { node->SetExpanded(!node->Expanded()); });
    }
    return true;
  }

 protected:
  QWidget* CreateWidget(QWidget* parentArea) override {
    tree_ = new QTreeWidget(parentArea);
    tree_->setHeaderHidden(true);
    return tree_;
  }
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  void SyncContent() override {
    auto& view = static_cast<TTreeView&>(*Control());
    // The tree and the item-to-node map are rebuilt together, because clear deletes the old items
    // the map points to.
    tree_->clear();
    nodes_.clear();
    std::unordered_map<const TTreeNode*, QTreeWidgetItem*> made;
    // Parents come before their children in the nodes' absolute order.
    for (int i = 0; i < view.Items().Count(); ++i) {
      TTreeNode* node = view.Items().Item(i);
      // A node whose parent has no item yet, a root node for example, becomes a top-level item.
      auto parent = made.find(node->Parent());
      auto* item = parent != made.end() ? new QTreeWidgetItem(parent->second) : new QTreeWidgetItem(tree_);
      item->setText(0, Shown(view, node->Text()));
      made[node] = item;
      nodes_[item] = node;
    }
    // Expansion and selection are applied after every item exists; only the model's Selected node
    // is marked.
    for (const auto& [node, item] : made) {
      item->setExpanded(node->Expanded());
      item->setSelected(node == view.Selected());
    }
  }

 private:
  TTreeNode* NodeAt(QMouseEvent& event) const {
    QTreeWidgetItem* item = tree_->itemAt(tree_->viewport()->mapFrom(tree_, event.position().toPoint()));
    auto found = nodes_.find(item);
    // Returns null when the press missed every item, when the item is not in the map, or when the
    // view has no control.
    return found != nodes_.end() && Control() != nullptr ? found->second : nullptr;
  }

  QTreeWidget* tree_ = nullptr;
  // Maps widget items to model nodes for hit tests; it is valid only until the next SyncContent.
  std::unordered_map<const QTreeWidgetItem*, TTreeNode*> nodes_;
};

}  // namespace

// Most derived first: the first class the control is decides.
std::unique_ptr<TControlView> CreateView(TFormWindow& window, TControl& control) {
  TControl* c = &control;
  // Grids get their view from CreateGridView rather than from a class in this file.
  if (dynamic_cast<TCustomGrid*>(c) != nullptr) return CreateGridView(window, static_cast<TCustomGrid&>(control));
  // The checks run in order, and the first match wins, so a class must be tested before any of its
  // bases. For example, TRadioGroup is tested before TGroupBox.
  if (dynamic_cast<TPageControl*>(c) != nullptr) return std::make_unique<TPageControlView>(window, control);
  if (dynamic_cast<TMemo*>(c) != nullptr) return std::make_unique<TMemoView>(window, control);
  if (dynamic_cast<TCustomEdit*>(c) != nullptr) return std::make_unique<TEditView>(window, control);
  if (dynamic_cast<TCustomComboBox*>(c) != nullptr) return std::make_unique<TComboBoxView>(window, control);
  if (dynamic_cast<TCustomListBox*>(c) != nullptr) return std::make_unique<TListBoxView>(window, control);
  if (dynamic_cast<TCustomCheckBox*>(c) != nullptr) return std::make_unique<TCheckBoxView>(window, control);
  if (dynamic_cast<TRadioButton*>(c) != nullptr) return std::make_unique<TRadioButtonView>(window, control);
  if (dynamic_cast<TButton*>(c) != nullptr) return std::make_unique<TButtonView>(window, control);
  if (dynamic_cast<TRadioGroup*>(c) != nullptr) return std::make_unique<TRadioGroupView>(window, control);
  if (dynamic_cast<TGroupBox*>(c) != nullptr) return std::make_unique<TGroupBoxView>(window, control);
  if (dynamic_cast<TListView*>(c) != nullptr) return std::make_unique<TListViewView>(window, control);
  if (dynamic_cast<TTreeView*>(c) != nullptr) return std::make_unique<TTreeViewView>(window, control);
  if (dynamic_cast<TStatusBar*>(c) != nullptr) return std::make_unique<TStatusBarView>(window, control);
  if (dynamic_cast<TToolButton*>(c) != nullptr) return std::make_unique<TToolButtonView>(window, control);
  if (dynamic_cast<TSpeedButton*>(c) != nullptr) return std::make_unique<TSpeedButtonView>(window, control);
  if (dynamic_cast<TLabel*>(c) != nullptr) return std::make_unique<TLabelView>(window, control);
  if (dynamic_cast<TPanel*>(c) != nullptr) return std::make_unique<TPanelView>(window, control);
  if (dynamic_cast<TBevel*>(c) != nullptr) return std::make_unique<TBevelView>(window, control);
  // Any other windowed control becomes a plain container.
  if (dynamic_cast<TWinControl*>(c) != nullptr) return std::make_unique<TContainerView>(window, control);
  // A control that matches none of the checks gets a view that shows its caption.
  return std::make_unique<TGraphicView>(window, control);
}

}  // namespace pellor::qt
