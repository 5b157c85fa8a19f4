/*
 * Tests the registry emulation, where keys and values live as sections and lines of an INI-style
 * store file. Each test points PELLOR_REGISTRY at a file in a fresh temporary directory and writes
 * the store as text. It then reads through keys opened by name, through ReadPellorRegistryValue or
 * ReadLibraryPath, or writes through a TRegistry given the path and checks the file's exact text.
 */
#include "platform/rtl/registry.h"

#include <gtest/gtest.h>

#include "platform/rtl/errors.h"
#include "platform/rtl/temp_dir.h"

namespace pellor {
namespace {

// The store file is named here but never created, so a test that writes nothing sees a missing
// store.
class RegistryTest : public testing::Test {
 protected:
  test::ScopedTempDir dir_;
  std::string store_ = dir_.File("registry.ini");
  test::ScopedEnv env_{"PELLOR_REGISTRY", store_};
};

TEST_F(RegistryTest, FileNameComesFromTheEnvironment) {
  EXPECT_EQ(RegistryFileName(), store_);
  {
    // An empty variable counts the same as an unset one: both fall back to the fixed system path.
    test::ScopedEnv empty("PELLOR_REGISTRY", "");
    EXPECT_EQ(RegistryFileName(), "/etc/pellor/registry.ini");
  }
  test::ScopedEnv unset("PELLOR_REGISTRY", std::nullopt);
  EXPECT_EQ(RegistryFileName(), "/etc/pellor/registry.ini");
}

TEST_F(RegistryTest, ReadsTheSuiteKey) {
  test::WriteTestFile(store_,
                      "[Software\\QRN\\Pellor]\r\n"
                      "ClientPath=C:\\QRN\\Client\r\n"
                      "ProfileType=\r\n"
                      "[Software\\Classes]\r\n"
                      "ZEVUD01E.Class1=/opt/pellor/lib/libzevud01e.so\r\n");
  TRegistry registry;  // the store named by PELLOR_REGISTRY
  ASSERT_TRUE(registry.OpenKeyReadOnly("software\\qrn\\PELLOR"));
  EXPECT_EQ(registry.ReadString("clientpath"), "C:\\QRN\\Client");
  EXPECT_TRUE(registry.ValueExists("ProfileType"));
  EXPECT_EQ(registry.ReadString("ProfileType"), "");
  EXPECT_FALSE(registry.ValueExists("ServerPath"));
  EXPECT_EQ(registry.ReadString("ServerPath"), "");
  registry.CloseKey();
  EXPECT_EQ(registry.ReadString("ClientPath"), "");

  // Leading and trailing backslashes around the key path are ignored, as is the case of key and
  // value names.
  EXPECT_TRUE(registry.OpenKeyReadOnly("\\Software\\Classes\\"));
  EXPECT_EQ(registry.ReadString("zevud01e.class1"), "/opt/pellor/lib/libzevud01e.so");
  // A path that is only a prefix of stored sections has no section of its own, so it fails to
  // open.
  EXPECT_FALSE(registry.OpenKeyReadOnly("Software\\QRN"));
  EXPECT_EQ(registry.ReadString("ClientPath"), "");

  // The helper gives "" for a missing value in an existing key, but nullopt when the store or the
  // suite key is missing.
  EXPECT_EQ(ReadPellorRegistryValue("CLIENTPATH"), "C:\\QRN\\Client");
  EXPECT_EQ(ReadPellorRegistryValue("ServerPath"), "");
}

TEST_F(RegistryTest, MissingStoreOrKey) {
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKeyReadOnly(kPellorRegistryKey));
  EXPECT_EQ(ReadPellorRegistryValue("ClientPath"), std::nullopt);

  test::WriteTestFile(store_, "[Software\\Other]\nClientPath=/x\n");
  EXPECT_FALSE(registry.OpenKeyReadOnly(kPellorRegistryKey));
  EXPECT_EQ(ReadPellorRegistryValue("ClientPath"), std::nullopt);
}

TEST_F(RegistryTest, LibraryTableGivesAPathOrNothing) {
  EXPECT_EQ(ReadLibraryPath("Dodezadavo.dll"), std::nullopt);  // no store
  test::WriteTestFile(store_,
                      "[Software\\Libraries]\r\n"
                      "Dodezadavo.dll= /opt/pellor/lib/libDodezadavo.so \r\n"
                      "DuDovE5.dll=  \r\n");
  // Library names match whatever their case, and the path comes back trimmed; a value of only
  // spaces counts as absent.
  EXPECT_EQ(ReadLibraryPath("DODEZADAVO.DLL"), "/opt/pellor/lib/libDodezadavo.so");
  EXPECT_EQ(ReadLibraryPath("DuDovE5.dll"), std::nullopt);  // blank
  EXPECT_EQ(ReadLibraryPath("Other.dll"), std::nullopt);
  EXPECT_EQ(ReadLibraryPath(""), std::nullopt);
  test::WriteTestFile(store_, "[Software\\Classes]\r\nDodezadavo.dll=/x.so\r\n");
  EXPECT_EQ(ReadLibraryPath("Dodezadavo.dll"), std::nullopt);  // only the library table counts
}

TEST_F(RegistryTest, WritesCreateTheKey) {
  TRegistry registry(store_);
  EXPECT_THROW(registry.WriteString("ClientPath", "/x"), EInOutError);  // no key open
  // OpenKey, unlike OpenKeyReadOnly, makes the key when the store lacks it; the file gets CRLF
  // line ends, with values in the order written.
  registry.OpenKey(kPellorRegistryKey);
  registry.WriteString("ClientPath", "/opt/qrn/client/");
  registry.WriteString("UseKBIG5", "0");
  EXPECT_EQ(ReadPellorRegistryValue("ClientPath"), "/opt/qrn/client/");
  EXPECT_EQ(ReadPellorRegistryValue("UseKBIG5"), "0");
  EXPECT_EQ(test::ReadTestFile(store_),
            "[Software\\QRN\\Pellor]\r\nClientPath=/opt/qrn/client/\r\nUseKBIG5=0\r\n");

  // The directory of this store does not exist, so OpenKey does not throw but the write cannot
  // create the file and raises EInOutError.
  TRegistry nowhere(dir_.File("missing/registry.ini"));
  nowhere.OpenKey(kPellorRegistryKey);
  EXPECT_THROW(nowhere.WriteString("ClientPath", "/x"), EInOutError);
}

}  // namespace
}  // namespace pellor
