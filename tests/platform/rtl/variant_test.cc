/*
 * Tests Variant, which holds a scalar, Null, a dispatch pointer or an array of Variants. Its
 * conversions trim, round and raise typed errors. Arrays copy as values; one-dimensional ones are
 * indexed by [], two-dimensional ones by At, and these grow only their last dimension.
 */
#include "platform/rtl/variant.h"

#include <gtest/gtest.h>

#include "platform/rtl/errors.h"

namespace pellor {
namespace {

TEST(VariantTest, ScalarsConvertAsTheOriginalDid) {
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant(42).AsString(), "42");
  // Boolean text is "True" with a capital, and true as an integer is -1.
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(" 17 ").AsInteger(), 17);
  EXPECT_EQ(Variant("2.5").AsFloat(), 2.5);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_EQ(VarToStr(Variant::Null()), "");
}

TEST(VariantTest, ImpossibleConversionsRaiseTypedErrors) {
  // Text that does not parse raises EConvertError; a value of the wrong kind, or a number too
  // large for AsInteger, raises EVariantError.
  EXPECT_THROW(Variant("abc").AsInteger(), EConvertError);
  EXPECT_THROW(Variant("abc").AsBoolean(), EConvertError);
  EXPECT_THROW(Variant::Null().AsString(), EVariantError);
  EXPECT_THROW(Variant::Array(1).AsString(), EVariantError);
  EXPECT_THROW(Variant(1e30).AsInteger(), EVariantError);
  EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EVariantError);
}

TEST(VariantTest, BlankAndNullAreDistinct) {
  EXPECT_TRUE(Variant().IsBlank());
  // Blank covers both the empty Variant and Null, but not an empty string; a null dispatch pointer
  // gives an empty Variant.
  EXPECT_TRUE(Variant::Null().IsBlank());
  EXPECT_FALSE(Variant("").IsBlank());
  EXPECT_FALSE(Variant(DispatchPtr()).IsDispatch());
  EXPECT_TRUE(Variant(DispatchPtr()).IsEmpty());
}

TEST(VariantTest, OneDimensionalArraysAreValues) {
  Variant a = Variant::ArrayOf({"u1", "c1", 3});
  EXPECT_EQ(a.Dims(), 1);
  // Bounds are zero-based, so three elements give a high bound of 2; Array takes a high bound, so
  // Array(-1) is empty.
  EXPECT_EQ(a.HighBound(), 2);
  EXPECT_EQ(a.Count(), 3);
  // The copy is deep: writing through copy[0] leaves a untouched.
  Variant copy = a;
  copy[0] = "changed";
  EXPECT_EQ(a[0].AsString(), "u1");
  EXPECT_EQ(copy[0].AsString(), "changed");
  EXPECT_NE(a, copy);
  EXPECT_THROW(a[3], EVariantError);
  EXPECT_THROW(a[-1], EVariantError);
  // At needs two dimensions and HighBound(2) a second one, and a one-dimensional array has
  // neither.
  EXPECT_THROW(a.At(0, 0), EVariantError);
  EXPECT_THROW(a.HighBound(2), EVariantError);
  EXPECT_EQ(Variant::Array(-1).Count(), 0);
  // The view in place sees the elements a reader by index sees, and only
  // of a one-dimensional array.
  std::span<const Variant> view = copy.ElementView();
  ASSERT_EQ(view.size(), 3u);
  EXPECT_EQ(view[0].AsString(), "changed");
  EXPECT_EQ(view[2].AsInteger(), 3);
  EXPECT_TRUE(Variant::Array(-1).ElementView().empty());
  EXPECT_THROW(Variant::Array2(1, 1).ElementView(), EVariantError);
  EXPECT_THROW(Variant("x").ElementView(), EVariantError);
}

TEST(VariantTest, TwoDimensionalArraysGrowTheLastDimensionKeepingCells) {
  // Array2 takes each dimension's high bound: indices 0..1 in the first and 0..0 in the second,
  // until RedimPreserve raises the last to 1.
  Variant table = Variant::Array2(1, 0);
  table.At(0, 0) = "host1";
  table.At(1, 0) = 2000;
  table.RedimPreserve(1);
  table.At(0, 1) = "host2";
  table.At(1, 1) = 2000;
  EXPECT_EQ(table.HighBound(1), 1);
  EXPECT_EQ(table.HighBound(2), 1);
  EXPECT_EQ(table.At(0, 0).AsString(), "host1");
  EXPECT_EQ(table.At(1, 0).AsInteger(), 2000);
  EXPECT_EQ(table.At(0, 1).AsString(), "host2");
  EXPECT_THROW(table[0], EVariantError);
  EXPECT_THROW(table.At(2, 0), EVariantError);
}

TEST(VariantTest, AssigningAnElementOfItselfIsSafe) {
  Variant nested = Variant::ArrayOf({Variant::ArrayOf({"inner", 5}), 1});
  // The right side is an element of the array being replaced; the result must still hold that
  // element's contents.
  nested = nested[0];
  EXPECT_EQ(nested[0].AsString(), "inner");
  Variant other = Variant::ArrayOf({Variant::ArrayOf({"x"})});
  other = std::move(other[0]);
  EXPECT_EQ(other[0].AsString(), "x");
}

TEST(VariantTest, EqualityComparesNumbersByValue) {
  // Numbers compare by value across integer and float, but a string never equals a number, and
  // Null differs from the empty Variant.
  EXPECT_EQ(Variant(1), Variant(1.0));
  EXPECT_NE(Variant("1"), Variant(1));
  EXPECT_EQ(Variant::ArrayOf({1, "a"}), Variant::ArrayOf({1, "a"}));
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_NE(Variant::Null(), Variant());
}

}  // namespace
}  // namespace pellor
