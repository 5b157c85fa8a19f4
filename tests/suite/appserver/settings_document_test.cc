/*
 * Checks that the app server's GetFormat call answers the calling user's own settings document for
 * a company and program, and the program's default otherwise. Rows go straight into ADMMT through
 * the fixture's writer_. Servers are then made per user with NewServer, and each call goes through
 * DispatchCall with a company and a program code.
 */
#include <gtest/gtest.h>

#include <string>

#include "server_test_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "suite/appserver/app_server.h"

namespace suite::testing {
namespace {

class SettingsDocumentTest : public ServerTest {};

TEST_P(SettingsDocumentTest, GetFormatAnswersTheUsersDocumentElseTheProgramDefault) {
  // Both rows are stored under company B: one for the user, and one with an empty MT001. So
  // company A holds nothing of anyone's when the first calls run.
  writer_->Execute(
      "INSERT INTO ADMMT (MT001, MT002, MT003, COMPANY) VALUES ('LIFANG', 'PEVF07', ?, ?), ('', 'PEVF07', 'b', ?)",
      {Variant("<MT_User><Components><Component ID=\"lbl\"><Caption>李芳的</Caption></Component></Components></MT_User>"),
       Variant(kCompanyB), Variant(kCompanyB)});
  Variant lifang = NewServer("LIFANG");
  std::string own = DispatchCall(lifang, "GetFormat", {Variant(kCompanyA), Variant("PEVF07")}).AsString();
  // Nothing of LIFANG's own in company A: the program's default, in 936.
  EXPECT_NE(own.find("<Component ID=\"edMF002\"><Required>-1</Required>"), std::string::npos) << own;
  // An unknown program code answers an empty string rather than an error.
  EXPECT_EQ(DispatchCall(lifang, "GetFormat", {Variant(kCompanyA), Variant("PEVF99")}).AsString(), "");
  // Company B fails with EDispatchError, although both rows just written are stored under it.
  EXPECT_THROW(DispatchCall(lifang, "GetFormat", {Variant(kCompanyB), Variant("PEVF07")}), pellor::EDispatchError);

  writer_->Execute("INSERT INTO ADMMT (MT001, MT002, MT003, COMPANY) VALUES ('LIFANG', 'PEVF07', ?, ?)",
                   {Variant("<MT_User><Caption>李芳</Caption></MT_User>"), Variant(kCompanyA)});
  EXPECT_EQ(DispatchCall(lifang, "GetFormat", {Variant(kCompanyA), Variant("PEVF07")}).AsString(),
            pellor::Cp936("<MT_User><Caption>李芳</Caption></MT_User>"));
  // Another user of the company still gets the default.
  Variant kv = NewServer("KV");
  // The default answered to a second user is byte for byte the one the first user got before
  // storing a document.
  EXPECT_EQ(DispatchCall(kv, "GetFormat", {Variant(kCompanyA), Variant("PEVF07")}).AsString(), own);
}

PELLOR_DB_BACKENDS(SettingsDocumentTest);

}  // namespace
}  // namespace suite::testing
