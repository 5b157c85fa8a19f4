/*
 * Exercises the component model: owners freeing their components, name rules and lookup, handing
 * components between owners, free notifications with tracked references, class information and
 * observers. Small helper classes record what happens to them. One logs its name on destruction
 * with a star when it was already marked destroying. Another logs every Notification and keeps a
 * hand-held pointer beside two TComponentRef fields. Each test builds a tree with Create or
 * CreateUnowned, changes it, then checks the resulting logs, counts and pointers.
 */
#include "platform/classes/component.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pellor {
namespace {

// A component that writes its name into a log when it is destroyed, together
// with whether it and its owner were marked destroying by then.
class TLogged : public TComponent {
  PELLOR_CLASS(TLogged);

 public:
  TLogged(TComponent* owner, std::string name, std::vector<std::string>* log) : TComponent(owner), log_(log) {
    SetName(name);
  }
  // Destroying() is read inside the derived destructor, so the star shows whether destruction was
  // already under way before this body ran.
  ~TLogged() override {
    std::string entry = Name();
    if (Destroying()) entry += "*";
    log_->push_back(entry);
  }

 private:
  // Not owned; the log vector must outlive every TLogged writing to it, which each test ensures by
  // declaring it before the components.
  std::vector<std::string>* log_;
};
PELLOR_DEFINE_CLASS(TLogged, TComponent);

// Holds references to other components: one kept by hand through
// Notification, one through TComponentRef.
class THolder : public TComponent {
  PELLOR_CLASS(THolder);

 public:
  using TComponent::TComponent;

  TComponent* manual = nullptr;
  // Every Notification lands here as a component and operation pair, insertions included, in the
  // order received.
  std::vector<std::pair<TComponent*, TOperation>> told;
  // Two references let a test move one to another target while the other still points at the
  // first.
  TComponentRef<TComponent> ref{this};
  TComponentRef<TComponent> ref2{this};

  // Stores the pointer by hand and asks to be told when c is freed; Notification below then clears
  // it, so manual does not outlive its target.
  void Watch(TComponent* c) {
    manual = c;
    FreeNotification(c);
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    told.emplace_back(component, operation);
    // Only the removal of the watched component clears manual; insertions and other removals are
    // just logged.
    if (operation == opRemove && component == manual) manual = nullptr;
    TComponent::Notification(component, operation);
  }
};
PELLOR_DEFINE_CLASS(THolder, TComponent);

class TfrmBaseTest : public TComponent {
  PELLOR_CLASS(TfrmBaseTest);

 public:
  using TComponent::TComponent;
};
PELLOR_DEFINE_CLASS(TfrmBaseTest, TComponent);

class TfrmSingleTest : public TfrmBaseTest {
  PELLOR_CLASS(TfrmSingleTest);

 public:
  using TfrmBaseTest::TfrmBaseTest;
};
PELLOR_DEFINE_CLASS(TfrmSingleTest, TfrmBaseTest);

class TThrowing : public TComponent {
  PELLOR_CLASS(TThrowing);

 public:
  explicit TThrowing(TComponent* owner) : TComponent(owner) {
    // The inner component belongs to the half-built object when the throw happens; the test below
    // checks that nothing of it stays in the outer owner's list.
    TComponent::Create<TComponent>(this)->SetName("inner");
    throw std::runtime_error("constructor failed");
  }
};
PELLOR_DEFINE_CLASS(TThrowing, TComponent);

class Recorder : public TComponentObserver {
 public:
  // Reports arrive after the change, so component.Name() already gives the new name, as the
  // "frmMain.Name" entry shows.
  void PropertyChanged(TComponent& component, std::string_view property) override {
    changes.push_back(component.Name() + "." + std::string(property));
  }
  void ComponentDestroying(TComponent& component) override { destroyed.push_back(component.Name()); }
  std::vector<std::string> changes;
  std::vector<std::string> destroyed;
};

TEST(ComponentTest, OwnerFreesItsComponentsInReverseCreationOrder) {
  std::vector<std::string> log;
  {
    auto owner = TComponent::CreateUnowned<TLogged>("owner", &log);
    auto* a = TComponent::Create<TLogged>(owner.get(), "a", &log);
    TComponent::Create<TLogged>(owner.get(), "b", &log);
    TComponent::Create<TLogged>(a, "a1", &log);
    TComponent::Create<TLogged>(owner.get(), "c", &log);
    // a1 belongs to a, not to owner, so owner counts only a, b and c.
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(owner->Components(2)->Name(), "c");
    EXPECT_EQ(owner->Components(2)->ComponentIndex(), 2);
    // Index 3 is one past the last valid index and raises EComponentError rather than returning
    // null.
    EXPECT_THROW(owner->Components(3), EComponentError);
  }
  // Every owned component sees Destroying() once its owner's destruction
  // began; the owner itself is only marked by ~TComponent, after its own
  // destructor body ran.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "c*", "b*", "a*", "a1*"}));
}

TEST(ComponentTest, ComponentFreedOnItsOwnLeavesItsOwnersList) {
  auto owner = TComponent::CreateUnowned<THolder>();
  auto* a = TComponent::Create<TComponent>(owner.get());
  auto* b = TComponent::Create<TComponent>(owner.get());
  auto* c = TComponent::Create<TComponent>(owner.get());
  b->SetName("b");
  // Deleting an owned component directly takes it out of its owner's list; a and c close up to
  // indexes 0 and 1.
  delete b;
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(1), c);
  EXPECT_EQ(owner->FindComponent("b"), nullptr);
  // The owner heard of each insertion and of the removal.
  ASSERT_EQ(owner->told.size(), 4u);
  // Entries 0 to 2 are the three insertions, so b's removal is the fourth.
  EXPECT_EQ(owner->told[3], std::make_pair(static_cast<TComponent*>(b), opRemove));
}

TEST(ComponentTest, ConstructorThatThrowsLeavesNoTraceInItsOwner) {
  auto owner = TComponent::CreateUnowned<TComponent>();
  // Create lets the exception through, and the owner's count stays at zero afterwards.
  EXPECT_THROW(TComponent::Create<TThrowing>(owner.get()), std::runtime_error);
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST(ComponentTest, CreateWithoutOwnerIsRefused) {
  // Create needs an owner; components without one come from CreateUnowned, which returns a
  // unique_ptr.
  EXPECT_THROW(TComponent::Create<TComponent>(nullptr), EComponentError);
}

TEST(ComponentTest, FindComponentIgnoresCaseAndNamesAreUniqueIdentifiers) {
  auto owner = TComponent::CreateUnowned<TComponent>();
  auto* grid = TComponent::Create<TComponent>(owner.get());
  auto* unnamed = TComponent::Create<TComponent>(owner.get());
  grid->SetName("gdHead");
  EXPECT_EQ(owner->FindComponent("GDHEAD"), grid);
  EXPECT_EQ(owner->FindComponent("gdhead"), grid);
  // An empty name matches nothing, so unnamed components cannot be found by name.
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  EXPECT_EQ(owner->FindComponent("gdHead1"), nullptr);

  // Names are compared without case, so "GDHEAD" clashes with "gdHead", and the refused rename
  // keeps the old empty name.
  EXPECT_THROW(unnamed->SetName("GDHEAD"), EComponentError);
  EXPECT_EQ(unnamed->Name(), "");
  // Refused in turn: a leading digit, a space, a dash and a dot; "_ed1" below shows a leading
  // underscore and a later digit are allowed.
  for (const char* bad : {"1ab", "a b", "ed-1", "a.b"}) {
    EXPECT_THROW(unnamed->SetName(bad), EComponentError) << bad;
  }
  grid->SetName("GdHead");  // its own name in another case
  unnamed->SetName("_ed1");
  EXPECT_EQ(owner->FindComponent("_ED1"), unnamed);
}

TEST(ComponentTest, OwnershipCanBeHandedOverWithTheTypes) {
  std::vector<std::string> log;
  auto first = TComponent::CreateUnowned<TComponent>();
  auto second = TComponent::CreateUnowned<TComponent>();
  auto* moved = TComponent::Create<TLogged>(first.get(), "moved", &log);
  TComponent::Create<TLogged>(second.get(), "MOVED", &log);

  // RemoveComponent hands ownership to the caller as a unique_ptr and clears the component's
  // owner.
  std::unique_ptr<TComponent> held = first->RemoveComponent(moved);
  EXPECT_EQ(held->Owner(), nullptr);
  EXPECT_EQ(first->ComponentCount(), 0);
  // A name clash leaves the component with the caller.
  EXPECT_THROW(second->InsertComponent(std::move(held)), EComponentError);
  // held is still set after the throw, so a refused insert does not consume the pointer handed to
  // it.
  ASSERT_NE(held, nullptr);
  // Nor may a component come to own its own owner.
  auto* inner = TComponent::Create<TComponent>(held.get());
  std::unique_ptr<TComponent> outer = std::move(held);
  // inner is owned by outer, so letting inner own outer would form a cycle.
  EXPECT_THROW(inner->InsertComponent(std::move(outer)), EComponentError);
  held = std::move(outer);
  // first no longer owns moved, so freeing it logs nothing; moved lives on through held.
  first.reset();
  EXPECT_TRUE(log.empty());

  auto third = TComponent::CreateUnowned<TComponent>();
  third->InsertComponent(std::move(held));
  EXPECT_EQ(moved->Owner(), third.get());
  third.reset();
  // The star shows moved was freed as part of third's destruction; the "MOVED" component belongs
  // to second, which is freed only when the test ends.
  EXPECT_EQ(log, std::vector<std::string>{"moved*"});
}

TEST(ComponentTest, FreeNotificationClearsReferences) {
  auto form = TComponent::CreateUnowned<TComponent>();
  auto* holder = TComponent::Create<THolder>(form.get());
  auto* target = TComponent::Create<TComponent>(form.get());
  auto* other = TComponent::Create<TComponent>(form.get());

  holder->Watch(target);
  // Together with Watch, three links now lead to target: the hand-held pointer, ref and, for the
  // moment, ref2.
  holder->ref.Set(target);
  holder->ref2.Set(target);
  holder->ref2.Set(other);  // still wanted by `ref` and by hand
  EXPECT_EQ(holder->ref.Get(), target);

  delete target;
  // One deletion clears both remaining links: manual through Notification and ref through
  // TComponentRef, while ref2 had already moved on.
  EXPECT_EQ(holder->manual, nullptr);
  EXPECT_EQ(holder->ref.Get(), nullptr);
  EXPECT_EQ(holder->ref2.Get(), other);
  EXPECT_EQ(holder->told.back(), std::make_pair(target, opRemove));

  delete other;
  // ref2 is cleared in turn once other goes.
  EXPECT_EQ(holder->ref2.Get(), nullptr);
}

TEST(ComponentTest, RemovedFreeNotificationIsNotTold) {
  auto form = TComponent::CreateUnowned<TComponent>();
  auto* holder = TComponent::Create<THolder>(form.get());
  auto* target = TComponent::Create<TComponent>(form.get());
  holder->FreeNotification(target);
  // The second request adds nothing, since a single RemoveFreeNotification is enough to stop the
  // report.
  holder->FreeNotification(target);
  holder->RemoveFreeNotification(target);
  size_t before = holder->told.size();
  delete target;
  EXPECT_EQ(holder->told.size(), before);

  // A reference still gets cleared when the manual link goes.
  auto* second = TComponent::Create<TComponent>(form.get());
  holder->ref.Set(second);
  holder->FreeNotification(second);
  holder->RemoveFreeNotification(second);
  delete second;
  EXPECT_EQ(holder->ref.Get(), nullptr);
}

TEST(ComponentTest, HolderFreedFirstLeavesNoLinkBehind) {
  // Each side asks about the other; either may go first.
  auto form = TComponent::CreateUnowned<TComponent>();
  auto* a = TComponent::Create<THolder>(form.get());
  auto* b = TComponent::Create<THolder>(form.get());
  a->Watch(b);
  // a and b watch each other, so deleting a must both tell b and drop b's link back to a.
  b->Watch(a);
  a->ref.Set(b);
  delete a;
  EXPECT_EQ(b->manual, nullptr);
  size_t before = b->told.size();
  auto* c = TComponent::Create<TComponent>(form.get());
  delete c;  // b never asked about c
  // Components created and freed under the same form are not reported to b, since b asked only
  // about a.
  EXPECT_EQ(b->told.size(), before);
}

TEST(ComponentTest, ClassNameChainOfDerivedClass) {
  // Built on the stack with no owner, since class information needs no tree.
  TfrmSingleTest form(nullptr);
  std::vector<std::string> chain;
  for (const TClassInfo* c = &form.ClassType(); c != nullptr; c = c->ClassParent()) chain.push_back(c->ClassName());
  EXPECT_EQ(chain, (std::vector<std::string>{"TfrmSingleTest", "TfrmBaseTest", "TComponent", "TPersistent", "TObject"}));
  EXPECT_EQ(form.ClassName(), "TfrmSingleTest");
  EXPECT_EQ(form.ClassParent()->ClassName(), "TfrmBaseTest");
  // InheritsFrom by name ignores case and walks the whole parent chain up to TObject.
  EXPECT_TRUE(form.InheritsFrom("tfrmbasetest"));
  EXPECT_TRUE(form.InheritsFrom("TObject"));
  EXPECT_FALSE(form.InheritsFrom("TControl"));
  EXPECT_TRUE(form.ClassType().InheritsFrom(TComponent::StaticClass()));
  // Inheritance goes one way: a base class does not inherit from its subclass.
  EXPECT_FALSE(TfrmBaseTest::StaticClass().InheritsFrom(TfrmSingleTest::StaticClass()));
}

TEST(ComponentTest, AssignBetweenUnrelatedClassesIsRefused) {
  TComponent a(nullptr);
  TComponent b(nullptr);
  // Even two objects of the same class TComponent are refused with EConvertError.
  EXPECT_THROW(a.Assign(b), EConvertError);
}

TEST(ComponentTest, ObserversHearChangesUnlessSuspended) {
  auto owner = TComponent::CreateUnowned<TComponent>();
  owner->SetName("frm");
  Recorder recorder;
  owner->AddObserver(&recorder);

  auto* child = TComponent::Create<TComponent>(owner.get());
  owner->SetTag(5);
  // Setting the same value again reports nothing, so "frm.Tag" appears once.
  owner->SetTag(5);  // no change, no report
  {
    // While quiet lives, the Tag and Name changes go unreported; only changes after its scope ends
    // are heard.
    TObserversSuspended quiet(*owner);
    owner->SetTag(6);
    owner->SetName("frmQuiet");
  }
  owner->SetName("frmMain");
  // Freeing a child reports a Components change on the owner, as creating it did.
  delete child;
  EXPECT_EQ(recorder.changes,
            (std::vector<std::string>{"frm.Components", "frm.Tag", "frmMain.Name", "frmMain.Components"}));
  owner.reset();
  // The destruction report comes once, under the final name.
  EXPECT_EQ(recorder.destroyed, std::vector<std::string>{"frmMain"});
}

TEST(ComponentTest, ObserverMayRemoveItselfWhileTold) {
  class Once : public TComponentObserver {
   public:
    void PropertyChanged(TComponent& component, std::string_view) override {
      ++count;
      // Removing itself during the report must not make the loop skip recorder, which still hears
      // both changes.
      component.RemoveObserver(this);
    }
    int count = 0;
  };
  TComponent c(nullptr);
  Once once;
  Recorder recorder;
  c.AddObserver(&once);
  c.AddObserver(&recorder);
  c.SetTag(1);
  c.SetTag(2);
  EXPECT_EQ(once.count, 1);
  EXPECT_EQ(recorder.changes.size(), 2u);
}

}  // namespace
}  // namespace pellor
