#include "module/language/gb_big5.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace pevf
