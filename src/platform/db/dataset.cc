/*
 * Implements the storage-independent part of a dataset: field binding, opening and closing, the
 * current and edit record buffers, navigation, editing, bookmarks, searching, aggregates, and
 * notifying data sources. A storage class supplies the Internal* hooks (row count, reading,
 * posting, deleting, bookmarks, fetching more rows), and everything here works on view positions
 * through them. The cursor is kept as a position cur_ plus its bookmark curId_, so it can be found
 * again after rows are fetched or reordered. Edits go to a separate edit_ buffer, and Post hands
 * that buffer to InternalPost. Every state or data change is passed to the registered data sources
 * through DataEvent, unless DisableControls is holding events back.
 */
#include "platform/db/dataset.h"

#include <algorithm>
#include <cmath>

#include "platform/db/data_source.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"

namespace pellor {

// Always throws. When the component has a name it is put in front, so a dataset named Orders gives
// "Orders: Field 'X' not found".
void DatabaseError(const std::string& message, const TComponent* component) {
  if (component != nullptr && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Only dsEdit and dsInsert count; this decides whether reads use edit_ and whether edit-only
// operations are allowed.
bool Editing(TDataSetState state) { return state == dsEdit || state == dsInsert; }

}  // namespace

// ---- TFieldDefs -------------------------------------------------------------------

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  // Duplicate names are not checked. The new definition is returned so the caller can fill in
  // further members such as precision.
  TFieldDef def;
  def.name = std::move(name);
  def.dataType = type;
  def.size = size;
  def.required = required;
  defs_.push_back(std::move(def));
  return defs_.back();
}

// Compares names case-insensitively with SameText and returns the first match. The result is also
// the column index used by PrepareFields.
int TFieldDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameText(defs_[i].name, name)) return static_cast<int>(i);
  return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[i];
}

// ---- TDataSet: construction and fields --------------------------------------------

PELLOR_DEFINE_CLASS(TDataSet, TComponent);

// Registers Active, CodePage and every event slot with the property system under these names.
void TDataSet::DefineProperties(PropertyBuilder<TDataSet>& p) {
  p.Bool("Active", &TDataSet::Active, &TDataSet::SetActive)
      .Integer("CodePage", &TDataSet::CodePage, &TDataSet::SetCodePage)
      .Event("BeforeOpen", &TDataSet::BeforeOpen)
      .Event("AfterOpen", &TDataSet::AfterOpen)
      .Event("BeforeClose", &TDataSet::BeforeClose)
      .Event("AfterClose", &TDataSet::AfterClose)
      .Event("BeforeInsert", &TDataSet::BeforeInsert)
      .Event("AfterInsert", &TDataSet::AfterInsert)
      .Event("BeforeEdit", &TDataSet::BeforeEdit)
      .Event("AfterEdit", &TDataSet::AfterEdit)
      .Event("BeforePost", &TDataSet::BeforePost)
      .Event("AfterPost", &TDataSet::AfterPost)
      .Event("BeforeCancel", &TDataSet::BeforeCancel)
      .Event("AfterCancel", &TDataSet::AfterCancel)
      .Event("BeforeDelete", &TDataSet::BeforeDelete)
      .Event("AfterDelete", &TDataSet::AfterDelete)
      .Event("BeforeScroll", &TDataSet::BeforeScroll)
      .Event("AfterScroll", &TDataSet::AfterScroll)
      .Event("OnNewRecord", &TDataSet::OnNewRecord)
      .Event("OnCalcFields", &TDataSet::OnCalcFields)
      .Event("OnPostError", &TDataSet::OnPostError)
      .Event("OnDeleteError", &TDataSet::OnDeleteError);
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

// MarkDestroying comes first so that fields freed during destruction skip the layout event in
// RemoveField.
TDataSet::~TDataSet() {
  MarkDestroying();
  // A storage class closes in its own destructor (DestroyClose); whatever is
  // left here is only bookkeeping.
  state_ = dsInactive;
  // The list is cleared before the sources are told, so no later DataEvent from this dataset
  // reaches them; the loop walks a copy.
  std::vector<TDataSource*> sources = dataSources_;
  dataSources_.clear();
  for (TDataSource* source : sources) source->DataSetGone(this);
  // Fields that outlive the dataset are detached so they no longer point back to it or to a column
  // or calc slot.
  for (TField* field : fields_) {
    field->dataSet_ = nullptr;
    field->fieldNo_ = 0;
    field->calcSlot_ = -1;
  }
  fields_.clear();
  for (auto& hidden : hiddenColumnFields_) hidden->dataSet_ = nullptr;
}

// For storage-class destructors. Errors from InternalClose are swallowed because a destructor must
// not throw, and no Before/AfterClose or data events fire, unlike CloseCursor.
void TDataSet::DestroyClose() {
  if (state_ == dsInactive) return;
  try {
    InternalClose();
  } catch (...) {
  }
  state_ = dsInactive;
  UnbindFields();
}

// No duplicate check. Columns are bound only when PrepareFields runs.
void TDataSet::AddField(TField* field) {
  fields_.push_back(field);
}

// An unknown field is ignored.
void TDataSet::RemoveField(TField* field) {
  auto it = std::find(fields_.begin(), fields_.end(), field);
  if (it == fields_.end()) return;
  fields_.erase(it);
  // A field freed while the dataset is open (its owner going first): its
  // column keeps converting through a hidden field of the same type.
  for (auto& column : columnFields_) {
    // The replacement keeps the freed field's name, type and size, so columnFields_ never keeps a
    // dangling pointer.
    if (column != field) continue;
    std::unique_ptr<TField> hidden = CreateFieldOfType(field->DataType());
    hidden->SetFieldName(field->FieldName());
    hidden->size_ = field->Size();
    hidden->dataSet_ = this;
    column = hidden.get();
    hiddenColumnFields_.push_back(std::move(hidden));
  }
  // Links relayout only while open and not while the dataset itself is being destroyed.
  if (Active() && !Destroying()) DataEvent(deLayoutChange);
}

void TDataSet::MoveField(TField* field, int index) {
  auto it = std::find(fields_.begin(), fields_.end(), field);
  if (it == fields_.end()) return;
  fields_.erase(it);
  // Out-of-range targets are clamped: with three other fields, index 7 goes to the end (3) and -1
  // goes to the front.
  index = std::clamp(index, 0, static_cast<int>(fields_.size()));
  fields_.insert(fields_.begin() + index, field);
  if (Active()) DataEvent(deLayoutChange);
}

// Case-insensitive, and the first match wins. FieldByName turns a miss into an error carrying the
// dataset's name.
TField* TDataSet::FindField(std::string_view fieldName) const {
  for (TField* field : fields_)
    if (SameText(field->FieldName(), fieldName)) return field;
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view fieldName) const {
  TField* field = FindField(fieldName);
  if (field == nullptr) DatabaseError("Field " + Quoted(std::string(fieldName)) + " not found", this);
  return field;
}

std::vector<std::string> TDataSet::GetFieldNames() const {
  std::vector<std::string> names;
  for (TField* field : fields_) names.push_back(field->FieldName());
  return names;
}

// One name gives the bare value. Several names give an array with one element per name, indexed
// from 0 in the order given.
Variant TDataSet::FieldValues(std::string_view fieldNames) const {
  std::vector<std::string> names = SplitFieldNames(fieldNames);
  if (names.size() == 1) return FieldByName(names[0])->Value();
  Variant result = Variant::Array(static_cast<int>(names.size()) - 1);
  for (size_t i = 0; i < names.size(); ++i) result[static_cast<int>(i)] = FieldByName(names[i])->Value();
  return result;
}

// A single name with a scalar is set directly. Otherwise the array length must equal the name
// count, so "A" with a one-element array sets A to element 0. Values are written one by one, so a
// refusal on B leaves A already set.
void TDataSet::SetFieldValues(std::string_view fieldNames, const Variant& values) {
  std::vector<std::string> names = SplitFieldNames(fieldNames);
  if (names.size() == 1 && !values.IsArray()) {
    FieldByName(names[0])->SetValue(values);
    return;
  }
  if (!values.IsArray() || values.Count() != static_cast<int>(names.size())) {
    DatabaseError("The values do not match the fields " + Quoted(std::string(fieldNames)), this);
  }
  for (size_t i = 0; i < names.size(); ++i) FieldByName(names[i])->SetValue(values[static_cast<int>(i)]);
}

// When there are no persistent fields, default fields are created from FieldDefs and owned by the
// dataset, so UnbindFields can delete them again.
void TDataSet::PrepareFields() {
  defaultFields_ = fields_.empty();
  if (defaultFields_) {
    for (const TFieldDef& def : fieldDefs_.Items()) {
      TField* field = CreateFieldOfType(def.dataType, *this);
      field->fieldName_ = def.name;
      // The size is copied only when positive or for string types, so a non-string definition of
      // size 0 keeps the field class's own default.
      if (def.size > 0 || IsStringFieldType(def.dataType)) field->size_ = def.size;
      if (auto* bcd = dynamic_cast<TBCDField*>(field); bcd != nullptr && def.precision > 0) bcd->SetPrecision(def.precision);
      field->required_ = def.required;
      field->dataSet_ = this;
      fields_.push_back(field);
    }
  }
  // One entry per column. The loops below fill it with the bound field or a hidden one, so every
  // column has a field to convert through.
  columnFields_.assign(fieldDefs_.Count(), nullptr);
  hiddenColumnFields_.clear();
  calcCount_ = 0;
  for (TField* field : fields_) {
    field->fieldNo_ = 0;
    field->calcSlot_ = -1;
    // Data fields get fieldNo_ = column + 1, where 0 means unbound. Calculated, internal-calc and
    // lookup fields are numbered into calc slots, and aggregates get neither.
    switch (field->FieldKind()) {
      case fkData: {
        int column = fieldDefs_.IndexOf(field->FieldName());
        // A persistent data field whose name is not among the definitions makes the open fail.
        if (column < 0) DatabaseError("Field " + Quoted(field->FieldName()) + " not found", this);
        field->fieldNo_ = column + 1;
        columnFields_[column] = field;
        break;
      }
      case fkCalculated:
      case fkInternalCalc:
      case fkLookup: field->calcSlot_ = calcCount_++; break;
      case fkAggregate: break;
    }
  }
  // Columns with no visible field still need a converter, so a hidden field of the definition's
  // type is created for each.
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    if (columnFields_[i] != nullptr) continue;
    const TFieldDef& def = fieldDefs_[i];
    std::unique_ptr<TField> hidden = CreateFieldOfType(def.dataType);
    hidden->fieldName_ = def.name;
    hidden->size_ = def.size;
    hidden->dataSet_ = this;
    columnFields_[i] = hidden.get();
    hiddenColumnFields_.push_back(std::move(hidden));
  }
}

// Undoes PrepareFields. Default fields are collected first, because deleting each one removes it
// from fields_ while that list is being walked.
void TDataSet::UnbindFields() {
  for (TField* field : fields_) {
    field->fieldNo_ = 0;
    field->calcSlot_ = -1;
  }
  for (auto& hidden : hiddenColumnFields_) hidden->dataSet_ = nullptr;
  hiddenColumnFields_.clear();
  columnFields_.clear();
  calcCount_ = 0;
  if (defaultFields_) {
    defaultFields_ = false;
    std::vector<TField*> own;
    for (TField* field : fields_)
      if (field->Owner() == this) own.push_back(field);
    for (TField* field : own) delete field;  // leaves fields_ through RemoveField
  }
  // Both buffers are reset so no row of the closed data stays readable.
  current_ = RecordBuffer();
  edit_ = RecordBuffer();
}

// ---- open and close ----------------------------------------------------------------

void TDataSet::SetActive(bool active) {
  // Setting the current value does nothing and fires no events.
  if (active == Active()) return;
  if (active) {
    OpenCursor();
  } else {
    CloseCursor();
  }
}

// BeforeOpen fires before anything else. dsOpening is set directly, without SetState, so links see
// no state change until dsBrowse.
void TDataSet::OpenCursor() {
  Fire(BeforeOpen);
  state_ = dsOpening;
  try {
    InternalOpen();
  } catch (...) {
    try {
      InternalClose();
    } catch (...) {
    }
    UnbindFields();
    state_ = dsInactive;
    throw;
  }
  int count = InternalRowCount();
  // The cursor starts on row 0, or on -1 when empty; eof is set only for an empty dataset.
  SetCurrent(count > 0 ? 0 : -1);
  bof_ = true;
  eof_ = count == 0;
  insertPos_ = -1;
  modified_ = false;
  SetState(dsBrowse);
  Fire(AfterOpen);
  // AfterScroll fires only when there is a row to be on.
  if (!IsEmpty()) Fire(AfterScroll);
}

// Links see dsInactive before the storage closes. If InternalClose throws, the state stays
// inactive, the fields are unbound and the error passes on.
void TDataSet::CloseCursor() {
  Fire(BeforeClose);
  SetState(dsInactive);
  try {
    InternalClose();
  } catch (...) {
    UnbindFields();
    throw;
  }
  UnbindFields();
  cur_ = -1;
  curId_ = -1;
  bof_ = eof_ = true;
  insertPos_ = -1;
  modified_ = false;
  Fire(AfterClose);
}

// Only a real change reaches the links, as deUpdateState.
void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  DataEvent(deUpdateState);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckEditing() const {
  if (!Editing(state_)) DatabaseError("Dataset not in edit or insert mode", this);
}

// The storage decides whether rows may be changed.
bool TDataSet::CanModify() const { return InternalCanModify(); }

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
}

// ---- record buffers -----------------------------------------------------------------

void TDataSet::SetCurrent(int row) {
  // curId_ caches the row's bookmark so the same row can be found again after the view is extended
  // or reordered; -1 means no row.
  cur_ = row;
  curId_ = row >= 0 ? InternalBookmark(row) : -1;
  InvalidateCurrent();
}

// Fast path: cur_ still holds the same bookmark. Otherwise it searches; if bookmark 42 moved from
// position 3 to 5 after a fetch, cur_ becomes 5. A bookmark that cannot be found leaves cur_ as it
// was.
void TDataSet::RefreshPosition() {
  if (curId_ < 0) return;
  if (cur_ >= 0 && cur_ < InternalRowCount() && InternalBookmark(cur_) == curId_) return;
  int pos = InternalFindBookmark(curId_);
  if (pos >= 0 && pos != cur_) {
    cur_ = pos;
    InvalidateCurrent();
  }
}

// Realigns the cursor after storage changed beneath it. It keeps the same row by bookmark, or else
// the old index clamped to the new count: with cur_ 9 and nine rows left, it lands on 8.
void TDataSet::Resync() {
  if (!Active()) return;
  int count = InternalRowCount();
  bool wasEmpty = cur_ < 0;
  int pos = -1;
  if (curId_ >= 0) {
    pos = cur_ >= 0 && cur_ < count && InternalBookmark(cur_) == curId_ ? cur_ : InternalFindBookmark(curId_);
  }
  // While inserting, a lost bookmark leaves cur_ at -1 instead of picking a neighbouring row.
  if (pos < 0 && state_ != dsInsert) {
    pos = count == 0 ? -1 : std::clamp(cur_, 0, count - 1);
    SetCurrent(pos);
  } else {
    cur_ = pos;
    InvalidateCurrent();
  }
  if (count == 0) {
    bof_ = eof_ = true;
  } else if (wasEmpty && state_ != dsInsert) {
    bof_ = true;
    eof_ = false;
  } else if (cur_ < count - 1) {
    eof_ = false;  // rows arrived after the current one
  }
  DataEvent(deDataSetChange);
}

// The buffer reads use, in this order of precedence: a redirected buffer (Lookup, WithBrowseRow,
// CalculateFields), then the edit buffer while editing, then the current row, loaded lazily on
// first read.
const TDataSet::RecordBuffer& TDataSet::ActiveBuffer() const {
  if (reading_ != nullptr) return *reading_;
  if (Editing(state_)) return edit_;
  if (!current_.loaded) const_cast<TDataSet*>(this)->LoadBuffer(current_, cur_);
  return current_;
}

// Row -1 gives an all-null record. Calc values are reset and then computed when the dataset has
// any calc slots.
void TDataSet::LoadBuffer(RecordBuffer& buffer, int row) const {
  buffer.row = row;
  if (row >= 0) {
    InternalReadRow(row, buffer.values);
  } else {
    buffer.values.assign(ColumnCount(), Variant::Null());
  }
  buffer.calc.assign(calcCount_, Variant::Null());
  buffer.loaded = true;
  if (calcCount_ > 0) CalculateFields(buffer);
}

// Points reads at `buffer` and sets dsCalcFields directly, without events, so SetFieldValue writes
// calc fields into `buffer` silently. The old values are saved and restored, even on error, so
// nested calls unwind correctly.
void TDataSet::CalculateFields(RecordBuffer& buffer) const {
  auto* self = const_cast<TDataSet*>(this);
  const RecordBuffer* savedReading = reading_;
  RecordBuffer* savedTarget = calcTarget_;
  TDataSetState savedState = state_;
  reading_ = &buffer;
  calcTarget_ = &buffer;
  self->state_ = dsCalcFields;
  auto restore = [&] {
    reading_ = savedReading;
    calcTarget_ = savedTarget;
    self->state_ = savedState;
  };
  try {
    std::fill(buffer.calc.begin(), buffer.calc.end(), Variant::Null());
    // Lookup fields are resolved before OnCalcFields, so the handler can already read them.
    for (TField* field : fields_) {
      // Lookups with no dataset, no slot, or a closed lookup dataset stay null.
      if (field->FieldKind() != fkLookup || field->LookupDataSet() == nullptr || field->calcSlot_ < 0) continue;
      TDataSet* lookup = field->LookupDataSet();
      if (!lookup->Active()) continue;
      try {
        // The key values are read from this dataset, and since reading_ points at `buffer` they
        // come from the record being calculated.
        Variant keys = FieldValues(field->KeyFields());
        buffer.calc[field->calcSlot_] = lookup->Lookup(field->LookupKeyFields(), keys, field->LookupResultField());
      } catch (const EDatabaseError&) {
        // A look-up that cannot be resolved shows nothing, as a missing key does.
      }
    }
    if (OnCalcFields) OnCalcFields(self);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// While OnValidate runs, the field reports the proposed value instead of the stored one.
Variant TDataSet::GetFieldValue(const TField& field) const {
  if (field.validating_) return field.validatingValue_;
  CheckActive();
  // Aggregates are recomputed on every read and do not depend on the current record.
  if (field.FieldKind() == fkAggregate) return ComputeAggregate(static_cast<const TAggregateField&>(field));
  const RecordBuffer& buffer = ActiveBuffer();
  if (field.fieldKind_ != fkData) {
    if (field.calcSlot_ < 0 || field.calcSlot_ >= static_cast<int>(buffer.calc.size())) return Variant::Null();
    return buffer.calc[field.calcSlot_];
  }
  int column = field.fieldNo_ - 1;
  if (column < 0) DatabaseError("Field " + Quoted(field.FieldName()) + " is not bound to a column", this);
  // A column beyond the buffer reads as null instead of failing.
  if (column >= static_cast<int>(buffer.values.size())) return Variant::Null();
  return buffer.values[column];
}

// Inserted records and an empty cursor have no old value (null). Non-data fields return their
// current value.
Variant TDataSet::GetFieldOldValue(const TField& field) const {
  CheckActive();
  if (field.fieldKind_ != fkData) return GetFieldValue(field);
  int column = field.fieldNo_ - 1;
  if (column < 0 || state_ == dsInsert || cur_ < 0) return Variant::Null();
  return InternalOldValue(cur_, column);
}

void TDataSet::SetFieldValue(TField& field, const Variant& value) {
  CheckActive();
  if (field.fieldKind_ == fkAggregate) DatabaseError("Field " + Quoted(field.DisplayName()) + " cannot be modified", this);
  // Calc fields: within dsCalcFields the write goes silently into the record being calculated.
  // Otherwise the dataset must be editing, and OnChange and deFieldChange fire, but modified_ is
  // not set.
  if (field.fieldKind_ != fkData) {
    int slot = field.calcSlot_;
    if (slot < 0) DatabaseError("Field " + Quoted(field.FieldName()) + " is not bound", this);
    if (state_ == dsCalcFields) {
      calcTarget_->calc[slot] = value;
      return;
    }
    CheckEditing();
    edit_.calc[slot] = value;
    if (field.OnChange) field.OnChange(&field);
    DataEvent(deFieldChange, &field);
    return;
  }
  int column = field.fieldNo_ - 1;
  if (column < 0) DatabaseError("Field " + Quoted(field.FieldName()) + " is not bound to a column", this);
  CheckEditing();
  if (field.ReadOnly()) DatabaseError("Field " + Quoted(field.DisplayName()) + " cannot be modified", this);
  // OnValidate sees the new value through the validating flag. If it throws, the edit buffer is
  // untouched and the flag is cleared before the error passes on.
  if (field.OnValidate) {
    field.validating_ = true;
    field.validatingValue_ = value;
    try {
      field.OnValidate(&field);
    } catch (...) {
      field.validating_ = false;
      field.validatingValue_ = Variant();
      throw;
    }
    field.validating_ = false;
    field.validatingValue_ = Variant();
  }
  // The new value marks the record modified and recalculates its calc fields before OnChange, so
  // handlers see consistent values.
  edit_.values[column] = value;
  modified_ = true;
  if (calcCount_ > 0) CalculateFields(edit_);
  if (field.OnChange) field.OnChange(&field);
  DataEvent(deFieldChange, &field);
}

// ---- navigation ------------------------------------------------------------------------

bool TDataSet::IsEmpty() const { return !Active() || (InternalRowCount() == 0 && state_ != dsInsert); }

// The number of rows the storage holds now, which need not be every row the source has.
int TDataSet::RecordCount() const {
  CheckActive();
  return InternalRowCount();
}

// 1-based; -1 while inserting or when there is no row.
int TDataSet::RecNo() const {
  CheckActive();
  if (state_ == dsInsert || cur_ < 0) return -1;
  return cur_ + 1;
}

// CheckBrowseMode first posts or cancels a pending edit.
void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  int count = InternalRowCount();
  SetCurrent(count > 0 ? 0 : -1);
  bof_ = true;
  eof_ = count == 0;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

// Fetches every outstanding row first, so the last row is the true last one.
void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalFetchMore(true);
  int count = InternalRowCount();
  SetCurrent(count - 1);
  eof_ = true;
  bof_ = count == 0;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

// Returns the signed number of rows actually moved. At 0-based row 8 of ten fully fetched rows,
// MoveBy(5) moves one row, sets eof and returns 1.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  // The handler may have fetched rows; an order may have moved ours.
  RefreshPosition();
  // Already at eof going forward, or at bof going back, returns 0; BeforeScroll has fired but
  // AfterScroll does not.
  if (!((distance > 0 && !eof_) || (distance < 0 && !bof_))) return 0;
  bof_ = eof_ = false;
  int moved = 0;
  int pos = cur_;
  while (distance > 0) {
    if (pos + 1 >= InternalRowCount()) {
      if (!InternalFetchMore(false)) {
        eof_ = true;
        break;
      }
      // Fetching into an ordered view may move the current row.
      if (curId_ >= 0) pos = InternalFindBookmark(curId_) + moved;
      if (pos + 1 >= InternalRowCount()) {
        eof_ = true;
        break;
      }
    }
    ++pos;
    ++moved;
    --distance;
  }
  while (distance < 0) {
    if (pos <= 0) {
      bof_ = true;
      break;
    }
    --pos;
    --moved;
    ++distance;
  }
  if (InternalRowCount() == 0) {
    bof_ = eof_ = true;
    pos = -1;
  }
  SetCurrent(pos);
  // The scroll event carries a pointer to the moved count for links.
  DataEvent(deDataSetScroll, &moved);
  Fire(AfterScroll);
  return moved;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  int count = InternalRowCount();
  // Out-of-range numbers and the current row are ignored, and no events fire.
  if (recNo < 1 || recNo > count || recNo - 1 == cur_) return;
  Fire(BeforeScroll);
  RefreshPosition();
  // The min guards against BeforeScroll having removed rows.
  SetCurrent(std::min(recNo, InternalRowCount()) - 1);
  bof_ = eof_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

// ---- editing -------------------------------------------------------------------------------

void TDataSet::Edit() {
  // Already editing does nothing; an empty dataset starts an insert instead.
  if (Editing(state_)) return;
  CheckActive();
  if (InternalRowCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  // Edits work on a copy of the current record, so Cancel only has to drop edit_.
  edit_ = ActiveBuffer();
  modified_ = false;
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Append() { BeginInsert(true); }
void TDataSet::Insert() { BeginInsert(false); }

// Remembers the row and its bookmark to return to on Cancel.
void TDataSet::BeginInsert(bool append) {
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  RefreshPosition();
  beforeInsert_ = cur_;
  beforeInsertId_ = curId_;
  int count = InternalRowCount();
  // With five rows and the cursor on 2, Insert uses position 2 and Append position 5; on an empty
  // cursor Insert uses 0.
  insertPos_ = append ? count : (cur_ < 0 ? 0 : cur_);
  edit_ = RecordBuffer();
  edit_.values.assign(ColumnCount(), Variant::Null());
  edit_.calc.assign(calcCount_, Variant::Null());
  edit_.loaded = true;
  modified_ = false;
  bof_ = eof_ = false;
  SetState(dsInsert);
  try {
    if (calcCount_ > 0) CalculateFields(edit_);
    Fire(OnNewRecord);
  } catch (...) {
    insertPos_ = -1;
    SetState(dsBrowse);
    int pos = beforeInsertId_ >= 0 ? InternalFindBookmark(beforeInsertId_) : -1;
    SetCurrent(pos);
    if (InternalRowCount() == 0) bof_ = eof_ = true;
    DataEvent(deDataSetChange);
    throw;
  }
  // What OnNewRecord filled in is not the user's change: leaving the record
  // untouched cancels it.
  modified_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

// Asks the links to write pending control texts. deUpdateRecord gets through even while controls
// are disabled.
void TDataSet::UpdateRecord() {
  CheckEditing();
  DataEvent(deUpdateRecord);
}

// The first required, writable data field that is null gets the focus, and the error carries no
// dataset name.
void TDataSet::CheckRequiredFields() {
  for (TField* field : fields_) {
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull()) {
      field->FocusControl();
      DatabaseError("Field " + Quoted(field->DisplayName()) + " must have a value");
    }
  }
}

// Post outside edit or insert fails in UpdateRecord's check. The links write their text before
// BeforePost runs.
void TDataSet::Post() {
  CheckActive();
  UpdateRecord();
  DataEvent(deCheckBrowseMode);
  Fire(BeforePost);
  RefreshPosition();  // the handler may have fetched rows into an ordered view
  int pos;
  // OnPostError can turn a failure into EAbort (daAbort) or keep the error (daFail); any other
  // action retries, required-field check included.
  for (;;) {
    try {
      CheckRequiredFields();
      // An edit posts row cur_, and an insert passes -1 with insertPos_. The returned position is
      // where the row now sits, which can differ under an order.
      pos = InternalPost(state_ == dsEdit ? cur_ : -1, insertPos_, edit_.values);
      break;
    } catch (EDatabaseError& error) {
      TDataAction action = daFail;
      if (OnPostError) OnPostError(this, error, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
  insertPos_ = -1;
  SetCurrent(pos);
  bof_ = eof_ = false;
  modified_ = false;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterPost);
}

// Cancelling an insert returns to the remembered row by bookmark, or to the first row if it is
// gone. Cancelling an edit re-reads the current row.
void TDataSet::Cancel() {
  if (!Editing(state_)) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforeCancel);
  bool wasInsert = state_ == dsInsert;
  // Only an insert moves the cursor, so only then do the scroll events fire.
  if (wasInsert) Fire(BeforeScroll);
  if (wasInsert) {
    insertPos_ = -1;
    SetCurrent(beforeInsertId_ >= 0 ? InternalFindBookmark(beforeInsertId_) : -1);
    if (cur_ < 0 && InternalRowCount() > 0) SetCurrent(0);
    bool empty = InternalRowCount() == 0;
    bof_ = eof_ = empty;
  } else {
    RefreshPosition();
    InvalidateCurrent();
  }
  modified_ = false;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterCancel);
  if (wasInsert) Fire(AfterScroll);
}

void TDataSet::Delete() {
  CheckActive();
  // While inserting, Delete only cancels the new record.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (InternalRowCount() == 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  RefreshPosition();
  // Same retry rules as Post, through OnDeleteError.
  for (;;) {
    try {
      InternalDelete(cur_);
      break;
    } catch (EDatabaseError& error) {
      TDataAction action = daFail;
      if (OnDeleteError) OnDeleteError(this, error, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
  int count = InternalRowCount();
  // The cursor keeps its index, landing on the next row or the last one: deleting index 2 of three
  // rows leaves the cursor on index 1.
  SetCurrent(count == 0 ? -1 : std::min(cur_, count - 1));
  bof_ = count == 0;
  eof_ = count == 0;
  modified_ = false;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

// Called before navigation. A pending edit is posted when modified and cancelled when not, so
// unchanged inserts disappear.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (Editing(state_)) {
    UpdateRecord();
    if (modified_) {
      Post();
    } else {
      Cancel();
    }
  }
}

// Nulls every data column of the edit buffer and marks it modified; calc fields are recomputed.
void TDataSet::ClearFields() {
  CheckEditing();
  for (Variant& value : edit_.values) value = Variant::Null();
  modified_ = true;
  if (calcCount_ > 0) CalculateFields(edit_);
  DataEvent(deRecordChange);
}

// ---- bookmarks -------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
  // Empty while inserting or with no row, since neither has a bookmark.
  if (!Active() || cur_ < 0 || state_ == dsInsert) return {};
  return TBookmark{curId_};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
  return Active() && bookmark.Valid() && InternalFindBookmark(bookmark.id) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  // Checked again after BeforeScroll, because the handler may have removed the row.
  if (!BookmarkValid(bookmark)) DatabaseError("Record not found", this);
  Fire(BeforeScroll);
  int pos = InternalFindBookmark(bookmark.id);
  if (pos < 0) DatabaseError("Record not found", this);
  SetCurrent(pos);
  bof_ = eof_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

// Compares view positions. Invalid or vanished bookmarks count as -1, so they sort first and equal
// each other.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  int pa = a.Valid() && Active() ? InternalFindBookmark(a.id) : -1;
  int pb = b.Valid() && Active() ? InternalFindBookmark(b.id) : -1;
  return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// ---- searching ---------------------------------------------------------------------------------

namespace {

// Wide strings are converted to ANSI in the dataset's code page, so they compare byte-wise with
// narrow text.
std::string TextOf(const Variant& v, int codePage) {
  if (v.Type() == VarType::kString) return v.RawString();
  if (v.Type() == VarType::kWideString) return WideToAnsi(v.RawWideString(), codePage);
  return v.AsString();
}

bool MatchValue(const TField& field, const Variant& value, const Variant& key, TLocateOptions options,
                int codePage) {
  // A blank key matches only blank values, and a blank value matches no other key.
  if (key.IsBlank()) return value.IsBlank();
  if (value.IsBlank()) return false;
  try {
    if (value.IsText()) {
      std::string a = TextOf(value, codePage);
      std::string b = key.IsText() ? TextOf(key, codePage) : key.AsString();
      // Fixed-length char values carry trailing padding, so both sides are trimmed on the right.
      if (field.DataType() == ftFixedChar) {
        a = TrimRight(a);
        b = TrimRight(b);
      }
      // Partial keys compare a prefix: "Sm" matches "Smith", while a key longer than the value
      // never matches.
      if (options.Contains(loPartialKey)) {
        if (b.size() > a.size()) return false;
        a.resize(b.size());
      }
      return options.Contains(loCaseInsensitive) ? SameText(a, b) : a == b;
    }
    if (value.Type() == VarType::kBoolean) {
      if (key.IsText()) {
        std::string t = Trim(TextOf(key, codePage));
        if (t.empty()) return false;
        // Clearing bit 0x20 upper-cases ASCII letters, so "yes", "T" and "7" match true, and "no"
        // and "0" match false.
        char c = static_cast<char>(t[0] & ~0x20);
        return value.AsBoolean() == (c == 'T' || c == 'Y' || (c >= '1' && c <= '9'));
      }
      return value.AsBoolean() == key.AsBoolean();
    }
    if (value.Type() == VarType::kInteger && key.Type() == VarType::kInteger) return value.AsInt64() == key.AsInt64();
    // Numbers and dates compare as doubles; a text key is parsed first and fails the match when it
    // does not parse.
    if (value.IsNumeric() || value.Type() == VarType::kDate) {
      double a = value.Type() == VarType::kDate ? value.AsDate() : value.AsFloat();
      double b;
      if (key.IsText()) {
        auto parsed = TryStrToFloat(Trim(TextOf(key, codePage)));
        if (!parsed) return false;
        b = *parsed;
      } else {
        b = key.Type() == VarType::kDate ? key.AsDate() : key.AsFloat();
      }
      return a == b;
    }
    return value == key;
  } catch (const Exception&) {
    return false;  // a key of a kind the field cannot compare with matches nothing
  }
}

}  // namespace

// A full buffer with calculated fields is loaded only when a key field is not a data field; data
// columns are read straight from storage.
bool TDataSet::RowMatches(int row, const std::vector<TField*>& fields, const std::vector<Variant>& keys,
                          TLocateOptions options) const {
  bool needBuffer = std::any_of(fields.begin(), fields.end(), [](TField* f) { return f->FieldKind() != fkData; });
  RecordBuffer buffer;
  if (needBuffer) LoadBuffer(buffer, row);
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& field = *fields[i];
    Variant value;
    if (field.FieldKind() == fkData) {
      value = InternalReadColumn(row, field.fieldNo_ - 1);
    } else if (field.FieldKind() == fkAggregate) {
      value = ComputeAggregate(static_cast<const TAggregateField&>(field));
    } else {
      value = buffer.calc[field.calcSlot_];
    }
    if (!MatchValue(field, value, keys[i], options, codePage_)) return false;
  }
  return true;
}

// One name unwraps a one-element array key. Several names need a one-dimensional array of exactly
// that many keys. Rows are scanned in view order, returning the first match or -1.
int TDataSet::FindRow(std::string_view keyFields, const Variant& keyValues, TLocateOptions options,
                      std::vector<TField*>* fieldsOut) {
  std::vector<std::string> names = SplitFieldNames(keyFields);
  if (names.empty()) DatabaseError("No key fields given", this);
  std::vector<TField*> fields;
  for (const std::string& name : names) fields.push_back(FieldByName(name));
  std::vector<Variant> keys;
  if (names.size() == 1) {
    keys.push_back(keyValues.IsArray() && keyValues.Dims() == 1 && keyValues.Count() == 1 ? keyValues[0] : keyValues);
  } else {
    if (!keyValues.IsArray() || keyValues.Dims() != 1 || keyValues.Count() != static_cast<int>(names.size())) {
      DatabaseError("The key values do not match the key fields " + Quoted(std::string(keyFields)), this);
    }
    keys = keyValues.Elements();
  }
  if (fieldsOut != nullptr) *fieldsOut = fields;
  int count = InternalRowCount();
  for (int row = 0; row < count; ++row)
    if (RowMatches(row, fields, keys, options)) return row;
  return -1;
}

// All rows are fetched first so the search covers the whole table. A miss returns false with the
// cursor unchanged, though BeforeScroll has fired.
bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalFetchMore(true);
  RefreshPosition();
  int row = FindRow(keyFields, keyValues, options, nullptr);
  if (row < 0) return false;
  SetCurrent(row);
  bof_ = eof_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
  return true;
}

// Does not move the cursor and fires no scroll events. While editing, it searches only the rows
// already held; a miss returns null.
Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  CheckActive();
  if (!Editing(state_)) {
    InternalFetchMore(true);
    RefreshPosition();
  }
  int row = FindRow(keyFields, keyValues, {}, nullptr);
  if (row < 0) return Variant::Null();
  std::vector<std::string> names = SplitFieldNames(resultFields);
  std::vector<TField*> fields;
  for (const std::string& name : names) fields.push_back(FieldByName(name));
  // The result is read through a temporary buffer, so calculated result fields work too.
  RecordBuffer buffer;
  LoadBuffer(buffer, row);
  const RecordBuffer* saved = reading_;
  reading_ = &buffer;
  Variant result;
  try {
    if (fields.size() == 1) {
      result = fields[0]->Value();
    } else {
      result = Variant::Array(static_cast<int>(fields.size()) - 1);
      for (size_t i = 0; i < fields.size(); ++i) result[static_cast<int>(i)] = fields[i]->Value();
    }
  } catch (...) {
    reading_ = saved;
    throw;
  }
  reading_ = saved;
  return result;
}

// ---- aggregates ----------------------------------------------------------------------------------

Variant TDataSet::InternalAggregate(const std::string& function, int column) const { return Variant::Null(); }

// Parses "FUNC(arg)": " sum( Amount ) " becomes SUM over Amount's column. "*" is accepted only for
// COUNT, and anything unparsable or not a bound data field gives null.
Variant TDataSet::ComputeAggregate(const TAggregateField& field) const {
  if (!field.Active()) return Variant::Null();
  std::string expr = Trim(field.Expression());
  size_t open = expr.find('(');
  size_t close = expr.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return Variant::Null();
  std::string function = UpperCase(Trim(expr.substr(0, open)));
  std::string argument = Trim(expr.substr(open + 1, close - open - 1));
  int column = -1;
  if (argument != "*") {
    TField* target = FindField(argument);
    if (target == nullptr || target->FieldKind() != fkData || target->FieldNo() <= 0) return Variant::Null();
    column = target->FieldNo() - 1;
  } else if (function != "COUNT") {
    return Variant::Null();
  }
  // The storage computes the value; the base implementation answers null.
  return InternalAggregate(function, column);
}

// ---- data sources ---------------------------------------------------------------------------------

void TDataSet::AddDataSource(TDataSource* source) {
  // A source is registered at most once.
  if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end()) {
    dataSources_.push_back(source);
  }
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
}

// While controls are disabled, events other than the three that need an immediate answer are only
// recorded, state changes apart from data changes.
void TDataSet::DataEvent(TDataEvent event, const void* info) {
  if (disableCount_ > 0 && event != deUpdateRecord && event != deFocusControl && event != deCheckBrowseMode) {
    if (event == deUpdateState) {
      missedState_ = true;
    } else {
      missedChange_ = true;
    }
    return;
  }
  // Walks a copy and skips sources removed by an earlier handler in the same loop.
  std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* source : sources) {
    if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end()) continue;
    source->DataEvent(event, info);
  }
}

// Calls nest; only the matching last EnableControls releases events.
void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  bool state = missedState_;
  missedState_ = missedChange_ = false;
  // The missed events are replayed as at most one state change and one dataset change.
  if (state) DataEvent(deUpdateState);
  if (Active()) DataEvent(deDataSetChange);
}

// ---- rows for grids ----------------------------------------------------------------------------------

int TDataSet::BrowseRowCount() const {
  // While inserting, the pending record counts as an extra row at insertPos_.
  if (!Active()) return 0;
  return InternalRowCount() + (state_ == dsInsert ? 1 : 0);
}

// Only while browsing. It fetches until the grid's count is reached or nothing more arrives.
bool TDataSet::FetchBrowseRows(int count) {
  if (state_ != dsBrowse) return false;
  bool added = false;
  while (InternalRowCount() < count && InternalFetchMore(false)) added = true;
  // Rows fetched into an ordered view may have moved the current one.
  if (added) RefreshPosition();
  return added;
}

int TDataSet::BrowseActiveRow() const {
  if (!Active()) return -1;
  return state_ == dsInsert ? insertPos_ : cur_;
}

// With insertPos_ 3: browse row 3 is the pending record (-2), row 5 is storage row 4, and row 2
// stays 2.
int TDataSet::StorageRowOfBrowseRow(int row) const {
  if (state_ != dsInsert) return row;
  if (row == insertPos_) return -2;
  return row > insertPos_ ? row - 1 : row;
}

// Runs `read` with field reads redirected to that row. The row being edited or inserted uses
// edit_, the browsed current row uses the cached buffer, and others load into a temporary. The
// redirection is undone even when `read` throws.
void TDataSet::WithBrowseRow(int row, const std::function<void()>& read) {
  CheckActive();
  if (row < 0 || row >= BrowseRowCount()) DatabaseError("Row " + IntToStr(row) + " out of range", this);
  int storage = StorageRowOfBrowseRow(row);
  RecordBuffer temp;
  const RecordBuffer* buffer;
  if (storage == -2 || (storage == cur_ && state_ == dsEdit)) {
    buffer = &edit_;
  } else if (storage == cur_ && state_ == dsBrowse) {
    buffer = &ActiveBuffer();
  } else {
    LoadBuffer(temp, storage);
    buffer = &temp;
  }
  const RecordBuffer* saved = reading_;
  reading_ = buffer;
  try {
    read();
  } catch (...) {
    reading_ = saved;
    throw;
  }
  reading_ = saved;
}

}  // namespace pellor
