/*
 * Turns the model canvas's drawing calls into QPainter calls, converting model colours, fonts and
 * bitmaps to their Qt forms on the way. Each Do* override reads the canvas's current Pen, Brush or
 * Font when it is called and sets the painter state it needs itself. Text and focus rectangles
 * save and restore the painter, so their clip, font and composition mode end with the call.
 * GetPixel can read back only when the painter's device is a QImage.
 */
#include "gui/qt/qt_canvas.h"

#include <QImage>
#include <QPen>
#include <QPolygon>
#include <cstdlib>

#include "gui/qt/control_text.h"

namespace pellor::qt {
namespace {

QRect ToQRect(const TRect& rect) { return QRect(rect.Left, rect.Top, rect.Width(), rect.Height()); }

}  // namespace

// ColorToRGB resolves the model colour to a value with red in the low byte, then green, then blue;
// e.g. 0x0000FF becomes QColor(255, 0, 0).
QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont ToQFont(const TFont& font) {
  QFont qfont(DecodeText(font.Name(), CodePageOfFont(font)));
  // A negative height is the character height; a positive one includes the
  // internal leading, which the pixel size leaves out.
  const int height = font.Height();
  // Worked values: height -12 gives 12 pixels, height 15 gives 15*4/5 = 12, and heights 0 or 1
  // give 0, raised to 1 so the pixel size is always positive.
  qfont.setPixelSize(std::max(1, height < 0 ? -height : height * 4 / 5));
  qfont.setBold(font.Style().Contains(fsBold));
  qfont.setItalic(font.Style().Contains(fsItalic));
  qfont.setUnderline(font.Style().Contains(fsUnderline));
  qfont.setStrikeOut(font.Style().Contains(fsStrikeOut));
  return qfont;
}

QImage ToQImage(const TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  // Without transparency the key is clNone. Pixels equal to the key become fully transparent and
  // every other pixel is opaque.
  const TColor transparent = bitmap.Transparent() ? ColorToRGB(bitmap.TransparentColor()) : clNone;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor p = bitmap.Pixel(x, y);
      image.setPixelColor(x, y, p == transparent ? QColor(0, 0, 0, 0) : ToQColor(p));
    }
  }
  return image;
}

void TQtCanvas::UsePen() {
  if (Pen().Style() == psClear) {
    painter_.setPen(Qt::NoPen);
    return;
  }
  QPen pen(ToQColor(Pen().Color()));
  // Widths of 1 or less become 0, Qt's cosmetic pen, which is one pixel wide at any scale.
  pen.setWidth(Pen().Width() > 1 ? Pen().Width() : 0);
  // Only dash and dot have a Qt style here; any other visible style draws solid.
  pen.setStyle(Pen().Style() == psDash ? Qt::DashLine : Pen().Style() == psDot ? Qt::DotLine : Qt::SolidLine);
  painter_.setPen(pen);
}

void TQtCanvas::DoLine(TPoint from, TPoint to) {
  UsePen();
  painter_.drawLine(from.X, from.Y, to.X, to.Y);
}

void TQtCanvas::DoPolyline(std::span<const TPoint> points) {
  UsePen();
  QPolygon polygon;
  for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
  painter_.drawPolyline(polygon);
}

void TQtCanvas::DoFillRect(const TRect& rect) {
  if (Brush().Style() == bsClear || rect.IsEmpty()) return;
  painter_.fillRect(ToQRect(rect), ToQColor(Brush().Color()));
}

void TQtCanvas::DoFrameRect(const TRect& rect) {
  if (rect.IsEmpty()) return;
  // A frame takes the brush colour, not the pen's.
  painter_.setPen(ToQColor(Brush().Color()));
  painter_.setBrush(Qt::NoBrush);
  // A stroked QRect covers its size plus the pen width, so one is taken off each side; a rect 10
  // wide draws columns 0 to 9.
  painter_.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
}

void TQtCanvas::DoRectangle(const TRect& rect) {
  if (rect.IsEmpty()) return;
  // The fill goes one pixel inside so the outline drawn next covers it.
  if (Brush().Style() != bsClear) DoFillRect(rect.Inflated(-1, -1));
  UsePen();
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
}

void TQtCanvas::DoFocusRect(const TRect& rect) {
  if (rect.IsEmpty()) return;
  painter_.save();
  // XOR with white inverts the pixels under the dots, so drawing the same focus rectangle twice
  // restores them.
  painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white);
  pen.setStyle(Qt::DotLine);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
  painter_.restore();
}

void TQtCanvas::DoText(const TextCall& call) {
  painter_.save();
  const QFont font = ToQFont(Font());
  painter_.setFont(font);
  const QString text = DecodeText(call.text, CodePageOfFont(Font()));
  const QFontMetrics metrics(font);
  const QRect extent(call.x, call.y, metrics.horizontalAdvance(text), metrics.height());
  // kTextOut is not clipped; the other kinds are clipped to call.rect.
  if (call.kind != TextKind::kTextOut) painter_.setClipRect(ToQRect(call.rect));
  if (Brush().Style() != bsClear) {
    // kTextRect fills its whole rectangle; the other kinds fill only the text's own extent.
    painter_.fillRect(call.kind == TextKind::kTextRect ? ToQRect(call.rect) : extent, ToQColor(Brush().Color()));
  }
  painter_.setPen(ToQColor(Font().Color()));
  // call.y is the top of the text and drawText takes the baseline; e.g. y 10 with ascent 12 draws
  // at baseline 22.
  painter_.drawText(QPoint(call.x, call.y + metrics.ascent()), text);
  painter_.restore();
}

void TQtCanvas::DoImage(const ImageCall& call) {
  if (call.bitmap == nullptr || call.dest.IsEmpty() || call.source.IsEmpty()) return;
  // The whole bitmap is converted, then cropped to the source rectangle.
  QImage image = ToQImage(*call.bitmap).copy(ToQRect(call.source));
  if (call.kind == ImageKind::kBrushCopy || call.kind == ImageKind::kPaintMask) {
    // Both put the brush colour where the picture has one colour (the
    // replaced colour, or a mask's black) and keep the rest.
    const QColor key = call.kind == ImageKind::kBrushCopy ? ToQColor(call.color) : QColor(Qt::black);
    const QColor brush = ToQColor(Brush().Color());
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        // Colours are matched by RGB alone; QColor::rgb() reports alpha as opaque.
        if (p.rgb() == key.rgb()) {
          image.setPixelColor(x, y, Brush().Style() == bsClear ? QColor(0, 0, 0, 0) : brush);
        } else if (call.kind == ImageKind::kPaintMask) {
          // For a mask, every non-black pixel is cleared, so only the brush-coloured shape shows.
          // A brush copy keeps those pixels.
          image.setPixelColor(x, y, QColor(0, 0, 0, 0));
        }
      }
    }
  }
  // drawImage scales the cropped picture to dest when their sizes differ.
  painter_.drawImage(ToQRect(call.dest), image);
}

void TQtCanvas::DoSetPixel(int x, int y, TColor color) {
  painter_.setPen(ToQColor(color));
  painter_.drawPoint(x, y);
}

TColor TQtCanvas::GetPixel(int x, int y) const {
  // A widget's painter keeps no pixels to read back; a picture's does.
  if (auto* image = dynamic_cast<QImage*>(painter_.device())) {
    // A point outside the picture reads as clNone, the same as on a widget.
    if (!image->rect().contains(x, y)) return clNone;
    const QColor c = image->pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
  }
  return clNone;
}

}  // namespace pellor::qt
