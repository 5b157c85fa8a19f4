// TCurrencyStyle: number columns drawn the way a ledger writes amounts, one
// digit per boxed column, the thousands and the decimal point marked by
// coloured column lines.
//
// The style belongs to its grid (TFDBGrid's CHNCurrencyFields) and only
// draws; which fields it draws is CurrencyNames: items separated by ";" or
// line breaks, each a field name or "NAME=DECIMALS".
//
// Every setter that changes a drawing setting notifies: OnChange, then the
// owner's repaint. Drawing itself never goes through a setter: with
// FixColWidth the column count derived from a cell's width is kept as
// DigitalNumber quietly, as is the cell's brush colour with
// ColorUseGridCellColor, so that two cells of different widths cannot make
// each other repaint without end.
//
// Values out of range are ignored (the setting keeps its value):
// DecimalNumber 0 .. DigitalNumber - 1, DigitalNumber max(DecimalNumber, 1)
// .. 18, MaxLength 0 .. 18, TextLayout 0 .. 2, GridLineWidth from 0.
#ifndef PEVF_CONTROLS_CURRENCY_STYLE_H_
#define PEVF_CONTROLS_CURRENCY_STYLE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

namespace pevf {

class TCurrencyStyle : public pellor::TPersistent {
  PELLOR_CLASS(TCurrencyStyle);

 public:
  static constexpr int kMostDigits = 18;

  // `repaint` runs after OnChange on every change notification.
  explicit TCurrencyStyle(std::function<void()> repaint = nullptr);
  ~TCurrencyStyle() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool FixColWidth() const { return fixColWidth_; }
  void SetFixColWidth(bool fixColWidth);
  // Setting copies the font and clears its style; any change of the font
  // measures it again.
  pellor::TFont& CurrencyFont() { return currencyFont_; }
  void SetCurrencyFont(const pellor::TFont& font);
  int CHNWidth() const { return chnWidth_; }
  int ENGWidth() const { return engWidth_; }
  int CHNHeight() const { return chnHeight_; }
  int ENGHeight() const { return engHeight_; }
  const std::string& CurrencySymbol() const { return currencySymbol_; }
  void SetCurrencySymbol(const std::string& symbol);
  bool CurrencySymbolAligned() const { return symbolAligned_; }
  void SetCurrencySymbolAligned(bool aligned);
  int DecimalNumber() const { return decimalNumber_; }
  void SetDecimalNumber(int decimals);
  pellor::TColor DecimalSeparatorColor() const { return decimalSeparatorColor_; }
  void SetDecimalSeparatorColor(pellor::TColor color);
  int DigitalNumber() const { return digitalNumber_; }
  void SetDigitalNumber(int digits);
  pellor::TColor GridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(pellor::TColor color);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int width);
  pellor::TColor KilobitSeparatorColor() const { return kilobitSeparatorColor_; }
  void SetKilobitSeparatorColor(pellor::TColor color);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);
  pellor::TColor NegativeColor() const { return negativeColor_; }
  void SetNegativeColor(pellor::TColor color);
  pellor::TFont& NegativeFont() { return negativeFont_; }
  bool ShowNegativeColor() const { return showNegativeColor_; }
  void SetShowNegativeColor(bool show);
  bool ShowNegativeFont() const { return showNegativeFont_; }
  void SetShowNegativeFont(bool show);
  bool ShowNegativeSign() const { return showNegativeSign_; }
  void SetShowNegativeSign(bool show);
  int TextLayout() const { return textLayout_; }
  void SetTextLayout(int layout);
  // Kept as magnitude and sign.
  double Value() const { return negative_ ? -magnitude_ : magnitude_; }
  void SetValue(double value);
  pellor::TColor Color() const { return color_; }
  void SetColor(pellor::TColor color);
  bool ColorUseGridCellColor() const { return colorUseGridCellColor_; }
  void SetColorUseGridCellColor(bool use);
  bool ZeroEmpty() const { return zeroEmpty_; }
  void SetZeroEmpty(bool zeroEmpty);
  const std::string& CurrencyNames() const { return currencyNames_; }
  void SetCurrencyNames(const std::string& names);

  // The decimals CurrencyNames gives field `fieldName`: nullopt when the
  // field is not listed; the item's number when it names one from 0 to
  // DigitalNumber - 1, else DecimalNumber.
  std::optional<int> DecimalsOf(std::string_view fieldName) const;

  // Draws one cell (only when enabled): see the comments in the .cc for the
  // steps. `offset` lifts the column lines above the cell's top (the grid's
  // line width, so they meet the line above).
  void DrawCurrencyCell(pellor::TCanvas& canvas, const pellor::TRect& rect, bool empty, int offset, int decimals,
                        double value);
  // DrawCurrencyCell with the decimals of a listed field; nothing for a
  // field CurrencyNames does not list, or while disabled.
  void DrawFieldCell(pellor::TCanvas& canvas, const pellor::TRect& rect, bool empty, int offset, double value,
                     std::string_view fieldName);

  pellor::TNotifyEvent OnChange;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TCurrencyStyle>& p);
  void Change();
  void MeasureFont();
  void NegativeSettingChanged();
  template <class T>
  void Set(T& member, const T& value) {
    if (member == value) return;
    member = value;
    Change();
  }

  std::function<void()> repaint_;
  bool enabled_ = false;
  bool fixColWidth_ = true;
  pellor::TFont currencyFont_;
  int chnWidth_ = 0;
  int engWidth_ = 0;
  int chnHeight_ = 0;
  int engHeight_ = 0;
  std::string currencySymbol_;
  bool symbolAligned_ = false;
  int decimalNumber_ = 2;
  pellor::TColor decimalSeparatorColor_ = 255;
  int digitalNumber_ = 10;
  pellor::TColor gridLineColor_ = 12632256;
  int gridLineWidth_ = 1;
  pellor::TColor kilobitSeparatorColor_ = 32768;
  int maxLength_ = kMostDigits;
  pellor::TColor negativeColor_ = 255;
  pellor::TFont negativeFont_;
  bool showNegativeColor_ = false;
  bool showNegativeFont_ = false;
  bool showNegativeSign_ = true;
  int textLayout_ = 1;
  double magnitude_ = 0;
  bool negative_ = false;
  pellor::TColor color_ = 16777215;
  bool colorUseGridCellColor_ = true;
  bool zeroEmpty_ = true;
  std::string currencyNames_ = ";;";
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_CURRENCY_STYLE_H_
