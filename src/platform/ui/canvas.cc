/*
 * Draws and records 2-D graphics without a window system. TCanvas turns each public drawing call
 * into one protected Do* hook, after keeping the pen position and working out where text and
 * images go. TBitmapCanvas implements those hooks by writing pixels into the TBitmap that created
 * it, while TRecordingCanvas logs each hook as a TCanvasCall with a snapshot of brush, pen and
 * font and, when it has a target bitmap, replays the call on that bitmap's canvas. TBitmap holds a
 * row-major pixel vector, reads and writes uncompressed BMP data and hands out its canvas on first
 * use. TBrush, TPen and TBitmap report changes through an optional callback, and their setters
 * stay silent when given the current value.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"

namespace pellor {

namespace {

// Text is measured without a window system, so a font of any character set
// but ANSI and Symbol is taken to hold double-byte text: its lead bytes are
// the same in 936 and 950.
int MeasuringCodePage(const TFont& font) {
  const bool doubleByte = font.Charset() != ANSI_CHARSET && font.Charset() != SYMBOL_CHARSET;
  return doubleByte ? kCodePageAnyDoubleByte : kCodePageEnglish;
}

}  // namespace

// Overlap of two rectangles, each edge taken from the tighter side; for example (0,0,10,10) and
// (5,5,20,20) give (5,5,10,10).
TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Disjoint inputs produce an inverted rectangle such as (20,0,10,10); it is normalised to the
  // default rectangle so callers can loop over it without negative extents.
  if (r.IsEmpty()) return {};
  return r;
}

// ---- TBrush, TPen ---------------------------------------------------------------

PELLOR_DEFINE_CLASS(TBrush, TPersistent);

void TBrush::DefineProperties(PropertyBuilder<TBrush>& p) {
  p.Color("Color", kColorIdents, &TBrush::Color, &TBrush::SetColor)
      .Enum("Style", kBrushStyleInfo, &TBrush::Style, &TBrush::SetStyle);
}

// The callback is optional; a brush with no owner listening changes silently.
void TBrush::Changed() {
  if (changed_) changed_();
}

// Notifies only on a real change, so assigning the same colour repeatedly costs no redraw.
void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

// Only another TBrush is copied field by field; any other source goes to the base class's Assign.
void TBrush::Assign(const TPersistent& source) {
  const auto* brush = dynamic_cast<const TBrush*>(&source);
  if (brush == nullptr) return TPersistent::Assign(source);
  // Nothing changes, so no notification, which keeps syncing brushes each call (as the recording
  // canvas does) from firing callbacks.
  if (brush->color_ == color_ && brush->style_ == style_) return;
  color_ = brush->color_;
  style_ = brush->style_;
  Changed();
}

PELLOR_DEFINE_CLASS(TPen, TPersistent);

void TPen::DefineProperties(PropertyBuilder<TPen>& p) {
  p.Color("Color", kColorIdents, &TPen::Color, &TPen::SetColor)
      .Integer("Width", &TPen::Width, &TPen::SetWidth)
      .Enum("Style", kPenStyleInfo, &TPen::Style, &TPen::SetStyle);
}

void TPen::Changed() {
  if (changed_) changed_();
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(int width) {
  // Widths below one are raised to one, so 0 or -3 both become a one-pixel pen and the drawing
  // code never sees a zero width.
  width = std::max(width, 1);
  if (width == width_) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TPen::Assign(const TPersistent& source) {
  const auto* pen = dynamic_cast<const TPen*>(&source);
  if (pen == nullptr) return TPersistent::Assign(source);
  // Same rule as the brush: an identical pen is not copied and raises no change.
  if (pen->color_ == color_ && pen->width_ == width_ && pen->style_ == style_) return;
  color_ = pen->color_;
  width_ = pen->width_;
  style_ = pen->style_;
  Changed();
}

// ---- TCanvas --------------------------------------------------------------------

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

// The pen position is kept here, not in the hooks, so every canvas kind agrees on where the next
// LineTo starts.
void TCanvas::MoveTo(int x, int y) {
  penPos_ = {x, y};
  DoMoveTo(penPos_);
}

// Draws from the previous pen position and leaves the pen at the end point, so consecutive LineTo
// calls chain into a path.
void TCanvas::LineTo(int x, int y) {
  TPoint from = penPos_;
  penPos_ = {x, y};
  DoLine(from, penPos_);
}

void TCanvas::Polyline(std::span<const TPoint> points) { DoPolyline(points); }

void TCanvas::FillRect(const TRect& rect) { DoFillRect(rect); }
void TCanvas::FrameRect(const TRect& rect) { DoFrameRect(rect); }
void TCanvas::Rectangle(const TRect& rect) { DoRectangle(rect); }
void TCanvas::DrawFocusRect(const TRect& rect) { DoFocusRect(rect); }

// A rough measure: every byte of text counts half an em wide and the height is one em. For a font
// height of -13, em is 13 and a byte is 7 wide, so "ab" measures 14 x 13.
TSize TCanvas::TextExtentOf(const TFont& font, std::string_view text) {
  // Height may be negative, hence the absolute value; a zero height falls back to an em of 12.
  const int em = font.Height() == 0 ? 12 : std::abs(font.Height());
  const int narrow = (em + 1) / 2;
  const int codePage = MeasuringCodePage(font);
  int width = 0;
  size_t length = 1;
  // Steps by the byte length of each character in the measuring code page, so a two-byte character
  // counts as two narrow cells.
  for (size_t i = 0; i < text.size(); i += length) {
    length = CharLengthAt(text, i, codePage);
    width += static_cast<int>(length) * narrow;
  }
  return {width, em};
}

TSize TCanvas::TextExtent(std::string_view text) const { return TextExtentOf(font_, text); }

// Afterwards the pen sits just right of the text, at the measured width, on the same baseline row.
void TCanvas::TextOut(int x, int y, std::string_view text) {
  TSize size = TextExtent(text);
  DoText({TextKind::kTextOut, Bounds(x, y, size.cx, size.cy), x, y, text, dtLeft, dtTop});
  penPos_ = {x + size.cx, y};
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
  DoText({TextKind::kTextRect, rect, x, y, text, dtLeft, dtTop});
}

// Places the text inside the rectangle by its measured size. With rect (0,0,100,20), a 30 x 12
// extent, dtCenter and dtVCenter give x = (100-30)/2 = 35 and y = (20-12)/2 = 4; left and top
// alignment keep the rectangle's corner.
void TCanvas::DrawText(const TRect& rect, std::string_view text, TDrawTextAlign align, TDrawTextLayout layout) {
  TSize size = TextExtent(text);
  int x = rect.Left;
  if (align == dtRight) x = rect.Right - size.cx;
  if (align == dtCenter) x = rect.Left + (rect.Width() - size.cx) / 2;
  int y = rect.Top;
  if (layout == dtBottom) y = rect.Bottom - size.cy;
  if (layout == dtVCenter) y = rect.Top + (rect.Height() - size.cy) / 2;
  DoText({TextKind::kDrawText, rect, x, y, text, align, layout});
}

// The destination is the bitmap's own size at (x, y) and the source is the whole bitmap; clNone
// marks that no colour is replaced.
void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  DoImage({ImageKind::kDraw, Bounds(x, y, bitmap.Width(), bitmap.Height()), &bitmap,
           Rect(0, 0, bitmap.Width(), bitmap.Height()), clNone});
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
  DoImage({ImageKind::kStretchDraw, rect, &bitmap, Rect(0, 0, bitmap.Width(), bitmap.Height()), clNone});
}

// Copies the source part of the bitmap into dest, replacing pixels of the given colour with the
// brush colour.
void TCanvas::BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& source, TColor color) {
  DoImage({ImageKind::kBrushCopy, dest, &bitmap, source, color});
}

void TCanvas::PaintMask(int x, int y, const TBitmap& mask) {
  DoImage({ImageKind::kPaintMask, Bounds(x, y, mask.Width(), mask.Height()), &mask,
           Rect(0, 0, mask.Width(), mask.Height()), clNone});
}

void TCanvas::SetPixel(int x, int y, TColor color) { DoSetPixel(x, y, color); }

// ---- TBitmapCanvas -----------------------------------------------------------

void TBitmapCanvas::Changed() { bitmap_.Changed(); }

// Paints the rectangle clipped to the bitmap and, when given, to clip; rows and columns run from
// Top/Left up to but not including Bottom/Right.
void TBitmapCanvas::Fill(const TRect& rect, TColor color, const TRect* clip) {
  TRect area = IntersectRect(rect, Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
  if (clip != nullptr) area = IntersectRect(area, *clip);
  const TColor rgb = ColorToRGB(color);
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) bitmap_.Put(x, y, rgb);
  }
}

// Paints a square of side width around (x, y). With width 3 it covers -1..1; with an even width
// such as 4 it covers -1..2, so the extra pixel goes right and below.
void TBitmapCanvas::Plot(int x, int y, TColor color, int width) {
  const int from = -(width - 1) / 2;
  for (int dy = from; dy < from + width; ++dy) {
    for (int dx = from; dx < from + width; ++dx) bitmap_.Put(x + dx, y + dy, color);
  }
}

// Bresenham line in the pen colour and width, stepping one pixel at a time along the dominant
// axis.
void TBitmapCanvas::DoLine(TPoint from, TPoint to) {
  const TPen& pen = Pen();
  if (pen.Style() == psClear) return;
  const TColor rgb = ColorToRGB(pen.Color());
  const int width = pen.Width();
  // Dot: one on, one off; dash: six on, two off. Only thin pens have a pattern.
  auto on = [&](int step) {
    if (width > 1) return true;
    switch (pen.Style()) {
      // The pattern counts every step along the line, plotted or not: a dash plots steps 0 to 5,
      // skips 6 and 7, then repeats.
      case psDot: return step % 2 == 0;
      case psDash: return step % 8 < 6;
      default: return true;
    }
  };
  int x = from.X;
  int y = from.Y;
  const int dx = std::abs(to.X - from.X);
  // dy is kept negative so a single error term can decide both axis steps.
  const int dy = -std::abs(to.Y - from.Y);
  const int sx = from.X < to.X ? 1 : -1;
  const int sy = from.Y < to.Y ? 1 : -1;
  int error = dx + dy;
  // The loop stops on reaching the end point without plotting it: (0,0) to (3,0) plots x = 0, 1,
  // 2, and a line from a point to itself plots nothing.
  for (int step = 0; x != to.X || y != to.Y; ++step) {
    if (on(step)) Plot(x, y, rgb, width);
    // Both tests can pass in one step, which moves diagonally.
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
  Changed();
}

// Joins each point to the next; fewer than two points draw nothing, and since each segment omits
// its end the final point stays unplotted.
void TBitmapCanvas::DoPolyline(std::span<const TPoint> points) {
  for (size_t i = 1; i < points.size(); ++i) DoLine(points[i - 1], points[i]);
}

void TBitmapCanvas::DoFillRect(const TRect& rect) {
  if (Brush().Style() == bsClear) return;
  Fill(rect, Brush().Color());
  Changed();
}

// Outlines with the brush colour, not the pen, as four one-pixel strips along the inside of the
// rectangle.
void TBitmapCanvas::DoFrameRect(const TRect& rect) {
  if (rect.IsEmpty() || Brush().Style() == bsClear) return;
  const TColor color = Brush().Color();
  Fill(Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1), color);
  Fill(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom), color);
  Fill(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom), color);
  Fill(Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom), color);
  Changed();
}

void TBitmapCanvas::DoRectangle(const TRect& rect) {
  if (rect.IsEmpty()) return;
  // The interior is filled one pixel in from every edge, leaving the outline to the pen.
  if (Brush().Style() != bsClear) Fill(rect.Inflated(-1, -1), Brush().Color());
  // Corners at Right-1 and Bottom-1 keep the outline inside the rectangle; the last point returns
  // to the start to close it.
  const TPoint corners[] = {{rect.Left, rect.Top},
                            {rect.Right - 1, rect.Top},
                            {rect.Right - 1, rect.Bottom - 1},
                            {rect.Left, rect.Bottom - 1},
                            {rect.Left, rect.Top}};
  DoPolyline(corners);
  // Covers the corner of a one-pixel rectangle, whose lines are all empty.
  if (Pen().Style() != psClear) Plot(rect.Left, rect.Top, ColorToRGB(Pen().Color()), Pen().Width());
  Changed();
}

// Inverts a dotted outline in place, so drawing the same focus rectangle twice restores the
// pixels.
void TBitmapCanvas::DoFocusRect(const TRect& rect) {
  if (rect.IsEmpty()) return;
  auto invert = [this](int x, int y) {
    // Only pixels whose coordinate sum is even are touched, giving a checkerboard dot pattern;
    // pixels outside the bitmap read as clNone and are skipped.
    if ((x + y) % 2 != 0) return;
    TColor c = bitmap_.Pixel(x, y);
    // XOR with all ones in the low 24 bits flips each colour byte, which is what makes a second
    // call undo the first.
    if (c != clNone) bitmap_.Put(x, y, c ^ 0xFFFFFF);
  };
  for (int x = rect.Left; x < rect.Right; ++x) {
    invert(x, rect.Top);
    // For a one-row rectangle the bottom edge is the top edge; inverting it again would undo the
    // dots just drawn.
    if (rect.Bottom - 1 != rect.Top) invert(x, rect.Bottom - 1);
  }
  for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
    invert(rect.Left, y);
    // Same guard for a one-column rectangle, where the right side is the left side.
    if (rect.Right - 1 != rect.Left) invert(rect.Right - 1, y);
  }
  Changed();
}

// Renders text as solid blocks, one bar per character cell in the font colour, over an optional
// brush background.
void TBitmapCanvas::DoText(const TextCall& call) {
  // TextOut is limited only by the bitmap; TextRect and DrawText are clipped to their rectangle.
  const TRect* clip = call.kind == TextKind::kTextOut ? nullptr : &call.rect;
  const TSize size = TextExtent(call.text);
  if (Brush().Style() != bsClear) {
    // TextRect paints its whole rectangle as background; the others paint only the text's measured
    // extent.
    if (call.kind == TextKind::kTextRect) {
      Fill(call.rect, Brush().Color());
    } else {
      Fill(Bounds(call.x, call.y, size.cx, size.cy), Brush().Color(), clip);
    }
  }
  const TColor ink = Font().Color();
  // The width of one byte cell, equal to the per-byte width TextExtentOf uses, so the bars line up
  // with the measured extent.
  const int narrow = TextExtent("a").cx;
  const int codePage = MeasuringCodePage(Font());
  int x = call.x;
  size_t length = 1;
  for (size_t i = 0; i < call.text.size(); i += length) {
    length = CharLengthAt(call.text, i, codePage);
    const int cell = static_cast<int>(length) * narrow;
    // Each bar is one pixel narrower than its cell to leave a gap. With height 12, cells are 6
    // wide and "ab" gives bars 5 wide at x and x+6; a space keeps its cell but draws nothing.
    if (call.text[i] != ' ') Fill(Bounds(x, call.y, std::max(cell - 1, 1), size.cy), ink, clip);
    x += cell;
  }
  Changed();
}

// Copies pixels from the call's bitmap into this bitmap by nearest-neighbour scaling, with
// per-kind rules for transparency and colour replacement.
void TBitmapCanvas::DoImage(const ImageCall& call) {
  // Drawing a bitmap into itself reads from a copy.
  TBitmap copy;
  const TBitmap* source = call.bitmap;
  if (source == &bitmap_) {
    copy.Assign(bitmap_);
    source = &copy;
  }
  const TRect& d = call.dest;
  const TRect& s = call.source;
  // An empty destination or source draws nothing; this also keeps the scaling divisions below from
  // dividing by zero.
  if (d.IsEmpty() || s.IsEmpty()) return;
  // Only Draw and StretchDraw honour the source bitmap's transparency.
  const bool transparent = (call.kind == ImageKind::kDraw || call.kind == ImageKind::kStretchDraw) &&
                           source->Transparent();
  const TColor transparentColor = transparent ? ColorToRGB(source->TransparentColor()) : clNone;
  const TColor brush = ColorToRGB(Brush().Color());
  const TColor replaced = ColorToRGB(call.color);
  for (int y = std::max(d.Top, 0); y < std::min(d.Bottom, bitmap_.Height()); ++y) {
    // Maps each target row back into the source. With a destination 20 high and a source 10 high,
    // row offset 7 reads source row 7*10/20 = 3. The product is taken in 64 bits so large sizes do
    // not overflow.
    const int sy = s.Top + static_cast<int>(int64_t{y - d.Top} * s.Height() / d.Height());
    for (int x = std::max(d.Left, 0); x < std::min(d.Right, bitmap_.Width()); ++x) {
      const int sx = s.Left + static_cast<int>(int64_t{x - d.Left} * s.Width() / d.Width());
      const TColor p = source->Pixel(sx, sy);
      // Source coordinates outside the source bitmap read as clNone and leave the target pixel
      // untouched.
      if (p == clNone) continue;
      switch (call.kind) {
        case ImageKind::kDraw:
        case ImageKind::kStretchDraw:
          if (!transparent || p != transparentColor) bitmap_.Put(x, y, p);
          break;
        // Pixels of the replaced colour take the brush colour, or keep the target pixel when the
        // brush is clear; every other pixel is copied.
        case ImageKind::kBrushCopy:
          if (p != replaced) {
            bitmap_.Put(x, y, p);
          } else if (Brush().Style() != bsClear) {
            bitmap_.Put(x, y, brush);
          }
          break;
        case ImageKind::kPaintMask:
          // Only black mask pixels paint, in the brush colour; a mask from MaskOf therefore paints
          // every pixel that did not match its colour.
          if (p == clBlack) bitmap_.Put(x, y, brush);
          break;
      }
    }
  }
  Changed();
}

// Goes through TBitmap::SetPixel, which ignores points outside the bitmap and notifies the bitmap
// itself.
void TBitmapCanvas::DoSetPixel(int x, int y, TColor color) { bitmap_.SetPixel(x, y, color); }

TColor TBitmapCanvas::GetPixel(int x, int y) const { return bitmap_.Pixel(x, y); }

// ---- TBitmap --------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TBitmap, TPersistent);

void TBitmap::DefineProperties(PropertyBuilder<TBitmap>& p) {
  p.Integer("Width", &TBitmap::Width, &TBitmap::SetWidth)
      .Integer("Height", &TBitmap::Height, &TBitmap::SetHeight)
      .Bool("Monochrome", &TBitmap::Monochrome, &TBitmap::SetMonochrome)
      .Bool("Transparent", &TBitmap::Transparent, &TBitmap::SetTransparent)
      .Color("TransparentColor", kColorIdents, &TBitmap::TransparentColor, &TBitmap::SetTransparentColor)
      .Enum("TransparentMode", kTransparentModeInfo, &TBitmap::TransparentMode, &TBitmap::SetTransparentMode);
}

// The callback runs on every change to size, pixels or flags.
TBitmap::TBitmap(std::function<void()> changed) : changed_(std::move(changed)) {}

// Built at the given size with every pixel set to fill; SetSize's notification reaches no callback
// at this point.
TBitmap::TBitmap(int width, int height, TColor fill) {
  SetSize(width, height);
  std::fill(pixels_.begin(), pixels_.end(), ColorToRGB(fill));
}

TBitmap::~TBitmap() = default;

void TBitmap::Changed() {
  if (changed_) changed_();
}

// Negative sizes become zero, and resizing to the current size does nothing.
void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // Limits are checked before allocating, so an oversized request throws and leaves the bitmap as
  // it was.
  if (width > kMaxSide || height > kMaxSide || int64_t{width} * height > kMaxPixels) {
    throw EInvalidGraphic("Bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is too large");
  }
  // New area is white; the overlapping top-left part is copied. Going from 2 x 2 to 3 x 1 keeps
  // row 0's two pixels and makes the third white.
  std::vector<TColor> pixels(static_cast<size_t>(width) * height, clWhite);
  for (int y = 0; y < std::min(height, height_); ++y) {
    for (int x = 0; x < std::min(width, width_); ++x) {
      pixels[static_cast<size_t>(y) * width + x] = pixels_[static_cast<size_t>(y) * width_ + x];
    }
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  Changed();
}

// Points outside the bitmap read as clNone, which the drawing code treats as "nothing here".
TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

// Out-of-range points are ignored without notification.
void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Put(x, y, ColorToRGB(color));
  Changed();
}

// Converting happens only when turning monochrome on; turning it off keeps the converted pixels.
void TBitmap::SetMonochrome(bool monochrome) {
  if (monochrome == monochrome_) return;
  monochrome_ = monochrome;
  if (monochrome_) {
    for (TColor& p : pixels_) p = MonoOf(p);
  }
  Changed();
}

void TBitmap::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  transparentMode_ = mode;
  Changed();
}

// In fixed mode the stored colour is used; otherwise the bottom-left pixel, which reads as clNone
// for an empty bitmap.
TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed) return transparentColor_;
  return Pixel(0, height_ - 1);
}

// Setting a colour also switches the mode to fixed, so the automatic bottom-left pick stops
// applying.
void TBitmap::SetTransparentColor(TColor color) {
  if (transparentMode_ == tmFixed && color == transparentColor_) return;
  transparentColor_ = color;
  transparentMode_ = tmFixed;
  Changed();
}

// Builds a same-sized mask: white where a pixel equals the colour, black elsewhere, flagged
// monochrome without further conversion.
std::unique_ptr<TBitmap> TBitmap::MaskOf(TColor color) const {
  auto mask = std::make_unique<TBitmap>(width_, height_, clWhite);
  const TColor rgb = ColorToRGB(color);
  for (size_t i = 0; i < pixels_.size(); ++i) mask->pixels_[i] = pixels_[i] == rgb ? clWhite : clBlack;
  mask->monochrome_ = true;
  return mask;
}

// Created on first use and owned by the bitmap; the same canvas, with its brush, pen and font, is
// returned every time.
TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(*this);
  return *canvas_;
}

// Copies size, pixels and flags but not the change callback or the canvas, which stay with this
// bitmap.
void TBitmap::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TBitmap*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  if (other == this) return;
  width_ = other->width_;
  height_ = other->height_;
  pixels_ = other->pixels_;
  monochrome_ = other->monochrome_;
  transparent_ = other->transparent_;
  transparentMode_ = other->transparentMode_;
  transparentColor_ = other->transparentColor_;
  Changed();
}

// Compares size and pixels only; transparency and monochrome flags are ignored.
bool TBitmap::SamePixels(const TBitmap& other) const {
  return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
}

// ---- BMP files ------------------------------------------------------------------

namespace {

// Little-endian read; the caller must have checked that four bytes exist at the offset.
uint32_t ReadU32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t ReadU16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void PutU32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}

// Every decoding failure throws EInvalidGraphic with this common prefix.
[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Bitmap image is not valid: " + why); }

}  // namespace

// Decodes an uncompressed BMP of 1, 4, 8, 24 or 32 bits per pixel into this bitmap.
void TBitmap::LoadFromBytes(std::string_view b) {
  constexpr size_t kFileHeader = 14;
  // The 14-byte file header plus a 40-byte info header cover every fixed field read below, up to
  // the colour count at offset 46.
  if (b.size() < kFileHeader + 40 || b[0] != 'B' || b[1] != 'M') Bad("not a BMP file");
  const uint32_t dataOffset = ReadU32(b, 10);
  const uint32_t infoSize = ReadU32(b, 14);
  // The palette begins right after the info header, so its size must fit in the data.
  if (infoSize < 40 || infoSize > b.size() - kFileHeader) {
    Bad("unsupported header of " + std::to_string(infoSize) + " bytes");
  }
  const auto width = static_cast<int32_t>(ReadU32(b, 18));
  const auto rawHeight = static_cast<int32_t>(ReadU32(b, 22));
  const uint16_t bits = ReadU16(b, 28);
  const uint32_t compression = ReadU32(b, 30);
  uint32_t colorsUsed = ReadU32(b, 46);
  // 32-bit images may say BI_BITFIELDS (3) with the usual masks; treat them
  // as plain B, G, R, x.
  if (compression != 0 && !(compression == 3 && bits == 32)) {
    Bad("compressed images (method " + std::to_string(compression) + ") are not supported");
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    Bad(std::to_string(bits) + "-bit images are not supported");
  }
  // INT32_MIN is rejected because negating it for a top-down image would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) Bad("empty or negative size");
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  if (width > kMaxSide || height > kMaxSide || int64_t{width} * height > kMaxPixels) {
    Bad("size " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
  }

  std::vector<TColor> palette;
  if (bits <= 8) {
    const uint32_t maxColors = 1u << bits;
    // A count of zero or one larger than the bit depth allows means the full 2^bits palette.
    if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
    const size_t paletteAt = kFileHeader + infoSize;
    if (paletteAt + size_t{colorsUsed} * 4 > b.size()) Bad("truncated palette");
    for (uint32_t i = 0; i < colorsUsed; ++i) {
      const size_t at = paletteAt + size_t{i} * 4;
      // Palette entries are stored blue, green, red, reserved, hence the reversed byte order.
      palette.push_back(RGB(static_cast<uint8_t>(b[at + 2]), static_cast<uint8_t>(b[at + 1]),
                            static_cast<uint8_t>(b[at])));
    }
  }
  // Rows are padded to whole 4-byte words: width 5 at 24 bits is 15 bytes, stored as 16; width 5
  // at 1 bit takes 4 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // Subtracting from the size after checking dataOffset keeps the bound check from wrapping
  // around.
  if (dataOffset > b.size() || stride * height > b.size() - dataOffset) Bad("truncated pixel data");

  // Decoding into a local vector means a file that fails midway leaves the current pixels
  // untouched.
  std::vector<TColor> pixels(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    const size_t line = dataOffset + stride * row;
    // Positive heights store the bottom row first; negative ones store rows top-down.
    const int y = topDown ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) {
      TColor color;
      if (bits >= 24) {
        const size_t at = line + static_cast<size_t>(x) * (bits / 8);
        color = RGB(static_cast<uint8_t>(b[at + 2]), static_cast<uint8_t>(b[at + 1]), static_cast<uint8_t>(b[at]));
      } else {
        const size_t bit = static_cast<size_t>(x) * bits;
        const auto byte = static_cast<unsigned char>(b[line + bit / 8]);
        // The leftmost pixel sits in the high bits of each byte. At 4 bits, x = 3 is bit 12, so
        // byte 1, shifted by 8-4-4 = 0: its low nibble.
        const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // A shortened palette can leave valid-looking indices without an entry, so each index is
        // checked.
        if (index >= palette.size()) Bad("colour index " + std::to_string(index) + " beyond the palette");
        color = palette[index];
      }
      pixels[static_cast<size_t>(y) * width + x] = color;
    }
  }
  // Only after full decoding is the bitmap replaced; transparency settings are kept and monochrome
  // is cleared.
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  monochrome_ = false;
  Changed();
}

// Always writes a 24-bit, bottom-up, uncompressed BMP with a 54-byte header, whatever the bitmap
// was loaded from.
std::string TBitmap::SaveToBytes() const {
  const size_t stride = ((static_cast<size_t>(width_) * 24 + 31) / 32) * 4;
  const auto imageSize = static_cast<uint32_t>(stride * height_);
  std::string b;
  b.reserve(54 + imageSize);
  b += "BM";
  // File size, two reserved words, then the pixel data offset right after the headers.
  PutU32(b, 54 + imageSize);
  PutU32(b, 0);
  PutU32(b, 54);
  // Info header: size 40, width, positive height (bottom-up rows), one plane, 24 bits, no
  // compression, data size, resolution, then zero colours used and important.
  PutU32(b, 40);
  PutU32(b, static_cast<uint32_t>(width_));
  PutU32(b, static_cast<uint32_t>(height_));
  PutU16(b, 1);
  PutU16(b, 24);
  PutU32(b, 0);
  PutU32(b, imageSize);
  PutU32(b, 3780);  // 96 dots per inch
  PutU32(b, 3780);
  PutU32(b, 0);
  PutU32(b, 0);
  // Rows go out bottom first to match the positive height in the header.
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const auto p = static_cast<uint32_t>(pixels_[static_cast<size_t>(y) * width_ + x]);
      b.push_back(static_cast<char>((p >> 16) & 0xFF));
      b.push_back(static_cast<char>((p >> 8) & 0xFF));
      b.push_back(static_cast<char>(p & 0xFF));
    }
    // Each row is zero-padded up to the 4-byte stride computed above.
    b.append(stride - static_cast<size_t>(width_) * 3, '\0');
  }
  return b;
}

// An unreadable file throws at once; parse errors are rethrown with the path appended so the
// message names the file.
void TBitmap::LoadFromFile(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) throw EInvalidGraphic("Cannot open bitmap file " + path);
  try {
    LoadFromBytes(*bytes);
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(e.Message() + " (" + path + ")");
  }
}

// Any platform error while writing is rethrown as EInvalidGraphic naming the path.
void TBitmap::SaveToFile(const std::string& path) const {
  try {
    WriteFileBytes(path, SaveToBytes());
  } catch (const Exception& e) {
    throw EInvalidGraphic("Cannot write bitmap file " + path + ": " + e.Message());
  }
}

// ---- TRecordingCanvas -----------------------------------------------------------

std::string TCanvasCall::Describe() const {
  // Renders the call as one line such as "LineTo(0,0->10,5)" or "FillRect(1,2,3,4)"; colours, pen
  // and font snapshots are not part of the text.
  auto r = [](const TRect& x) {
    return std::to_string(x.Left) + "," + std::to_string(x.Top) + "," + std::to_string(x.Right) + "," +
           std::to_string(x.Bottom);
  };
  auto p = [](TPoint x) { return std::to_string(x.X) + "," + std::to_string(x.Y); };
  auto quoted = [](const std::string& t) { return "\"" + t + "\""; };
  // These tables are indexed by the align and layout values, so their order must follow those
  // enums.
  static constexpr const char* kAligns[] = {"left", "center", "right"};
  static constexpr const char* kLayouts[] = {"top", "vcenter", "bottom"};
  switch (op) {
    case kMoveTo: return "MoveTo(" + p(point) + ")";
    case kLineTo: return "LineTo(" + p(point) + "->" + p(to) + ")";
    case kPolyline: {
      std::string s = "Polyline(";
      for (size_t i = 0; i < points.size(); ++i) s += (i ? " " : "") + p(points[i]);
      return s + ")";
    }
    case kFillRect: return "FillRect(" + r(rect) + ")";
    case kFrameRect: return "FrameRect(" + r(rect) + ")";
    case kRectangle: return "Rectangle(" + r(rect) + ")";
    case kDrawFocusRect: return "DrawFocusRect(" + r(rect) + ")";
    case kTextOut: return "TextOut(" + p(point) + "," + quoted(text) + ")";
    case kTextRect: return "TextRect(" + r(rect) + "," + p(point) + "," + quoted(text) + ")";
    case kDrawText:
      return "DrawText(" + r(rect) + "," + quoted(text) + "," + kAligns[align] + "," + kLayouts[layout] + ")->" +
             p(point);
    case kDraw: return "Draw(" + p(point) + "," + std::to_string(imageSize.cx) + "x" + std::to_string(imageSize.cy) + ")";
    case kStretchDraw:
      return "StretchDraw(" + r(rect) + "," + std::to_string(imageSize.cx) + "x" + std::to_string(imageSize.cy) + ")";
    case kBrushCopy: return "BrushCopy(" + r(rect) + "," + r(source) + "," + ColorToString(color) + ")";
    case kPaintMask: return "PaintMask(" + p(point) + "," + std::to_string(imageSize.cx) + "x" + std::to_string(imageSize.cy) + ")";
    case kSetPixel: return "SetPixel(" + p(point) + "," + ColorToString(color) + ")";
  }
  // Any op not listed above reads as "?".
  return "?";
}

// The target may be null, in which case calls are only logged and GetPixel reads clNone.
TRecordingCanvas::TRecordingCanvas(TBitmap* target) : target_(target) {}
TRecordingCanvas::~TRecordingCanvas() = default;

std::vector<std::string> TRecordingCanvas::Descriptions() const {
  std::vector<std::string> list;
  for (const TCanvasCall& call : calls_) list.push_back(call.Describe());
  return list;
}

// Appends a record with the current brush, pen and font settings; the returned reference is filled
// in at once, before anything else is appended.
TCanvasCall& TRecordingCanvas::Log(TCanvasCall::Op op) {
  TCanvasCall& call = calls_.emplace_back();
  call.op = op;
  call.brushColor = Brush().Color();
  call.brushStyle = Brush().Style();
  call.penColor = Pen().Color();
  call.penWidth = Pen().Width();
  call.penStyle = Pen().Style();
  call.fontName = Font().Name();
  call.fontHeight = Font().Height();
  call.fontCharset = Font().Charset();
  call.fontStyle = Font().Style();
  call.fontColor = Font().Color();
  return call;
}

// Copies this canvas's font, brush and pen onto the target's canvas before each replay, since the
// two canvases hold separate drawing state.
TCanvas* TRecordingCanvas::Sink() {
  if (target_ == nullptr) return nullptr;
  TCanvas& sink = target_->Canvas();
  sink.Font().Assign(Font());
  sink.Brush().Assign(Brush());
  sink.Pen().Assign(Pen());
  return &sink;
}

void TRecordingCanvas::DoMoveTo(TPoint to) {
  Log(TCanvasCall::kMoveTo).point = to;
  if (TCanvas* sink = Sink()) sink->MoveTo(to.X, to.Y);
}

// Replayed as MoveTo plus LineTo so the target draws from the same start point, whatever its own
// pen position was.
void TRecordingCanvas::DoLine(TPoint from, TPoint to) {
  TCanvasCall& call = Log(TCanvasCall::kLineTo);
  call.point = from;
  call.to = to;
  if (TCanvas* sink = Sink()) {
    sink->MoveTo(from.X, from.Y);
    sink->LineTo(to.X, to.Y);
  }
}

void TRecordingCanvas::DoPolyline(std::span<const TPoint> points) {
  Log(TCanvasCall::kPolyline).points.assign(points.begin(), points.end());
  if (TCanvas* sink = Sink()) sink->Polyline(points);
}

void TRecordingCanvas::DoFillRect(const TRect& rect) {
  Log(TCanvasCall::kFillRect).rect = rect;
  if (TCanvas* sink = Sink()) sink->FillRect(rect);
}

void TRecordingCanvas::DoFrameRect(const TRect& rect) {
  Log(TCanvasCall::kFrameRect).rect = rect;
  if (TCanvas* sink = Sink()) sink->FrameRect(rect);
}

void TRecordingCanvas::DoRectangle(const TRect& rect) {
  Log(TCanvasCall::kRectangle).rect = rect;
  if (TCanvas* sink = Sink()) sink->Rectangle(rect);
}

void TRecordingCanvas::DoFocusRect(const TRect& rect) {
  Log(TCanvasCall::kDrawFocusRect).rect = rect;
  if (TCanvas* sink = Sink()) sink->DrawFocusRect(rect);
}

void TRecordingCanvas::DoText(const TextCall& call) {
  static constexpr TCanvasCall::Op kOps[] = {TCanvasCall::kTextOut, TCanvasCall::kTextRect, TCanvasCall::kDrawText};
  // The table follows the order of TextKind, which is used as its index.
  TCanvasCall& logged = Log(kOps[static_cast<int>(call.kind)]);
  logged.rect = call.rect;
  logged.point = {call.x, call.y};
  logged.text = std::string(call.text);
  logged.align = call.align;
  logged.layout = call.layout;
  if (TCanvas* sink = Sink()) {
    switch (call.kind) {
      case TextKind::kTextOut: sink->TextOut(call.x, call.y, call.text); break;
      case TextKind::kTextRect: sink->TextRect(call.rect, call.x, call.y, call.text); break;
      case TextKind::kDrawText: sink->DrawText(call.rect, call.text, call.align, call.layout); break;
    }
  }
}

void TRecordingCanvas::DoImage(const ImageCall& call) {
  static constexpr TCanvasCall::Op kOps[] = {TCanvasCall::kDraw, TCanvasCall::kStretchDraw, TCanvasCall::kBrushCopy,
                                             TCanvasCall::kPaintMask};
  // Same for ImageKind: the table's order must match the enum it is indexed by.
  TCanvasCall& logged = Log(kOps[static_cast<int>(call.kind)]);
  logged.rect = call.dest;
  // The point is the destination's top-left, which Draw and PaintMask replay with; those recompute
  // the destination from the bitmap's size.
  logged.point = {call.dest.Left, call.dest.Top};
  logged.source = call.source;
  logged.imageSize = {call.bitmap->Width(), call.bitmap->Height()};
  // BrushCopy records its replaced colour; transparent Draw and StretchDraw record the source's
  // transparent colour; otherwise the colour keeps its default.
  if (call.kind == ImageKind::kBrushCopy) {
    logged.color = call.color;
  } else if (call.kind != ImageKind::kPaintMask && call.bitmap->Transparent()) {
    logged.color = call.bitmap->TransparentColor();
  }
  if (TCanvas* sink = Sink()) {
    switch (call.kind) {
      case ImageKind::kDraw: sink->Draw(call.dest.Left, call.dest.Top, *call.bitmap); break;
      case ImageKind::kStretchDraw: sink->StretchDraw(call.dest, *call.bitmap); break;
      case ImageKind::kBrushCopy: sink->BrushCopy(call.dest, *call.bitmap, call.source, call.color); break;
      case ImageKind::kPaintMask: sink->PaintMask(call.dest.Left, call.dest.Top, *call.bitmap); break;
    }
  }
}

void TRecordingCanvas::DoSetPixel(int x, int y, TColor color) {
  TCanvasCall& call = Log(TCanvasCall::kSetPixel);
  call.point = {x, y};
  call.color = color;
  if (TCanvas* sink = Sink()) sink->SetPixel(x, y, color);
}

// Reads pixels from the target bitmap, since nothing is kept here but the log.
TColor TRecordingCanvas::GetPixel(int x, int y) const { return target_ != nullptr ? target_->Pixel(x, y) : clNone; }

}  // namespace pellor
