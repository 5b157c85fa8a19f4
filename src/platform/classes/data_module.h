// TDataModule: a non-visual container for the components a program's data
// layer needs — datasets, data sources, connections — owned and found by
// name like a form's controls, but without a window.
//
// A program derives its data module from it and creates its components in
// the constructor. OnCreate runs when the derived class says it is complete
// (DoCreate, called by whoever made it, once its constructors have run), and
// OnDestroy before the components go, so handlers see a whole module both
// times.
#ifndef PELLOR_CLASSES_DATA_MODULE_H_
#define PELLOR_CLASSES_DATA_MODULE_H_

#include "platform/classes/component.h"
#include "platform/classes/properties.h"

namespace pellor {

class TDataModule : public TComponent {
  PELLOR_CLASS(TDataModule);

 public:
  explicit TDataModule(TComponent* owner);
  // Runs OnDestroy (once DoCreate ran) before the owned components are freed.
  ~TDataModule() override;

  // Fires OnCreate; a second call does nothing.
  void DoCreate();
  // Fires OnDestroy once; the destructor calls it when nobody did.
  void DoDestroy();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 private:
  static void DefineProperties(PropertyBuilder<TDataModule>& p);

  bool created_ = false;
  bool destroyed_ = false;
};

}  // namespace pellor

#endif  // PELLOR_CLASSES_DATA_MODULE_H_
