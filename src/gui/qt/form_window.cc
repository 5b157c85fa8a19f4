#include "gui/qt/form_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/qt/control_text.h"
#include "gui/qt/qt_platform_core.h"
#include "platform/rtl/codepage.h"

namespace pellor::qt {
namespace {

constexpr const char* kMenuItemProperty = "pellorMenuItem";

// The client area of a window: a size the user gives it goes to the form.
class TClientArea : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void(QSize)> resized;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (resized) resized(event->size());
  }
};

// The top-level widget: the menu bar over the client area, whose size is
// the form's client size. Its close box asks the form, as Alt+F4 does.
class TFormWidget : public QWidget {
 public:
  explicit TFormWidget(TFormWindow& window) : window_(&window) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    menuBar_->hide();
    client_ = new TClientArea(this);
    client_->setAutoFillBackground(true);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client_);
  }

  QMenuBar* MenuBar() const { return menuBar_; }
  TClientArea* Client() const { return client_; }

  // Gives the client area the form's client size; only a sizeable window
  // lets the user change it afterwards.
  void Fit(int clientWidth, int clientHeight, bool sizeable) {
    if (sizeable) {
      client_->setMinimumSize(1, 1);
      client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      const int bar = menuBar_->isVisibleTo(this) ? menuBar_->sizeHint().height() : 0;
      resize(clientWidth, clientHeight + bar);
    } else {
      client_->setFixedSize(clientWidth, clientHeight);
      adjustSize();
    }
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The window stays until the model hides or frees the form; a modal
    // form answers Cancel, a blocked one refuses.
    event->ignore();
    TCustomForm* form = window_ != nullptr ? window_->Form() : nullptr;
    if (form == nullptr) return;
    window_->Core().Deliver([form] { form->CloseByUser(); });
  }

 public:
  // The window went before this widget (which waits to be deleted).
  void Forget() { window_ = nullptr; }

 private:
  TFormWindow* window_;
  QMenuBar* menuBar_;
  TClientArea* client_;
};

class TFormView : public TControlView {
 public:
  TFormView(TFormWindow& window, TCustomForm& form) : TControlView(window, form), form_(form) {}

  QWidget* ChildArea() const override { return widget_ != nullptr ? widget_->Client() : nullptr; }
  TFormWidget* FormWidget() const { return widget_; }

 protected:
  QWidget* CreateWidget(QWidget*) override {
    widget_ = new TFormWidget(Window());
    widget_->Client()->resized = [this](QSize size) { UserResized(size); };
    return widget_;
  }

 public:
  void SyncGeometry() override {
    if (widget_ == nullptr) return;
    SyncScope scope(*this);
    widget_->move(form_.Left(), form_.Top());
    widget_->Fit(form_.ClientWidth(), form_.ClientHeight(), Sizeable());
  }

 public:
  // A form's properties each touch one part of its window; the focus moves
  // often and must not rebuild the menu bar.
  void PropertyChanged(TComponent& component, std::string_view property) override {
    if (Control() == nullptr || widget_ == nullptr) return;
    if (property == "ActiveControl") {
      Window().SyncFocus();
    } else if (property == "Menu") {
      Window().SyncMenuBar();
    } else if (property == "Caption" || property == "WindowState") {
      SyncScope scope(*this);
      SyncWindow();
    } else if (property == "BorderStyle") {
      SyncGeometry();
    } else {
      TControlView::PropertyChanged(component, property);
    }
  }

 protected:
  void SyncContent() override {
    if (widget_ == nullptr) return;
    SyncWindow();
    Window().SyncMenuBar();
    Window().SyncFocus();
  }

 private:
  void SyncWindow() {
    widget_->setWindowTitle(DecodeText(form_.Caption(), CodePageOfControl(form_)));
    switch (form_.WindowState()) {
      case wsMinimized:
        if (widget_->isVisible()) widget_->showMinimized();
        break;
      case wsMaximized:
        if (widget_->isVisible()) widget_->showMaximized();
        break;
      case wsNormal: break;
    }
  }

  bool Sizeable() const { return form_.BorderStyle() == bsSizeable || form_.BorderStyle() == bsSizeToolWin; }

  // The user (or the window manager) sized the window: the form takes the
  // client size, and aligns its controls to it.
  void UserResized(QSize size) {
    if (Syncing() || Control() == nullptr || !Sizeable()) return;
    if (size.width() == form_.ClientWidth() && size.height() == form_.ClientHeight()) return;
    TCustomForm* form = &form_;
    Deliver([form, size] {
      form->SetClientWidth(size.width());
      form->SetClientHeight(size.height());
    });
  }

  TCustomForm& form_;
  QPointer<TFormWidget> widget_;
};

}  // namespace

TMenuItem* MenuItemOf(QAction* action) {
  if (action == nullptr) return nullptr;
  return static_cast<TMenuItem*>(action->property(kMenuItemProperty).value<void*>());
}

void FillMenu(QMenu& menu, TMenuItem& item, TQtPlatformCore& core, bool clickParents) {
  menu.clear();
  TQtPlatformCore* corePtr = &core;
  for (int i = 0; i < item.Count(); ++i) {
    TMenuItem* child = item.Items(i);
    if (!child->Visible()) continue;
    if (child->IsLine()) {
      menu.addSeparator();
      continue;
    }
    TCustomForm* form = GetOwnerForm(child);
    const int cp = form != nullptr ? CodePageOfControl(*form) : SystemCodePage();
    QString text = DecodeText(child->Caption(), cp);
    const std::string shortCut = ShortCutToText(child->ShortCut());
    if (!shortCut.empty()) text += u'\t' + QString::fromStdString(shortCut);
    QAction* action = nullptr;
    if (child->Count() > 0) {
      QMenu* sub = menu.addMenu(text);
      action = sub->menuAction();
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, child, corePtr, clickParents] {
        if (clickParents) corePtr->Deliver([child] { child->Click(); });
        FillMenu(*sub, *child, *corePtr, clickParents);
      });
    } else {
      action = menu.addAction(text);
      action->setCheckable(child->Checked() || child->AutoCheck() || child->RadioItem());
      action->setChecked(child->Checked());
    }
    action->setEnabled(child->Enabled());
    action->setProperty(kMenuItemProperty, QVariant::fromValue<void*>(child));
  }
}

// ---- TFormWindow ------------------------------------------------------------------------

TFormWindow::TFormWindow(TQtPlatformCore& core, TCustomForm& form) : core_(core), form_(&form) {
  auto view = std::make_unique<TFormView>(*this, form);
  formView_ = view.get();
  views_[&form] = std::move(view);
  formView_->Build(nullptr);
  form.AddObserver(this);
  Reconcile(form);
  formView_->SyncAll();
}

TFormWindow::~TFormWindow() {
  UnwatchMenus();
  if (form_ != nullptr) form_->RemoveObserver(this);
  if (formView_ != nullptr && static_cast<TFormView*>(formView_)->FormWidget() != nullptr) {
    static_cast<TFormView*>(formView_)->FormWidget()->Forget();
  }
  if (QWidget* top = TopLevel()) top->hide();
  // A view may be the one whose event is running (a click that freed the
  // form): each goes when the event has returned.
  for (auto& [control, view] : views_) {
    view->Detach();
    view.release()->deleteLater();
  }
  views_.clear();
}

QWidget* TFormWindow::TopLevel() const { return formView_ != nullptr ? formView_->Widget() : nullptr; }

void TFormWindow::Show(bool modal) {
  QWidget* top = TopLevel();
  if (top == nullptr) return;
  formView_->SyncAll();
  top->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  top->show();
  top->raise();
  top->activateWindow();
  SyncFocus();
}

void TFormWindow::Hide() {
  if (QWidget* top = TopLevel()) top->hide();
}

void TFormWindow::Raise() {
  if (QWidget* top = TopLevel()) {
    top->raise();
    top->activateWindow();
  }
}

TControlView* TFormWindow::ViewOf(const TControl* control) const {
  auto found = views_.find(control);
  return found != views_.end() ? found->second.get() : nullptr;
}

void TFormWindow::MakeView(TControl& control, QWidget* parentArea) {
  std::unique_ptr<TControlView> view = CreateView(*this, control);
  TControlView* made = view.get();
  views_[&control] = std::move(view);
  made->Build(parentArea);
  if (auto* windowed = dynamic_cast<TWinControl*>(&control)) Reconcile(*windowed);
}

void TFormWindow::Reconcile(TWinControl& parent) {
  TControlView* parentView = ViewOf(&parent);
  if (parentView == nullptr || parentView->ChildArea() == nullptr) return;
  QWidget* area = parentView->ChildArea();
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    if (TControlView* view = ViewOf(child)) {
      if (view->Widget() != nullptr && view->Widget()->parentWidget() != area) {
        view->Widget()->setParent(area);
        view->SyncAll();
      }
    } else {
      MakeView(*child, area);
    }
  }
  // Later controls stack above earlier ones, as they were placed.
  for (int i = 0; i < parent.ControlCount(); ++i) {
    if (TControlView* view = ViewOf(parent.Controls(i)); view != nullptr && view->Widget() != nullptr) {
      view->Widget()->raise();
    }
  }
}

void TFormWindow::Reparent(TControl& control) {
  TWinControl* parent = control.Parent();
  if (parent != nullptr && ViewOf(parent) != nullptr) {
    Reconcile(*parent);
  } else if (&control != form_) {
    DropView(control);
  }
}

void TFormWindow::DropView(TControl& control) {
  if (auto* windowed = dynamic_cast<TWinControl*>(&control)) {
    for (int i = 0; i < windowed->ControlCount(); ++i) DropView(*windowed->Controls(i));
  }
  // The view may be the one whose event is running (a click that freed its
  // control): it goes when the event has returned.
  ForgetView(&control);
}

void TFormWindow::ForgetView(const TControl* control) {
  auto found = views_.find(control);
  if (found == views_.end()) return;
  std::unique_ptr<TControlView> view = std::move(found->second);
  views_.erase(found);
  if (view.get() == formView_) formView_ = nullptr;
  view->Detach();
  view.release()->deleteLater();
}

void TFormWindow::SyncFocus() {
  if (form_ == nullptr || TopLevel() == nullptr || !TopLevel()->isVisible()) return;
  TWinControl* focused = form_->ActiveControl();
  TControlView* view = ViewOf(focused != nullptr ? static_cast<TControl*>(focused) : form_);
  QWidget* target = view != nullptr ? (view == formView_ ? formView_->ChildArea() : view->Widget()) : nullptr;
  if (target != nullptr && target != QApplication::focusWidget()) target->setFocus(Qt::OtherFocusReason);
}

void TFormWindow::UnwatchMenus() {
  for (TComponent* menu : watchedMenus_) menu->RemoveObserver(this);
  watchedMenus_.clear();
}

// The bar shows the menu's top items; what is below them is read afresh
// each time a menu opens, so only the top items are listened to.
void TFormWindow::WatchMenu(TMenuItem* root) {
  root->AddObserver(this);
  watchedMenus_.push_back(root);
  for (int i = 0; i < root->Count(); ++i) {
    root->Items(i)->AddObserver(this);
    watchedMenus_.push_back(root->Items(i));
  }
}

void TFormWindow::SyncMenuBar() {
  auto* top = formView_ != nullptr ? static_cast<TFormView*>(formView_)->FormWidget() : nullptr;
  if (top == nullptr || form_ == nullptr) return;
  UnwatchMenus();
  QMenuBar* bar = top->MenuBar();
  TMainMenu* menu = form_->Menu();
  std::vector<TMenuItem*> shown;
  if (menu != nullptr) {
    menu->AddObserver(this);
    watchedMenus_.push_back(menu);
    WatchMenu(menu->Items());
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      if (menu->Items()->Items(i)->Visible()) shown.push_back(menu->Items()->Items(i));
    }
  }
  const int codePage = CodePageOfControl(*form_);
  // The same items keep their menus (one of them may be open): only their
  // captions and states change.
  const QList<QAction*> actions = bar->actions();
  bool same = static_cast<size_t>(actions.size()) == shown.size();
  for (size_t i = 0; same && i < shown.size(); ++i) same = MenuItemOf(actions[static_cast<qsizetype>(i)]) == shown[i];
  if (!same) {
    for (QAction* action : actions) {
      if (QMenu* old = action->menu()) old->deleteLater();
    }
    bar->clear();
    TQtPlatformCore* core = &core_;
    for (TMenuItem* item : shown) {
      QMenu* sub = bar->addMenu(QString());
      sub->menuAction()->setProperty(kMenuItemProperty, QVariant::fromValue<void*>(item));
      // Opening a menu runs its item's OnClick first, which may enable or
      // rebuild what is below it.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, item, core] {
        core->Deliver([item] { item->Click(); });
        FillMenu(*sub, *item, *core, true);
      });
      QObject::connect(sub, &QMenu::triggered, sub, [core](QAction* action) {
        if (TMenuItem* chosen = MenuItemOf(action); chosen != nullptr && chosen->Count() == 0) {
          core->Deliver([chosen] { chosen->Click(); });
        }
      });
    }
  }
  const QList<QAction*> now = bar->actions();
  for (size_t i = 0; i < shown.size(); ++i) {
    QAction* action = now[static_cast<qsizetype>(i)];
    action->setText(DecodeText(shown[i]->Caption(), codePage));
    action->setEnabled(shown[i]->Enabled());
  }
  const bool visible = !shown.empty();
  if (bar->isVisibleTo(top) != visible) {
    bar->setVisible(visible);
    static_cast<TFormView*>(formView_)->SyncGeometry();
  }
}

void TFormWindow::PropertyChanged(TComponent& component, std::string_view property) {
  // Only the main menu and its items report here, often from a menu's own
  // OnClick while that menu opens: the bar is rebuilt once the event is
  // done, never under the menu that is running.
  if (menuSyncPending_) return;
  menuSyncPending_ = true;
  QTimer::singleShot(0, &menuSync_, [this] {
    menuSyncPending_ = false;
    SyncMenuBar();
  });
}

void TFormWindow::ComponentDestroying(TComponent& component) {
  if (&component == form_) {
    // The window goes with its form; nothing of it is touched afterwards.
    UnwatchMenus();
    form_ = nullptr;
    core_.ForgetWindow(static_cast<TCustomForm&>(component));
    return;
  }
  for (auto it = watchedMenus_.begin(); it != watchedMenus_.end(); ++it) {
    if (*it == &component) {
      watchedMenus_.erase(it);
      break;
    }
  }
}

}  // namespace pellor::qt
