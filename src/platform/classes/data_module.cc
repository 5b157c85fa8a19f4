#include "platform/classes/data_module.h"

namespace pellor {

PELLOR_DEFINE_CLASS(TDataModule, TComponent);

void TDataModule::DefineProperties(PropertyBuilder<TDataModule>& p) {
  p.Event("OnCreate", &TDataModule::OnCreate).Event("OnDestroy", &TDataModule::OnDestroy);
}

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {}

TDataModule::~TDataModule() {
  // A handler that raises must not escape a destructor; the module goes
  // anyway.
  try {
    DoDestroy();
  } catch (...) {
  }
}

void TDataModule::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TDataModule::DoDestroy() {
  if (!created_ || destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy(this);
}

}  // namespace pellor
