// The conversion library as its callers use it: found through the settings
// store's library table, loaded with dlopen, its entry points resolved by
// name.
#include "suite/convlib/dodezadavo.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/rtl/codepage.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/temp_dir.h"

namespace {

using pellor::Cp936;

// Counterpart of Cp936 for code page 950: UTF-8 goes through wide text into 950 bytes, so expected
// outputs can be written as readable text.
std::string Cp950(std::string_view utf8) { return pellor::WideToAnsi(pellor::Utf8ToWide(utf8), 950); }

// One row of a table-driven check: what labels a failure, text is the input bytes and expected the
// exact output bytes.
struct ConversionCase {
  const char* what;
  std::string text;
  std::string expected;
};

class DodezadavoTest : public testing::Test {
 protected:
  // The library table entry uses a letter case that differs from the lookup and a path padded with
  // blanks. A found path that dlopen accepts therefore shows the name matched regardless of case
  // and the blanks were dropped.
  void SetUp() override {
    pellor::test::WriteTestFile(store_, "[Software\\Libraries]\r\nDodezadavo.dll= " PELLOR_CONVLIB_FILE
                                        " \r\n");
    std::optional<std::string> path = pellor::ReadLibraryPath("dodezadavo.DLL");
    ASSERT_TRUE(path.has_value());
    // RTLD_NOW resolves all undefined symbols at load, so a library that cannot link fails here
    // and not at the first call.
    handle_ = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    gbToBig5_ = reinterpret_cast<DodezadavoConvertProc>(dlsym(handle_, "GBtoBIG5"));
    big5ToGb_ = reinterpret_cast<DodezadavoConvertProc>(dlsym(handle_, "BIG5toGB"));
    getBig5Data_ = reinterpret_cast<DodezadavoCharacterProc>(dlsym(handle_, "GetBIG5Data"));
    getGbData_ = reinterpret_cast<DodezadavoCharacterProc>(dlsym(handle_, "GetGBData"));
    saveOrder_ = reinterpret_cast<DodezadavoSaveOrderProc>(dlsym(handle_, "SaveOrder"));
    // A fatal failure in SetUp keeps gtest from running the test body; TearDown still runs.
    ASSERT_TRUE(gbToBig5_ && big5ToGb_ && getBig5Data_ && getGbData_ && saveOrder_);
  }
  // handle_ stays null when loading failed, so nothing is closed then.
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }

  // Converts into a buffer of the documented bound, and checks that the
  // answer is the length written.
  static std::string Convert(DodezadavoConvertProc convert, const std::string& text) {
    // Twice the input length is the bound given to callers. The 0xEE filler makes bytes left
    // unwritten visible. The length must fit before resize, because a larger answer would grow the
    // string with zero bytes.
    std::string out(2 * text.size(), '\xEE');
    size_t length = convert(text.data(), text.size(), out.data(), out.size());
    EXPECT_LE(length, out.size());
    out.resize(length);
    return out;
  }

  // Members are built in declaration order: dir_, then store_ inside it, then env_ pointing
  // PELLOR_REGISTRY at store_. The variable is therefore set before SetUp reads the library path,
  // and it is restored before the folder goes.
  pellor::test::ScopedTempDir dir_;
  std::string store_ = dir_.File("registry.ini");
  pellor::test::ScopedEnv env_{"PELLOR_REGISTRY", store_};
  void* handle_ = nullptr;
  DodezadavoConvertProc gbToBig5_ = nullptr;
  DodezadavoConvertProc big5ToGb_ = nullptr;
  DodezadavoCharacterProc getBig5Data_ = nullptr;
  DodezadavoCharacterProc getGbData_ = nullptr;
  DodezadavoSaveOrderProc saveOrder_ = nullptr;
};

// The mangled names of the internal tables must not resolve; only the five looked up in SetUp are
// exported.
TEST_F(DodezadavoTest, ExportsTheFiveEntryPointsAndNothingOfItsInside) {
  // Resolved in SetUp; the tables and the loop stay hidden.
  EXPECT_EQ(dlsym(handle_, "_ZN10dodezadavo9kGbToBig5E"), nullptr);
  EXPECT_EQ(dlsym(handle_, "_ZN10dodezadavo9kBig5ToGbE"), nullptr);
}

TEST_F(DodezadavoTest, ConvertsGbToBig5PerCharacter) {
  // Each case is converted into a fresh buffer by Convert. A byte that cannot be converted, or a
  // lead byte without a valid second byte, becomes one "?" and the following byte is then read on
  // its own.
  const ConversionCase cases[] = {
      {"the pair of the example", Cp936("这个"), Cp950("這個")},
      {"a sentence", Cp936("这是一个测试：中国人民银行发行纪念币。"),
       Cp950("這是一個測試：中國人民銀行發行紀念幣。")},
      {"ASCII and NUL pass", std::string("Hello, 123\0\t\r\n~", 16), std::string("Hello, 123\0\t\r\n~", 16)},
      {"mixed", Cp936("A这B个 c"), Cp950("A這B個 c")},
      {"several candidates: OpenCC's first", Cp936("干后发"), Cp950("幹後發")},
      {"Taiwan's forms, Big5 being Taiwan's code page", Cp936("为线"), Cp950("為線")},
      {"traditional in GB stays", Cp936("這個的"), Cp950("這個的")},
      {"no counterpart in Big5", Cp936("这丂个"), Cp950("這?個")},
      {"the euro sign", "\x80", "\xA3\xE1"},
      {"empty", "", ""},
      {"lead byte at the end", Cp936("这") + "\xD5", Cp950("這") + "?"},
      {"lead byte before a byte that cannot follow it", "\xD5\x30\xD5\x7F" "A", "?0?\x7F" "A"},
      {"0xFF", "A\xFF" "B", "A?B"},
  };
  // c.what names the failing case, since all cases share one line.
  for (const ConversionCase& c : cases) EXPECT_EQ(Convert(gbToBig5_, c.text), c.expected) << c.what;
}

TEST_F(DodezadavoTest, ConvertsBig5ToGbPerCharacter) {
  // The same rules in the other direction. Several traditional forms may collapse onto one
  // simplified form, and a user-defined pair still becomes a single "?".
  const ConversionCase cases[] = {
      {"the pair of the example", Cp950("這個"), Cp936("这个")},
      {"a sentence", Cp950("這是一個測試：中國人民銀行發行紀念幣。"),
       Cp936("这是一个测试：中国人民银行发行纪念币。")},
      {"ASCII and NUL pass", std::string("x\0y", 3), std::string("x\0y", 3)},
      {"several traditional forms, one simplified", Cp950("幹乾後后"), Cp936("干干后后")},
      {"Taiwan's forms", Cp950("為線"), Cp936("为线")},
      {"no counterpart in GB", Cp950("這‧個"), Cp936("这?个")},
      {"the euro sign", "\xA3\xE1", "\x80"},
      {"a user-defined character is one unknown", "\x81\x40" "A", "?A"},
      {"lead byte at the end", "A\xB3", "A?"},
      {"lead byte before a byte that cannot follow it", "\xB3\x7F\xB3\x20", "?\x7F? "},
      {"bytes that are no character", "\x80\xFF", "??"},
      {"empty", "", ""},
  };
  for (const ConversionCase& c : cases) EXPECT_EQ(Convert(big5ToGb_, c.text), c.expected) << c.what;
}

// Lead bytes 0x81 to 0xFE (126) times second bytes 0x40 to 0xFE (191) give 24066 pairs, or 48132
// bytes of input for each direction.
TEST_F(DodezadavoTest, EveryDoubleByteSequenceGivesTextOfTheTargetCodePage) {
  // All lead and second bytes, in pairs: whatever the tables hold must read
  // as text of the target code page ("?" included), never as broken bytes,
  // and common round trips come back whole.
  std::string pairs;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      pairs += static_cast<char>(lead);
      pairs += static_cast<char>(trail);
    }
  }
  // TryAnsiToWide answers a value only when the whole output decodes in the named code page.
  EXPECT_TRUE(pellor::TryAnsiToWide(Convert(gbToBig5_, pairs), 950).has_value());
  EXPECT_TRUE(pellor::TryAnsiToWide(Convert(big5ToGb_, pairs), 936).has_value());

  std::string gb = Cp936("简体中文与繁体中文的转换，银行账户余额为 100 元。");
  // A common sentence must survive GB to Big5 and back unchanged.
  EXPECT_EQ(Convert(big5ToGb_, Convert(gbToBig5_, gb)), gb);
}

TEST_F(DodezadavoTest, AShortBufferLearnsTheLengthItNeeds) {
  const std::string gb = Cp936("这个") + "ab";  // four bytes in Big5, then two
  // With no buffer and a size of zero, the answer is the length needed (four bytes for the two
  // characters plus two for "ab"). With no input, the answer is 0 whatever the length given.
  EXPECT_EQ(gbToBig5_(gb.data(), gb.size(), nullptr, 0), 6u);
  EXPECT_EQ(gbToBig5_(nullptr, 5, nullptr, 0), 0u);

  std::string out(3, '-');
  // A buffer that is too small still learns the full length of 6 and receives as many bytes as
  // fit.
  EXPECT_EQ(gbToBig5_(gb.data(), gb.size(), out.data(), out.size()), 6u);
  EXPECT_EQ(out, Cp950("這個").substr(0, 3));  // the start, cut inside a character
  std::string exact(6, '-');
  ASSERT_EQ(gbToBig5_(gb.data(), gb.size(), exact.data(), exact.size()), 6u);
  EXPECT_EQ(exact, Cp950("這個") + "ab");
}

TEST_F(DodezadavoTest, AnswersForOneCharacterAndSavesNothing) {
  // The single-character calls take the lead byte in the high byte of the code (0xD5E2 is lead
  // 0xD5, second byte 0xE2) and a single-byte code as itself.
  EXPECT_EQ(getBig5Data_(0xD5E2), 0xB36F);  // 这 -> 這
  EXPECT_EQ(getBig5Data_('A'), 'A');
  EXPECT_EQ(getBig5Data_('?'), '?');
  EXPECT_EQ(getBig5Data_(0x80), 0xA3E1);
  EXPECT_EQ(getGbData_(0xB36F), 0xD5E2);
  EXPECT_EQ(getGbData_(0xA3E1), 0x80);
  // Each of these answers -1: a pair with no counterpart, a lone lead byte, a bad second byte,
  // 0xFF, a code whose high byte is not a lead byte, and a code wider than two bytes.
  for (unsigned code : {0x8140u /* 丂: not in Big5 */, 0xD5u /* a lead alone */, 0xD530u /* bad pair */,
                        0xFFu, 0x41D5u, 0x10000u}) {
    EXPECT_EQ(getBig5Data_(code), -1) << std::hex << code;
  }
  EXPECT_EQ(getGbData_(0xA145), -1);  // ‧
  EXPECT_EQ(getGbData_(0x8140), -1);  // user-defined
  // SaveOrder answers 0.
  EXPECT_EQ(saveOrder_(), 0);
}

}  // namespace
