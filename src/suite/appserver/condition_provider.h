// The saved query conditions (table DOCUS): the provider "pvdConSave" and the
// rules of the application server's LoadTable, InsertConTable,
// DeleteConTable and ChangeConName (app_server.h describes the methods).
//
// The provider delivers the conditions of one user and program in the
// session's company, as chosen by `Load`; before a Load it delivers no rows.
// It only reads: the conditions change through Insert, Delete and Rename,
// which check names and ownership, and a delta sent to the provider is
// refused as a whole. An opening reads the (few) rows at once, ordered by
// name, and later packets come from that snapshot.
//
// A condition belongs to its creator: every call names the user, and only
// the connected one may read or change his conditions.
#ifndef PELLOR_SUITE_APPSERVER_CONDITION_PROVIDER_H_
#define PELLOR_SUITE_APPSERVER_CONDITION_PROVIDER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/provider.h"
#include "suite/appserver/provider_support.h"
#include "suite/appserver/session.h"

namespace suite {

class TConditionProvider : public pellor::IProvider {
 public:
  explicit TConditionProvider(std::shared_ptr<AppSession> session);
  ~TConditionProvider() override;

  std::vector<pellor::TFieldDef> GetFieldDefs() override;
  pellor::Variant DataRequest(const pellor::Variant& data) override;
  pellor::ProviderOpenResult Open(const pellor::Variant& condition, const pellor::Variant& order,
                                  int packetRecords) override;
  pellor::ProviderPacket GetRecords(int64_t cursor, int count) override;
  int64_t GetRecordCount(int64_t cursor) override;
  pellor::ApplyResult ApplyUpdates(const pellor::Delta& delta, int maxErrors) override;
  void CloseCursor(int64_t cursor) override;

  // The server's methods on the saved conditions. Each is called under the
  // session's lock once a Connect was accepted, and takes the method's
  // argument arrays as the client sent them.
  //
  // Load (user ID, program ID) → unassigned: later openings deliver that
  // owner's conditions. Raises EDispatchError for an argument of another
  // shape or another user than the connected one.
  pellor::Variant Load(const pellor::Variant& owner);
  // Insert (name, user ID, date, program ID, text, tab index, replace flag),
  // Delete (name, user ID, program ID) and Rename ((name, user ID, program
  // ID), (new name, user ID, program ID)) answer "" when done, else the
  // reason as a text for the client.
  pellor::Variant Insert(const pellor::Variant& condition);
  pellor::Variant Delete(const pellor::Variant& key);
  pellor::Variant Rename(const pellor::Variant& from, const pellor::Variant& to);

  // Forgets the selection and every cursor (a new Connect). Called under
  // the session's lock.
  void Reset();

 private:
  struct Snapshot {
    std::vector<pellor::Variant> rows;  // row arrays, client code page
    size_t next = 0;
  };

  std::vector<pellor::TFieldDef> FieldDefs() const;
  pellor::ProviderPacket Fetch(Snapshot& snapshot, int count);

  std::shared_ptr<AppSession> session_;
  bool selected_ = false;
  std::string user_;
  std::string program_;
  CursorTable<Snapshot> cursors_;
};

}  // namespace suite

#endif  // PELLOR_SUITE_APPSERVER_CONDITION_PROVIDER_H_
