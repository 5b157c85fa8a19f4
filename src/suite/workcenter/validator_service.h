// The validator service of the work-center manager ("Com_Validator"):
// checks and small queries against the master tables, and the next free
// number of a key. validator_service.cc lists the checks and their answers.
#ifndef PELLOR_SUITE_WORKCENTER_VALIDATOR_SERVICE_H_
#define PELLOR_SUITE_WORKCENTER_VALIDATOR_SERVICE_H_

#include <memory>

#include "platform/dispatch/dispatch.h"
#include "suite/db/company_session.h"

namespace suite {

// The service answers for the session's company and holds the session for
// as long as it lives. Raises EDispatchError when the session has no
// gateway.
pellor::DispatchPtr CreateValidatorService(std::shared_ptr<CompanySession> session);

}  // namespace suite

#endif  // PELLOR_SUITE_WORKCENTER_VALIDATOR_SERVICE_H_
