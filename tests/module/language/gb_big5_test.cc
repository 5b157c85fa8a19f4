#include "module/language/gb_big5.h"

#include <gtest/gtest.h>

#include <string>

#include "module/config/config_test_support.h"
#include "module/language/translator.h"
#include "platform/rtl/codepage.h"

namespace pevf {
namespace {

std::string Big5(const char* utf8) { return pellor::WideToAnsi(pellor::Utf8ToWide(utf8), pellor::kCodePageBig5); }

TEST(GbBig5Test, ConvertsCharacterByCharacterThroughWideText) {
  struct Case {
    const char* what;
    std::string gb;
    std::string big5;
  };
  const Case cases[] = {
      {"ascii", "Save [%s] OK?\r\n", "Save [%s] OK?\r\n"},
      {"shared characters", pellor::Cp936("中文確定"), Big5("中文確定")},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GBToBig5Text(c.gb), c.big5);
    EXPECT_EQ(Big5ToGBText(c.big5), c.gb);
  }
}

TEST(GbBig5Test, WhatTheOtherSideLacksBecomesAQuestionMark) {
  // A simplified character Big5 does not hold, and bytes that are no
  // character at all (a lone lead byte at the end), never raise.
  EXPECT_EQ(GBToBig5Text(pellor::Cp936("这") + "a"), "?a");
  EXPECT_EQ(GBToBig5Text("a\xB0"), "a?");
  EXPECT_EQ(Big5ToGBText("\xA4"), "?");
}

// With the conversion library in the settings store's library table, each
// character turns into its counterpart, also where Big5 lacks the
// simplified form.
TEST(GbBig5Test, TheConversionLibraryConvertsToTheOtherFormOfEachCharacter) {
  testing::TempInstallation install;
  install.WriteFile("registry.ini", "[Software\\Libraries]\nDodezadavo.dll=" PELLOR_CONVLIB_FILE "\n");
  EXPECT_EQ(GBToBig5Text(pellor::Cp936("这个") + "a"), Big5("這個") + "a");
  EXPECT_EQ(Big5ToGBText(Big5("這個")), pellor::Cp936("这个"));
  EXPECT_EQ(GBToBig5Text(pellor::Cp936("是否继续?")), Big5("是否繼續?"));
  EXPECT_EQ(GBToBig5Text("a\xB0"), "a?");

  TTranslator translator;
  EXPECT_EQ(translator.GBToBig5(pellor::Cp936("这个")), Big5("這個"));
  EXPECT_EQ(translator.Big5ToGB(Big5("這個")), pellor::Cp936("这个"));
  EXPECT_EQ(translator.Convert(kConvertGBToBig5, pellor::Cp936("这个")), Big5("這個"));
  EXPECT_EQ(translator.Convert(4, pellor::Cp936("这个")), pellor::Cp936("这个"));
  EXPECT_EQ(translator.GBToBig5(""), "");
}

}  // namespace
}  // namespace pevf
