#include "module/controls/currency_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pevf {
namespace {

using pellor::TBitmap;
using pellor::TCanvasCall;
using pellor::TRecordingCanvas;

// Ten columns 8 pixels wide with 1-pixel lines and 2 pixels of slack in
// the first column: 91 × 20 pixels. The font is 12 high, its characters 6
// wide, drawn as blocks 5 wide.
class CurrencyStyleTest : public ::testing::Test {
 protected:
  CurrencyStyleTest() {
    style.SetEnabled(true);
    style.SetFixColWidth(false);
    style.OnChange = [this](pellor::TObject*) { ++changes; };
  }
  // The characters drawn, in order.
  static std::vector<std::string> Texts(const TRecordingCanvas& canvas) {
    std::vector<std::string> texts;
    for (const TCanvasCall& call : canvas.Calls()) {
      if (call.op == TCanvasCall::kTextRect) texts.push_back(call.text);
    }
    return texts;
  }
  // x -> colour of each column line drawn.
  static std::vector<std::pair<int, pellor::TColor>> Lines(const TRecordingCanvas& canvas) {
    std::vector<std::pair<int, pellor::TColor>> lines;
    for (const TCanvasCall& call : canvas.Calls()) {
      if (call.op == TCanvasCall::kLineTo) lines.emplace_back(call.to.X, call.penColor);
    }
    return lines;
  }

  TCurrencyStyle style;
  int changes = 0;
  const pellor::TRect cell = pellor::Bounds(0, 0, 91, 20);
};

// 1234.5 with two decimals: four empty columns, then 1 2 3 4 | 5 0, the red
// line before the decimals, green lines every third column from it, silver
// elsewhere; each digit centred in its column at the vertical centre + 1.
TEST_F(CurrencyStyleTest, DrawsTheLedgerCellToThePixel) {
  TBitmap bitmap(91, 20, pellor::clWhite);
  TRecordingCanvas canvas(&bitmap);
  canvas.Brush().SetColor(pellor::clWhite);
  style.DrawCurrencyCell(canvas, cell, false, 1, 2, 1234.5);

  EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"1", "2", "3", "4", "5", "0"}));
  const std::vector<std::pair<int, pellor::TColor>> expected = {
      {10, 12632256}, {19, 32768}, {28, 12632256}, {37, 12632256}, {46, 32768},
      {55, 12632256}, {64, 12632256}, {73, 255},   {82, 12632256}};
  EXPECT_EQ(Lines(canvas), expected);
  EXPECT_EQ(bitmap.Pixel(73, 0), pellor::TColor{255});   // the decimal line, full height
  EXPECT_EQ(bitmap.Pixel(19, 19), pellor::TColor{32768});
  // Column 5 spans x 38..45: the "1" block from 39 (centred), rows 5..16.
  EXPECT_EQ(bitmap.Pixel(39, 5), pellor::clBlack);
  EXPECT_EQ(bitmap.Pixel(43, 16), pellor::clBlack);
  EXPECT_EQ(bitmap.Pixel(38, 10), pellor::clWhite);
  EXPECT_EQ(bitmap.Pixel(39, 4), pellor::clWhite);
  EXPECT_EQ(bitmap.Pixel(39, 17), pellor::clWhite);
  // The empty columns hold no ink.
  EXPECT_EQ(bitmap.Pixel(5, 10), pellor::clWhite);
  EXPECT_EQ(bitmap.Pixel(30, 10), pellor::clWhite);
  // The last decimal "0" in column 10: x 83..90.
  EXPECT_EQ(bitmap.Pixel(84, 10), pellor::clBlack);
  EXPECT_EQ(changes, 0);
}

TEST_F(CurrencyStyleTest, WritesWhatTheValueAndSettingsCallFor) {
  struct Case {
    const char* name;
    double value;
    std::function<void(TCurrencyStyle&)> setup;
    std::vector<std::string> texts;
    pellor::TColor background;
  } cases[] = {
      {"too many digits", 123456789012.0, nullptr,
       {"#", "#", "#", "#", "#", "#", "#", "#", "#", "#"}, pellor::clWhite},
      {"zero is empty", 0, nullptr, {}, pellor::clWhite},
      {"zero written", 0, [](TCurrencyStyle& s) { s.SetZeroEmpty(false); }, {"0", "0", "0"}, pellor::clWhite},
      {"negative with sign", -5, nullptr, {"-", "5", "0", "0"}, pellor::clWhite},
      {"negative without sign, coloured", -5,
       [](TCurrencyStyle& s) {
         s.SetShowNegativeSign(false);
         s.SetShowNegativeColor(true);
       },
       {"5", "0", "0"}, 255},
      {"symbol before the first digit", 12, [](TCurrencyStyle& s) { s.SetCurrencySymbol("$"); },
       {"$", "1", "2", "0", "0"}, pellor::clWhite},
      {"symbol in the first column", 12,
       [](TCurrencyStyle& s) {
         s.SetCurrencySymbol("$");
         s.SetCurrencySymbolAligned(true);
       },
       {"$", "1", "2", "0", "0"}, pellor::clWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCurrencyStyle local;
    local.SetEnabled(true);
    local.SetFixColWidth(false);
    if (c.setup) c.setup(local);
    TBitmap bitmap(91, 20, pellor::clWhite);
    TRecordingCanvas canvas(&bitmap);
    canvas.Brush().SetColor(pellor::clWhite);
    local.DrawCurrencyCell(canvas, cell, false, 0, 2, c.value);
    EXPECT_EQ(Texts(canvas), c.texts);
    EXPECT_EQ(bitmap.Pixel(5, 2), c.background);
  }
}

TEST_F(CurrencyStyleTest, TheSymbolGoesWhereTheSettingsPutIt) {
  style.SetCurrencySymbol("$");
  TRecordingCanvas before;
  style.DrawCurrencyCell(before, cell, false, 0, 2, 12);
  style.SetCurrencySymbolAligned(true);
  TRecordingCanvas aligned;
  style.DrawCurrencyCell(aligned, cell, false, 0, 2, 12);
  auto symbolLeft = [](const TRecordingCanvas& canvas) {
    for (const TCanvasCall& call : canvas.Calls()) {
      if (call.op == TCanvasCall::kTextRect && call.text == "$") return call.rect.Left;
    }
    return -1;
  };
  EXPECT_EQ(symbolLeft(before), 2 + 5 * 9);  // column 6, just before "1" in column 7
  EXPECT_EQ(symbolLeft(aligned), 0);
}

// Decimals outside 0 .. N - 1 count as missing; names split at ";" and line
// breaks; a field is listed by its name or as a whole item.
TEST_F(CurrencyStyleTest, CurrencyNamesGiveEachFieldItsDecimals) {
  style.SetCurrencyNames("MF005=0;AMT\r\nQTY=12;PRICE=x; TAX = 3 ");
  EXPECT_EQ(style.DecimalsOf("MF005"), 0);
  EXPECT_EQ(style.DecimalsOf("amt"), 2);
  EXPECT_EQ(style.DecimalsOf("QTY"), 2);
  EXPECT_EQ(style.DecimalsOf("PRICE"), 2);
  EXPECT_EQ(style.DecimalsOf("TAX"), 3);
  EXPECT_EQ(style.DecimalsOf("MF001"), std::nullopt);

  TRecordingCanvas unlisted;
  style.DrawFieldCell(unlisted, cell, false, 0, 5, "MF001");
  EXPECT_TRUE(unlisted.Calls().empty());
  TRecordingCanvas listed;
  style.DrawFieldCell(listed, cell, false, 0, 5, "MF005");
  EXPECT_EQ(Texts(listed), (std::vector<std::string>{"5"}));
}

TEST_F(CurrencyStyleTest, ValuesOutsideTheirRangeAreIgnored) {
  style.SetDecimalNumber(10);  // DigitalNumber is 10
  style.SetDigitalNumber(19);
  style.SetDigitalNumber(0);
  style.SetMaxLength(19);
  style.SetTextLayout(3);
  style.SetGridLineWidth(-1);
  EXPECT_EQ(style.DecimalNumber(), 2);
  EXPECT_EQ(style.DigitalNumber(), 10);
  EXPECT_EQ(style.MaxLength(), 18);
  EXPECT_EQ(style.TextLayout(), 1);
  EXPECT_EQ(style.GridLineWidth(), 1);
  EXPECT_EQ(changes, 0);
  style.SetDigitalNumber(2);  // not below the decimals
  EXPECT_EQ(style.DigitalNumber(), 2);
  style.SetDigitalNumber(1);
  EXPECT_EQ(style.DigitalNumber(), 2);
  EXPECT_EQ(changes, 1);
}

// The negative settings notify only while the value is negative.
TEST_F(CurrencyStyleTest, NegativeSettingsNotifyOnlyForANegativeValue) {
  style.SetShowNegativeColor(true);
  style.NegativeFont().SetColor(pellor::clBlue);
  EXPECT_EQ(changes, 0);
  style.SetValue(-3);
  EXPECT_EQ(changes, 1);
  style.SetNegativeColor(pellor::clYellow);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(style.Value(), -3);
}

// With FixColWidth the columns are as wide as a "0" + 1 and their count
// follows the cell; the count is kept without a notification, so cells of
// different widths never make each other repaint. A cell too narrow for the
// decimals and one digit, or of no width, shows only its background.
TEST_F(CurrencyStyleTest, FixedColumnWidthsFollowTheCellQuietly) {
  style.SetFixColWidth(true);
  changes = 0;
  TRecordingCanvas canvas;
  style.DrawCurrencyCell(canvas, pellor::Bounds(0, 0, 64, 20), false, 0, 2, 7);  // 64 / 8
  EXPECT_EQ(style.DigitalNumber(), 8);
  style.DrawCurrencyCell(canvas, pellor::Bounds(0, 0, 40, 20), false, 0, 2, 7);
  EXPECT_EQ(style.DigitalNumber(), 5);
  EXPECT_EQ(changes, 0);

  for (int width : {0, 17}) {
    SCOPED_TRACE(width);
    TRecordingCanvas narrow;
    style.DrawCurrencyCell(narrow, pellor::Bounds(0, 0, width, 20), false, 0, 2, 7);
    ASSERT_EQ(narrow.Calls().size(), 1u);
    EXPECT_EQ(narrow.Calls()[0].op, TCanvasCall::kFillRect);
    EXPECT_GT(style.DigitalNumber(), 0);  // never a count of 0
  }
}

TEST_F(CurrencyStyleTest, MeasuresTheCurrencyFont) {
  EXPECT_EQ(style.ENGWidth(), 6);
  EXPECT_EQ(style.ENGHeight(), 12);
  EXPECT_EQ(style.CHNHeight(), 12);
  EXPECT_EQ(style.CHNWidth(), 8);  // two characters of 4 (half of 1.5 × 6)
  pellor::TFont bold;
  bold.SetHeight(-16);
  bold.SetStyle({pellor::fsBold});
  style.SetCurrencyFont(bold);
  EXPECT_TRUE(style.CurrencyFont().Style().Empty());
  EXPECT_EQ(style.ENGWidth(), 8);
  EXPECT_GT(changes, 0);
}

}  // namespace
}  // namespace pevf
