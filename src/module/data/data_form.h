// What the data modules need of the program form that owns them.
//
// The data modules react to dataset events, and several of those reactions
// belong to the form: whether it is adding or editing, whether the required
// fields are filled, which grid rows the user selected, what the host handed
// over at start, what the user's settings document presets, which user
// fields take a default, and the colours of records. This is all they know
// of the form; the program forms implement it, and tests use a small form
// of their own.
#ifndef PEVF_DATA_DATA_FORM_H_
#define PEVF_DATA_DATA_FORM_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/variant.h"
#include "platform/ui/platform.h"

namespace pellor {
class TDataSet;
}

namespace pevf {

class TCodeConverter;
class TUDFFields;

// The form's record state, which follows its commands rather than the
// dataset (a record being added stays "insert" through a failed post).
enum class TRecordState : uint8_t { kBrowse, kEdit, kInsert };

class IDataForm {
 public:
  virtual TRecordState RecordState() const = 0;
  // Checks the required fields before a post and shows what is missing;
  // false stops the post.
  virtual bool CheckRequiredFields() = 0;
  // The current record of the main dataset changed (scroll, open).
  virtual void RecordChanged() = 0;

  // ---- the browse grid ----
  // Whether the grid has the main dataset's current row among its selected rows.
  virtual bool GridRowSelected() const = 0;
  virtual void GridUnselectAll() = 0;
  // Whether clicking a column title sorts by that column.
  virtual bool TitleSortAllowed() const = 0;
  // The items of the combo box that the grid's control for `fieldName`
  // names; false when that control is no combo box of the form.
  virtual bool GridComboItems(std::string_view fieldName, std::vector<std::string>& items) const = 0;

  // ---- what a new record starts with ----
  // The host's start data: a two-dimensional array, row 0 the field names,
  // row 1 the values; empty when none was handed over.
  virtual pellor::Variant StartData() const = 0;
  // The default texts the user's settings document keeps for the form's
  // combo-box editors, as (field name, text).
  virtual std::vector<std::pair<std::string, std::string>> SettingsDefaultTexts() const = 0;
  // The user-field definitions of the program that take a value once when a
  // record is created (kind "Z01", no related fields); null when none.
  virtual const TUDFFields* UdfDefaultDefinitions() = 0;

  // ---- colours of records ----
  // No form has colour components yet, so colour management is off unless a
  // form turns it on and answers the calls below.
  virtual bool ColorManagementOn() const { return false; }
  // Re-reads the colour of the current record (after adding one).
  virtual void RereadRecordColor() {}
  // Re-runs the colour query with the form's current condition and order.
  virtual void RequeryColors() {}
  // Lets the colour components follow the colour dataset.
  virtual void RefreshColorComponents() {}
  // Shows the colours of the colour dataset's current row.
  virtual void ApplyRecordColors(pellor::TDataSet&) {}
  // True while the form still has a start text to act on; colours wait.
  virtual bool StartTextPending() const = 0;

  // ---- texts and dialogs ----
  // The form's code-page converter; null converts nothing.
  virtual const TCodeConverter* Converter() const = 0;
  // The text of `key` in the language package of class `className`, or
  // `defaultText` when the package has none.
  virtual std::string LanguageText(std::string_view className, std::string_view key,
                                   std::string_view defaultText) const = 0;
  // A message dialog in the form's name and font; the modal result.
  virtual int ShowMessageDialog(const std::string& text, pellor::DialogKind kind, const std::vector<int>& buttons) = 0;

 protected:
  ~IDataForm() = default;
};

}  // namespace pevf

#endif  // PEVF_DATA_DATA_FORM_H_
