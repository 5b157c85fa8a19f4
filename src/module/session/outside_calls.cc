/*
 * Implements the typed calls on the work-center manager and its service objects. Each wrapper
 * packs its arguments in the callee's order, calls the member by name through the dispatch layer
 * and converts the answer. Calls with an out argument go through DispatchInvoke with a VarArgs
 * list, then copy the out slot back to the caller. No wrapper catches anything, so the callee's
 * errors reach the caller.
 */
#include "module/session/outside_calls.h"

#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"

namespace pevf {

using pellor::DispatchCall;
using pellor::DispatchInvoke;
using pellor::VarArgs;
using pellor::Variant;

int DependencyVersion(const Variant& workCenter) {
  return DispatchCall(workCenter, workcenter::kDependencyVersion).AsInteger();
}

Variant GetServiceObject(const Variant& workCenter, const char* serviceMethod) {
  return DispatchCall(workCenter, serviceMethod);
}

std::string GetMessageText(const Variant& workCenter, const std::string& type,
                           const std::string& code) {
  const Variant text = DispatchCall(workCenter, workcenter::kGetMessage, {type, code});
  // A wide answer is narrowed to the GB code page; any other type goes through VarToStr
  // unconverted.
  if (text.Type() == pellor::VarType::kWideString) {
    return pellor::WideToAnsi(text.RawWideString(), pellor::kCodePageGB);
  }
  return pellor::VarToStr(text);
}

int ExecWork(const Variant& workCenter, const Variant& caller, const Variant& parameter,
             const Variant& options, Variant& result) {
  VarArgs args{caller, parameter, options, workcenter::kExecWorkMode, result};
  const int answer = DispatchInvoke(workCenter, workcenter::kExecWork, args).AsInteger();
  // The fifth slot holds what the callee wrote back; it replaces `result` even when the integer
  // answer signals failure.
  result = args[4];
  return answer;
}

bool ValidatorLookup(const Variant& validatorService, const char* method, const Variant& table,
                     const Variant& kind, const std::string& databaseName,
                     const Variant& keyValues, Variant& values) {
  VarArgs args{table, kind, databaseName, keyValues, values};
  const bool found = DispatchInvoke(validatorService, method, args).AsBoolean();
  values = args[4];
  return found;
}

bool QueryMaxSeq(const Variant& validatorService, const std::string& table,
                 const std::string& keyFields, const Variant& keyValues,
                 const std::string& dateText, const std::string& programID,
                 const std::string& databaseName, std::string& nextNumber) {
  VarArgs args{table, keyFields, keyValues, dateText, programID, databaseName, nextNumber};
  const bool ok = DispatchInvoke(validatorService, validator::kQueryMaxSeq, args).AsBoolean();
  // The seventh slot is converted to text and assigned whether or not the call reported success.
  nextNumber = pellor::VarToStr(args[6]);
  return ok;
}

Variant GetCounter(const Variant& counterService, const std::string& operation,
                   const Variant& arguments, const std::string& companyID,
                   const std::string& databaseName) {
  // Company and database travel together as one two-element array in the third argument.
  return DispatchCall(counterService, counter::kGetCounter,
                      {operation, arguments, Variant::ArrayOf({companyID, databaseName})});
}

Variant GetSysInfo(const Variant& counterService, const std::string& companyID) {
  return DispatchCall(counterService, counter::kGetSysInfo, {companyID});
}

}  // namespace pevf
