// The real window of one form: its top-level widget, its menu bar, and the
// views of every control on it (control_view.h), made when the form is first
// shown and kept in step until the form goes away.
#ifndef PELLOR_GUI_QT_FORM_WINDOW_H_
#define PELLOR_GUI_QT_FORM_WINDOW_H_

#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gui/qt/control_view.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace pellor::qt {

class TQtPlatformCore;

class TFormWindow : public TComponentObserver {
 public:
  TFormWindow(TQtPlatformCore& core, TCustomForm& form);
  ~TFormWindow() override;
  TFormWindow(const TFormWindow&) = delete;
  TFormWindow& operator=(const TFormWindow&) = delete;

  TCustomForm* Form() const { return form_; }
  QWidget* TopLevel() const;
  TQtPlatformCore& Core() const { return core_; }

  void Show(bool modal);
  void Hide();
  void Raise();

  // The view of a control of this form; nullptr when it has none.
  TControlView* ViewOf(const TControl* control) const;
  // Makes the views of `parent`'s children that have none and places every
  // child's widget under the parent's.
  void Reconcile(TWinControl& parent);
  // A control's parent changed: move its widget or, when its new parent is
  // not on this form, drop its view (and those of its children).
  void Reparent(TControl& control);
  void DropView(TControl& control);
  // The control went away: its view goes when the running event is done.
  void ForgetView(const TControl* control);
  // The widget the model's focused control shows in gets Qt's focus.
  void SyncFocus();
  void SyncMenuBar();

  void PropertyChanged(TComponent& component, std::string_view property) override;
  void ComponentDestroying(TComponent& component) override;

 private:
  void MakeView(TControl& control, QWidget* parentArea);
  void WatchMenu(TMenuItem* item);
  void UnwatchMenus();

  TQtPlatformCore& core_;
  TCustomForm* form_;
  std::unordered_map<const TControl*, std::unique_ptr<TControlView>> views_;
  TControlView* formView_ = nullptr;
  // The main menu and its items, which this window listens to for its
  // menu bar.
  std::vector<TComponent*> watchedMenus_;
  // The context of a pending rebuild of the menu bar, which goes with the
  // window.
  QObject menuSync_;
  bool menuSyncPending_ = false;
};

// Fills `menu` with the items below `item` (enabled, checked, captions with
// their shortcuts); each action carries its TMenuItem. Sub-menus fill when
// they open, after their item's OnClick has had its say (`clickParents`:
// as a main menu's items do; a pop-up menu's caller clicks the choice).
void FillMenu(QMenu& menu, TMenuItem& item, TQtPlatformCore& core, bool clickParents);
// The model's item behind an action of FillMenu.
TMenuItem* MenuItemOf(QAction* action);

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_FORM_WINDOW_H_
