#include "module/controls/picture_library.h"

#include <gtest/gtest.h>

#include <string>

#include "module/config/config_test_support.h"

namespace pevf {
namespace {

void NameLibrary(const testing::TempInstallation& install, const std::string& path) {
  install.WriteFile("registry.ini", "[Software\\QRN\\Pellor]\nClientPath=" + install.Path("client") +
                                        "\n[Software\\Libraries]\nDuDovE5.dll=" + path + "\n");
}

// The suite's library, found through the store: numbers up to 47, picture 4
// two images wide, the background in the bottom-left corner; numbers that
// hold no picture fail and leave the bitmap as it was.
TEST(PictureLibraryTest, LoadsTheNumberedPictures) {
  testing::TempInstallation install;
  NameLibrary(install, PELLOR_PICTURES_FILE);
  EXPECT_EQ(GetMaxBmpID(), 47);
  pellor::TBitmap glyph;
  ASSERT_TRUE(LoadBmp(4, glyph));
  EXPECT_EQ(glyph.Width(), 32);
  EXPECT_EQ(glyph.Height(), 16);
  EXPECT_EQ(glyph.Pixel(0, 15), pellor::clFuchsia);
  EXPECT_NE(glyph.Pixel(4, 3), pellor::clFuchsia);
  for (int id : {8, 11, 47}) {
    SCOPED_TRACE(id);
    pellor::TBitmap picture;
    ASSERT_TRUE(LoadBmp(id, picture));
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.Height(), 16);
  }
  for (int id : {0, -1, 5, 48}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(LoadBmp(id, glyph));
    EXPECT_EQ(glyph.Width(), 32);
  }
}

// No library named, or a file without the entry points: no pictures.
TEST(PictureLibraryTest, WithoutTheLibraryTheMaximumIsZero) {
  testing::TempInstallation install;
  install.SetRegistry({"ClientPath=" + install.Path("client")});
  pellor::TBitmap glyph;
  EXPECT_EQ(GetMaxBmpID(), 0);
  EXPECT_FALSE(LoadBmp(8, glyph));
  NameLibrary(install, PELLOR_PLATFORM_FILE);
  EXPECT_EQ(GetMaxBmpID(), 0);
  NameLibrary(install, install.Path("nothing.so"));
  EXPECT_EQ(GetMaxBmpID(), 0);
  EXPECT_FALSE(LoadBmp(8, glyph));
  EXPECT_TRUE(glyph.Empty());
}

}  // namespace
}  // namespace pevf
