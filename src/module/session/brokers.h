// TBrokers: a program's session with the suite.
//
// One broker per program form, owned by it. It holds who works (user, group,
// company, database, program), the system parameters and server settings the
// servers hand out at start, the host's work-center manager and the three
// service objects obtained from it, and offers the program the services on
// top of them: the coded message box every part of the module talks to the
// user through, checks and queries against master tables, the one named
// server call all SQL travels by, next numbers, look-up windows, common
// phrases, symbol characters, the calculator, and starting another program.
//
// Failures. A service object that is missing gives the operation's empty
// result (empty text, unassigned value, false) and shows nothing. Errors
// inside CheckValue, QueryData, QueryMaxSeq and ConnectServices are
// swallowed (false, "unKnow", three beeps); errors of the other service
// calls pass to the caller, who knows whether an empty answer would mislead.
#ifndef PEVF_SESSION_BROKERS_H_
#define PEVF_SESSION_BROKERS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "module/session/broker_form.h"
#include "platform/classes/component.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/variant.h"

namespace pellor {
class TDataSet;
}

namespace pevf {

// The default-button index ShowMsg takes; also the order of the dialog's
// button names (pellor::kDialogButtonNames).
enum TMsgDlgBtn : int { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// ServiceMask bits: which service objects ConnectServices obtains.
inline constexpr uint8_t kServiceValidator = 2;
inline constexpr uint8_t kServiceF2Window = 4;
inline constexpr uint8_t kServiceCounter = 8;
inline constexpr uint8_t kServicesAll = 15;

// QueryMaxSeq's answer when no number could be had.
inline constexpr const char kUnknownSeq[] = "unKnow";

// What a look-up request carries besides table, kind and key values. The
// defaults are what the module's callers pass.
struct TF2Options {
  bool multiSelect = false;         // several rows may be chosen
  std::string condition;            // a further condition on the table
  pellor::WindowHandle window = 0;  // 0: the form's window
  bool answerIfUnique = true;       // no window when the keys pick one row
  std::string columns;              // the columns to answer (empty: the kind's)
  std::string keyColumns;           // the columns the key values are for
  std::string targetField;          // the program's field that takes the answer
};

class TBrokers : public pellor::TComponent {
  PELLOR_CLASS(TBrokers);

 public:
  // `form` is the program form the broker serves; it must outlive the broker
  // (the form owns it). Null: dialogs without a caption, no conversion, the
  // machine's code page, no window and no permissions.
  TBrokers(pellor::TComponent* owner, IBrokerForm* form);

  // ---- Who works -------------------------------------------------------------

  const std::string& ProgramID() const { return programID_; }
  void SetProgramID(std::string_view programID);  // kept in upper case
  const std::string& UserID() const { return userID_; }
  void SetUserID(std::string userID) { userID_ = std::move(userID); }
  const std::string& UserGroup() const { return userGroup_; }
  void SetUserGroup(std::string userGroup) { userGroup_ = std::move(userGroup); }
  const std::string& CompanyID() const { return companyID_; }
  void SetCompanyID(std::string companyID) { companyID_ = std::move(companyID); }
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(std::string databaseName) { databaseName_ = std::move(databaseName); }

  // ---- The program record (ADMMB 06), read by ConnectServices ----------------

  const std::string& GetProgramName() const { return programName_; }
  const std::string& GetProgramAlias() const { return programAlias_; }
  // Values 2..6 of the record, kept for programs that use them.
  const std::array<std::string, 5>& ProgramValues() const { return programValues_; }
  bool ProgramAuditFlag() const { return programAuditFlag_; }
  // "W" 1, "E" 2, "Z" 3, anything else 0.
  uint8_t ProgramKind() const { return programKind_; }

  // ---- Parameters and settings -----------------------------------------------

  // Sets name=value in the system parameters; an empty name sets nothing.
  void SetSysParam(std::string_view name, std::string_view value);
  // The value of a system parameter; empty when absent or for an empty name.
  std::string GetSysParam(std::string_view name) const;
  const pellor::TStringList& SysParams() const { return sysParams_; }
  // The application server's settings (SvrData), set by the data module once
  // it is connected.
  const pellor::TStringList& ServerSettings() const { return serverSettings_; }
  pellor::TStringList& ServerSettings() { return serverSettings_; }

  // ---- Services ----------------------------------------------------------------

  uint8_t ServiceMask() const { return serviceMask_; }
  void SetServiceMask(uint8_t mask) { serviceMask_ = mask; }
  const pellor::Variant& WorkCenter() const { return workCenter_; }
  void SetWorkCenter(const pellor::Variant& workCenter) { workCenter_ = workCenter; }
  const pellor::Variant& ValidatorService() const { return validatorService_; }
  const pellor::Variant& F2WindowService() const { return f2WindowService_; }
  const pellor::Variant& CounterService() const { return counterService_; }

  // Obtains the service objects ServiceMask asks for that are not there yet
  // (validator, look-up window, counter, in that order) and loads the program
  // record. False without a work-center manager; any error: three beeps and
  // false.
  bool ConnectServices();
  // Loads the company's system parameters (GetSysInfo); false when the
  // answer is empty. Errors pass on.
  bool LoadSysParams();

  // ---- Messages ------------------------------------------------------------------

  // The coded message box: the catalogue's text for type and code, filled
  // from `args` and shown modally in the form's name, font and code page.
  // Types: "E" error (OK), "W" warning (OK, Cancel; with `abortUnlessOk` any
  // answer but OK raises the silent abort), "C" warning (OK, Cancel), "D"
  // warning (Yes, No, Cancel), "I" information (OK), "Q" confirmation (OK,
  // Cancel), "T" the "E" text as an error asking whether to go on (Yes, No,
  // Cancel, YesToAll); any other a plain OK box. `defaultButton` names the
  // default button (no button is default when the dialog lacks it). Returns
  // the modal result (1 OK, 2 Cancel, 6 Yes, 7 No, 10 YesToAll ...).
  // Placeholders that do not fit the arguments show the text as it is with
  // the arguments after it; a code without a text shows type and code.
  int ShowMsg(std::string_view type, std::string_view code, const std::vector<pellor::Variant>& args = {},
              bool abortUnlessOk = false, int defaultButton = mbOK);
  // The catalogue's text (GetMessage); empty without a work-center manager.
  // Errors pass on.
  std::string GetMsgText(std::string_view type, std::string_view code);

  // ---- Master tables -------------------------------------------------------------

  // Whether the keys are found in the table by the check `kind`; `values`
  // receives the found values. Any error answers false.
  bool CheckValue(const pellor::Variant& table, const pellor::Variant& kind, const pellor::Variant& keys,
                  pellor::Variant& values);
  bool QueryData(const pellor::Variant& table, const pellor::Variant& kind, const pellor::Variant& keys,
                 pellor::Variant& values);
  // The next free number for the current values of the key fields (a list
  // of names, each followed by ","); "unKnow" when none could be had.
  std::string QueryMaxSeq(const pellor::TDataSet& dataset, std::string_view table, std::string_view keyFields,
                          std::string_view dateText);

  // GETCOUNTER (operation, arguments, (company, database)) on the counter
  // service: the road of every SQL statement and user-option call.
  // Unassigned without a counter service; errors pass on.
  pellor::Variant CallServer(const std::string& operation, const pellor::Variant& args);

  // ---- Windows of the look-up service --------------------------------------------

  // A look-up window on `table` by query kind. Unassigned without a look-up
  // service. While the form answers another program's look-up nothing is
  // sent: collecting its parameters, the request is kept in the form and the
  // answer is unassigned; returning, the answer is what that program handed
  // back. Errors pass on.
  pellor::Variant F2GetData(const pellor::Variant& table, const pellor::Variant& kind, const pellor::Variant& keys,
                            const TF2Options& options = {});
  // The common phrases, opened on `text`: the chosen phrase, or empty.
  std::string GetPhrase(const std::string& text);
  // The symbol characters, opened on group `group` (which receives the
  // group the user ended on); empty user or company texts mean the session's,
  // window 0 the form's.
  pellor::Variant ShowCharacters(pellor::Variant& group, const pellor::Variant& collect, const std::string& user,
                                 const std::string& company, const pellor::Variant& window);
  // The calculator on `expression` (which receives the expression): its
  // value as text. A failing calculator says so and answers empty.
  std::string GetCalcValue(std::string& expression);

  // ---- Other programs ------------------------------------------------------------

  // Starts program `programID` through the host with `parameter`; `result`
  // receives its result. Options empty: (0, 4, unassigned). Returns the
  // manager's answer (negative: failure), -1 without a manager; with
  // `showErrors` a failure is shown as a message naming the program.
  int ExecWork(const std::string& programID, const pellor::Variant& parameter, bool showErrors, pellor::Variant& result,
               const pellor::Variant& options = pellor::Variant());
  // The program's name by its ID (English with interface code page 437);
  // the ID itself when the lookup fails.
  std::string LookupProgramName(const std::string& programID);

 private:
  class TNoForm;

  IBrokerForm& Form() const;
  // The text converted by the form's display conversion mode (1 Big5 to GB,
  // 2 GB to Big5).
  std::string ForDisplay(std::string text) const;
  // Sets the validator's BaseLimited to the server setting; a failure is
  // ignored, the check runs unlimited.
  void SetBaseLimited();
  bool ValidatorCall(const char* method, const pellor::Variant& table, const pellor::Variant& kind,
                     const pellor::Variant& keys, pellor::Variant& values);
  void LoadProgramRecord();

  IBrokerForm* form_;
  std::string programID_;
  std::string userID_;
  std::string userGroup_;
  std::string companyID_;
  std::string databaseName_;
  std::array<std::string, 5> programValues_;
  std::string programName_;
  std::string programAlias_;
  pellor::TStringList sysParams_;
  uint8_t serviceMask_ = kServicesAll;
  pellor::Variant workCenter_;
  pellor::Variant f2WindowService_;
  pellor::Variant validatorService_;
  pellor::Variant counterService_;
  pellor::TStringList serverSettings_;
  bool programAuditFlag_ = false;
  uint8_t programKind_ = 0;
};

}  // namespace pevf

#endif  // PEVF_SESSION_BROKERS_H_
