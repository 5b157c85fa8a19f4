// Small interfaces through which a host or a front end sees and drives
// controls that are none of the platform's own classes, without knowing
// their headers: a control built of several parts implements them.
#ifndef PELLOR_UI_USER_STATE_H_
#define PELLOR_UI_USER_STATE_H_

#include <string>
#include <vector>

#include "platform/rtl/stringlist.h"

namespace pellor {

// A control offering items of which the user chooses one (a radio group
// built of buttons of its own).
class IItemChoice {
 public:
  virtual ~IItemChoice() = default;
  virtual const TStringList& ChoiceItems() const = 0;
  // -1 for none.
  virtual int ChoiceIndex() const = 0;
  // The user clicks item `index` through the control's own click path.
  // EComponentError when out of range.
  virtual void ClickChoice(int index) = 0;
};

// What a user sees of a compound control that its parts do not show on
// their own (which of its modes is on, which values it stands for). Texts
// are in the code page of the control's font.
class IUserState {
 public:
  struct Entry {
    std::string name;
    std::vector<std::string> texts;  // one text, or the lines of a list
    bool isList = false;
  };
  virtual ~IUserState() = default;
  virtual std::vector<Entry> UserState() const = 0;
};

}  // namespace pellor

#endif  // PELLOR_UI_USER_STATE_H_
