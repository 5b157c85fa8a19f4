// A Canvas that paints with a QPainter: the same drawing code the bitmap
// canvas runs in tests (a grid's cells, owner-drawn tabs and items) draws
// real glyphs on a widget or a picture.
#ifndef PELLOR_GUI_QT_QT_CANVAS_H_
#define PELLOR_GUI_QT_QT_CANVAS_H_

#include <QColor>
#include <QFont>
#include <QPainter>

#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

namespace pellor::qt {

QColor ToQColor(TColor color);
// The Qt font of a model font: its name decoded by its own character set
// (forms carry "宋体" as 936 bytes), its height in pixels, its style.
QFont ToQFont(const TFont& font);

class TQtCanvas : public TCanvas {
 public:
  // The painter must outlive the canvas and be active on its device.
  explicit TQtCanvas(QPainter& painter) : painter_(painter) {}

 protected:
  void DoLine(TPoint from, TPoint to) override;
  void DoPolyline(std::span<const TPoint> points) override;
  void DoFillRect(const TRect& rect) override;
  void DoFrameRect(const TRect& rect) override;
  void DoRectangle(const TRect& rect) override;
  void DoFocusRect(const TRect& rect) override;
  void DoText(const TextCall& call) override;
  void DoImage(const ImageCall& call) override;
  void DoSetPixel(int x, int y, TColor color) override;
  TColor GetPixel(int x, int y) const override;

 private:
  void UsePen();
  QPainter& painter_;
};

// A picture of the model's bitmap (for glyphs and drawn images).
QImage ToQImage(const TBitmap& bitmap);

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_QT_CANVAS_H_
