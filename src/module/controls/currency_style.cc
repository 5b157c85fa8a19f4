/*
 * Draws ledger-style amount cells: a number is formatted with a fixed count of decimals and
 * written one character per column, and the column lines are coloured at the decimal point and at
 * every third integer column. The setters keep each setting in range and report a real change
 * through Change, which fires OnChange and then the owner's repaint; the two fonts report through
 * their own callbacks. DrawFieldCell looks a field up in CurrencyNames through DecimalsOf and
 * hands the decimals it finds to DrawCurrencyCell, which draws from the settings and hands the
 * canvas back with its font, brush colour and pen as it found them.
 */
#include "module/controls/currency_style.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace pevf {

using pellor::TCanvas;
using pellor::TColor;
using pellor::TRect;

namespace {

// The items of CurrencyNames: split at ";" and at line breaks, blanks
// trimmed, empty items dropped.
std::vector<std::string> NameItems(std::string_view names) {
  std::vector<std::string> items;
  std::string item;
  auto flush = [&] {
    std::string trimmed = pellor::Trim(item);
    if (!trimmed.empty()) items.push_back(std::move(trimmed));
    item.clear();
  };
  // Example: "A; B\r\nC;;" gives A, B and C, while the default ";;" gives no items at all, so no
  // field is listed.
  for (char ch : names) {
    if (ch == ';' || ch == '\r' || ch == '\n') {
      flush();
    } else {
      item += ch;
    }
  }
  // The last item has no separator after it, so it is flushed here.
  flush();
  return items;
}

// Where column k (from 1) of a cell lies: the first column takes the slack.
struct ColumnLayout {
  int left;      // the cell's left edge
  int slack;     // S
  int width;     // C
  int line;      // L
  TRect Column(int k, int top, int bottom) const {
    const int x = k == 1 ? left : left + slack + (k - 1) * (line + width);
    const int w = k == 1 ? slack + width : width;
    return pellor::Rect(x, top, x + w, bottom);
  }
};

}  // namespace

PELLOR_DEFINE_CLASS(TCurrencyStyle, pellor::TPersistent);

void TCurrencyStyle::DefineProperties(pellor::PropertyBuilder<TCurrencyStyle>& p) {
  using pellor::kColorIdents;
  p.Bool("_Enabled", &TCurrencyStyle::Enabled, &TCurrencyStyle::SetEnabled)
      .Bool("FixColWidth", &TCurrencyStyle::FixColWidth, &TCurrencyStyle::SetFixColWidth)
      .Font("CurrencyFont", &TCurrencyStyle::CurrencyFont)
      .Integer("CHNWidth", &TCurrencyStyle::CHNWidth)
      .Integer("ENGWidth", &TCurrencyStyle::ENGWidth)
      .Integer("CHNHeight", &TCurrencyStyle::CHNHeight)
      .Integer("ENGHeight", &TCurrencyStyle::ENGHeight)
      .Event("OnChange", &TCurrencyStyle::OnChange)
      .Text("CurrencySymbol", &TCurrencyStyle::CurrencySymbol, &TCurrencyStyle::SetCurrencySymbol)
      .Bool("CurrencySymbolAligned", &TCurrencyStyle::CurrencySymbolAligned, &TCurrencyStyle::SetCurrencySymbolAligned)
      .Integer("DecimalNumber", &TCurrencyStyle::DecimalNumber, &TCurrencyStyle::SetDecimalNumber)
      .Color("DecimalSeparatorColor", kColorIdents, &TCurrencyStyle::DecimalSeparatorColor,
             &TCurrencyStyle::SetDecimalSeparatorColor)
      .Integer("DigitalNumber", &TCurrencyStyle::DigitalNumber, &TCurrencyStyle::SetDigitalNumber)
      .Color("GridLineColor", kColorIdents, &TCurrencyStyle::GridLineColor, &TCurrencyStyle::SetGridLineColor)
      .Integer("GridLineWidth", &TCurrencyStyle::GridLineWidth, &TCurrencyStyle::SetGridLineWidth)
      .Color("KilobitSeparatorColor", kColorIdents, &TCurrencyStyle::KilobitSeparatorColor,
             &TCurrencyStyle::SetKilobitSeparatorColor)
      .Integer("MaxLength", &TCurrencyStyle::MaxLength, &TCurrencyStyle::SetMaxLength)
      .Color("NegativeColor", kColorIdents, &TCurrencyStyle::NegativeColor, &TCurrencyStyle::SetNegativeColor)
      .Font("NegativeFont", &TCurrencyStyle::NegativeFont)
      .Bool("ShowNegativeColor", &TCurrencyStyle::ShowNegativeColor, &TCurrencyStyle::SetShowNegativeColor)
      .Bool("ShowNegativeFont", &TCurrencyStyle::ShowNegativeFont, &TCurrencyStyle::SetShowNegativeFont)
      .Bool("ShowNegativeSign", &TCurrencyStyle::ShowNegativeSign, &TCurrencyStyle::SetShowNegativeSign)
      .Integer("TextLayout", &TCurrencyStyle::TextLayout, &TCurrencyStyle::SetTextLayout)
      .Float("Value", &TCurrencyStyle::Value, &TCurrencyStyle::SetValue)
      .Color("Color", kColorIdents, &TCurrencyStyle::Color, &TCurrencyStyle::SetColor)
      .Bool("ColorUseGridCellColor", &TCurrencyStyle::ColorUseGridCellColor, &TCurrencyStyle::SetColorUseGridCellColor)
      .Bool("ZeroEmpty", &TCurrencyStyle::ZeroEmpty, &TCurrencyStyle::SetZeroEmpty)
      .Text("CurrencyNames", &TCurrencyStyle::CurrencyNames, &TCurrencyStyle::SetCurrencyNames);
}

// The currency font's callback measures before it notifies, so listeners see the new sizes; the
// negative font notifies only through NegativeSettingChanged.
TCurrencyStyle::TCurrencyStyle(std::function<void()> repaint)
    : repaint_(std::move(repaint)),
      currencyFont_([this] {
        MeasureFont();
        Change();
      }),
      negativeFont_([this] { NegativeSettingChanged(); }) {
  // Measured here so the sizes hold for the default font before any font change.
  MeasureFont();
}

TCurrencyStyle::~TCurrencyStyle() = default;

void TCurrencyStyle::Change() {
  if (OnChange) OnChange(this);
  if (repaint_) repaint_();
}

// The negative settings show only on a negative value.
void TCurrencyStyle::NegativeSettingChanged() {
  if (negative_) Change();
}

// ENGWidth and ENGHeight: "0" and "09" in the currency font; CHNWidth and
// CHNHeight: "分" in a font as high as that character whose characters are
// half of 1.5 × ENGWidth wide, a double-byte character two of them.
void TCurrencyStyle::MeasureFont() {
  engWidth_ = TCanvas::TextExtentOf(currencyFont_, "0").cx;
  engHeight_ = TCanvas::TextExtentOf(currencyFont_, "09").cy;
  chnHeight_ = TCanvas::TextExtentOf(currencyFont_, pellor::Cp936("分")).cy;
  // Example: ENGWidth 7 gives 3 * 7 / 2 = 10, then 10 / 2 = 5, so CHNWidth is 10; the result is
  // always even.
  chnWidth_ = 2 * ((3 * engWidth_ / 2) / 2);
}

void TCurrencyStyle::SetEnabled(bool enabled) { Set(enabled_, enabled); }
void TCurrencyStyle::SetFixColWidth(bool fixColWidth) { Set(fixColWidth_, fixColWidth); }

void TCurrencyStyle::SetCurrencyFont(const pellor::TFont& font) {
  currencyFont_.Assign(font);
  // The style is cleared after the copy, so the style of `font` is never kept.
  currencyFont_.SetStyle({});
}

void TCurrencyStyle::SetCurrencySymbol(const std::string& symbol) { Set(currencySymbol_, symbol); }
void TCurrencyStyle::SetCurrencySymbolAligned(bool aligned) { Set(symbolAligned_, aligned); }

void TCurrencyStyle::SetDecimalNumber(int decimals) {
  // Example: with DigitalNumber 10, values 0..9 are taken, and 10 is ignored because it would
  // leave no integer column.
  if (decimals < 0 || decimals > digitalNumber_ - 1) return;
  Set(decimalNumber_, decimals);
}

void TCurrencyStyle::SetDigitalNumber(int digits) {
  // No column count of 0: a cell would divide by it.
  if (digits < std::max(decimalNumber_, 1) || digits > kMostDigits) return;
  Set(digitalNumber_, digits);
}

void TCurrencyStyle::SetDecimalSeparatorColor(TColor color) { Set(decimalSeparatorColor_, color); }
void TCurrencyStyle::SetGridLineColor(TColor color) { Set(gridLineColor_, color); }

void TCurrencyStyle::SetGridLineWidth(int width) {
  // A width of 0 is kept and draws no column lines.
  if (width < 0) return;
  Set(gridLineWidth_, width);
}

void TCurrencyStyle::SetKilobitSeparatorColor(TColor color) { Set(kilobitSeparatorColor_, color); }

void TCurrencyStyle::SetMaxLength(int length) {
  if (length < 0 || length > kMostDigits) return;
  Set(maxLength_, length);
}

void TCurrencyStyle::SetNegativeColor(TColor color) {
  if (color == negativeColor_) return;
  negativeColor_ = color;
  NegativeSettingChanged();
}

void TCurrencyStyle::SetShowNegativeColor(bool show) {
  if (show == showNegativeColor_) return;
  showNegativeColor_ = show;
  NegativeSettingChanged();
}

void TCurrencyStyle::SetShowNegativeFont(bool show) {
  if (show == showNegativeFont_) return;
  showNegativeFont_ = show;
  NegativeSettingChanged();
}

void TCurrencyStyle::SetShowNegativeSign(bool show) {
  if (show == showNegativeSign_) return;
  showNegativeSign_ = show;
  NegativeSettingChanged();
}

void TCurrencyStyle::SetTextLayout(int layout) {
  if (layout < 0 || layout > 2) return;
  Set(textLayout_, layout);
}

void TCurrencyStyle::SetValue(double value) {
  // A NaN is ignored, and an equal value sends no notification; the sign is stored apart from the
  // magnitude because the negative setters test it.
  if (std::isnan(value) || value == Value()) return;
  magnitude_ = std::fabs(value);
  negative_ = value < 0;
  Change();
}

void TCurrencyStyle::SetColor(TColor color) { Set(color_, color); }
void TCurrencyStyle::SetColorUseGridCellColor(bool use) { Set(colorUseGridCellColor_, use); }
void TCurrencyStyle::SetZeroEmpty(bool zeroEmpty) { Set(zeroEmpty_, zeroEmpty); }
void TCurrencyStyle::SetCurrencyNames(const std::string& names) { Set(currencyNames_, names); }

std::optional<int> TCurrencyStyle::DecimalsOf(std::string_view fieldName) const {
  // The first matching item wins, matched without case by its trimmed name before "=" or by the
  // whole item. Example with DigitalNumber 10: in "AMOUNT=2;RATE=4;QTY", RATE gives 4, while QTY,
  // "X=abc" and "X=12" give DecimalNumber.
  for (const std::string& item : NameItems(currencyNames_)) {
    const size_t equals = item.find('=');
    const std::string name = pellor::Trim(item.substr(0, equals));
    if (!pellor::SameText(name, fieldName) && !pellor::SameText(item, fieldName)) continue;
    if (equals == std::string::npos) return decimalNumber_;
    const std::optional<int> decimals = pellor::TryStrToInt(pellor::Trim(item.substr(equals + 1)));
    // Decimals that leave no integer column count as missing.
    if (!decimals || *decimals < 0 || *decimals > digitalNumber_ - 1) return decimalNumber_;
    return *decimals;
  }
  return std::nullopt;
}

void TCurrencyStyle::DrawFieldCell(TCanvas& canvas, const TRect& rect, bool empty, int offset, double value,
                                   std::string_view fieldName) {
  if (!enabled_) return;
  // A field that CurrencyNames does not list draws nothing, not even its background.
  if (std::optional<int> decimals = DecimalsOf(fieldName)) {
    DrawCurrencyCell(canvas, rect, empty, offset, *decimals, value);
  }
}

void TCurrencyStyle::DrawCurrencyCell(TCanvas& canvas, const TRect& rect, bool empty, int offset, int decimals,
                                      double value) {
  if (!enabled_) return;
  // 1. What is restored at the end.
  pellor::TFont savedFont;
  // Restore's destructor puts the caller's font and brush colour back on every return below, the
  // early ones included; the pen is restored in step 5.
  savedFont.Assign(canvas.Font());
  const TColor savedBrush = canvas.Brush().Color();
  struct Restore {
    TCanvas& canvas;
    pellor::TFont& font;
    TColor brush;
    ~Restore() {
      canvas.Font().Assign(font);
      canvas.Brush().SetColor(brush);
    }
  } restore{canvas, savedFont, savedBrush};

  // Negative decimals count as 0. q is 1 when the text holds a decimal point, which takes a
  // character but no column.
  const int d = std::max(decimals, 0);
  const int width = rect.Width();
  const int height = rect.Height();
  const int q = d > 0 ? 1 : 0;
  const int line = gridLineWidth_;
  const bool negative = value < 0;

  // 2. The font.
  canvas.Font().Assign(negative && showNegativeFont_ ? negativeFont_ : currencyFont_);

  // 3. Column width and count. The count derived from the width is kept as
  // DigitalNumber without a notification: drawing never changes settings.
  int n = digitalNumber_;
  int column = 0;
  // Measured in the font just chosen, so the negative font can change the column width too.
  const int zeroWidth = canvas.TextWidth("0");
  if (fixColWidth_) {
    column = zeroWidth + 1;
    n = std::max(0, width) / (line + zeroWidth + 1);
    if (n >= std::max(decimalNumber_, 1) && n <= kMostDigits) digitalNumber_ = n;
  } else {
    column = (width - line * (n - 1)) / n;
  }

  // 4. The background.
  if (colorUseGridCellColor_) color_ = savedBrush;
  canvas.Brush().SetStyle(pellor::bsSolid);
  canvas.Brush().SetColor(negative && showNegativeColor_ ? negativeColor_ : color_);
  canvas.FillRect(rect);
  // A cell with room for fewer columns than the decimals and one digit
  // shows only its background.
  if (n < d + 1 || column <= 0) return;
  const int slack = width - line * (n - 1) - n * column;
  const ColumnLayout layout{rect.Left, slack, column, line};

  // 5. The column lines.
  if (line > 0) {
    const TColor penColor = canvas.Pen().Color();
    const int penWidth = canvas.Pen().Width();
    canvas.Pen().SetWidth(line);
    for (int i = 1; i <= n - 1; ++i) {
      const int x = rect.Left + slack + i * (line + column) - line;
      TColor color = gridLineColor_;
      if (i == n - d) {
        color = decimalSeparatorColor_;
      } else if ((n - d - i) % 3 == 0) {
        color = kilobitSeparatorColor_;
      }
      canvas.Pen().SetColor(color);
      // Each line starts `offset` above the cell so it meets the line above.
      canvas.MoveTo(x, rect.Top - offset);
      canvas.LineTo(x, rect.Bottom);
    }
    canvas.Pen().SetColor(penColor);
    canvas.Pen().SetWidth(penWidth);
  }

  // 6. Nothing to write.
  if ((zeroEmpty_ && value == 0) || empty) {
    // Only the columns are filled again, not the gaps of `line` between them.
    for (int k = 1; k <= n; ++k) canvas.FillRect(layout.Column(k, rect.Top, rect.Bottom));
    return;
  }

  // 7. The text, or "#" where the number does not fit.
  std::string pattern = "0";
  if (d > 0) pattern += "." + std::string(d, '0');
  // Without ShowNegativeSign a negative value is written as its magnitude; with it, the "-" takes
  // an integer column.
  std::string text = pellor::FormatFloat(pattern, negative && !showNegativeSign_ ? -value : value);
  const int g = currencySymbol_.empty() ? 0 : 1;
  int length = static_cast<int>(text.size());
  // Example: with n 6, d 2 and a symbol, "12345.00" has length 8, and 6 + 1 - 8 < 1, so the text
  // becomes "###.##", leaving one free column for the symbol.
  if (n + q - length < g) {
    text = std::string(n - d - g, '#') + (d > 0 ? "." : "") + std::string(d, '#');
    length = n + q - g;
  }
  // free counts the columns left of the integer part. Example: n 10, d 2 and "1234.50" give length
  // 7, integerChars 4 and free 4.
  const int integerChars = length - d - q;
  const int free = n - d - integerChars;

  // 8. Where the characters stand vertically.
  const int charHeight = canvas.TextHeight("0");
  int top = 0;
  // Layout 0 writes at the top, 1 writes centred (one pixel lower) and 2 writes at the bottom.
  if (textLayout_ == 1) top = (height - charHeight) / 2 + 1;
  if (textLayout_ == 2) top = height - charHeight;
  auto put = [&](int k, std::string_view character) {
    const TRect cell = layout.Column(k, rect.Top, rect.Bottom);
    // Each character is centred in its column, and TextRect keeps it within the column.
    const int x = cell.Left + (cell.Width() - canvas.TextWidth(character)) / 2;
    canvas.TextRect(cell, x, rect.Top + top, character);
  };

  // 9. Leading columns and the symbol.
  const int symbolColumn = g == 0 ? 0 : (symbolAligned_ || free == 1 ? 1 : free);
  for (int k = 1; k <= free; ++k) {
    if (k == symbolColumn) {
      put(k, currencySymbol_);
    } else {
      canvas.FillRect(layout.Column(k, rect.Top, rect.Bottom));
    }
  }

  // 10. The integer part up to column N - d, the decimals after it.
  int k = free + 1;
  for (char ch : text) {
    if (ch == '.') continue;
    put(k++, std::string_view(&ch, 1));
  }
}

}  // namespace pevf
