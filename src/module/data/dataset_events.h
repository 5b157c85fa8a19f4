// Switching a dataset's event handlers off for a moment.
//
// The data modules change rows behind the user's back (normalising FLAG,
// deleting nested rows, settling the cursor after a sort); the handlers that
// react to the user's own edits must not see those changes. An object of
// this class takes the chosen handlers out of their slots and puts them back
// when it goes, also when the work in between raises.
#ifndef PEVF_DATA_DATASET_EVENTS_H_
#define PEVF_DATA_DATASET_EVENTS_H_

#include <utility>
#include <vector>

#include "platform/db/dataset.h"

namespace pevf {

class TDataSetEventsOff {
 public:
  using Slot = pellor::TDataSetNotifyEvent pellor::TDataSet::*;

  // The ten handlers every quiet change of the data modules switches off.
  static std::vector<Slot> EditingEvents() {
    using D = pellor::TDataSet;
    return {&D::AfterEdit,    &D::AfterInsert, &D::AfterOpen,  &D::AfterPost,    &D::BeforeEdit,
            &D::BeforeInsert, &D::BeforeOpen,  &D::BeforePost, &D::BeforeScroll, &D::AfterScroll};
  }

  TDataSetEventsOff(pellor::TDataSet& dataSet, std::vector<Slot> slots) : dataSet_(dataSet) {
    for (Slot slot : slots) {
      saved_.emplace_back(slot, std::move(dataSet_.*slot));
      dataSet_.*slot = nullptr;
    }
  }
  ~TDataSetEventsOff() {
    for (auto& [slot, handler] : saved_) dataSet_.*slot = std::move(handler);
  }
  TDataSetEventsOff(const TDataSetEventsOff&) = delete;
  TDataSetEventsOff& operator=(const TDataSetEventsOff&) = delete;

 private:
  pellor::TDataSet& dataSet_;
  std::vector<std::pair<Slot, pellor::TDataSetNotifyEvent>> saved_;
};

}  // namespace pevf

#endif  // PEVF_DATA_DATASET_EVENTS_H_
