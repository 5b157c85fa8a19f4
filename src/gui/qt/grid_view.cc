/*
 * Shows a model grid in a Qt QTableView without copying any cell. TGridItemModel sizes the table
 * as the grid's non-fixed rows and columns, and model index (r, c) always stands for grid cell
 * (FixedCols + c, FixedRows + r). TGridCellDelegate and TGridHeader paint each visible cell or
 * header section by calling the grid's own PaintCell through a TQtCanvas. TGridView builds the
 * table, turns mouse, wheel and scroll-bar actions into grid calls sent through Deliver, and
 * resyncs the table when grid properties change. Forget clears the model's grid pointer when the
 * view is destroyed or detached, after which the model and the painters answer and paint nothing.
 */
#include "gui/qt/grid_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>

#include "gui/qt/control_text.h"
#include "gui/qt/form_window.h"
#include "gui/qt/key_map.h"
#include "gui/qt/qt_canvas.h"
#include "gui/qt/qt_platform_core.h"
#include "platform/ui/forms.h"

namespace pellor::qt {
namespace {

// The text of a cell for Qt's accessibility and tests; a grid that draws
// its cells from elsewhere (a dataset) answers nothing here and still paints.
QVariant CellText(const TCustomGrid& grid, int col, int row) {
  // Only a TStringGrid holds cell strings here; they are decoded with the control's code page.
  if (auto* strings = dynamic_cast<const TStringGrid*>(&grid)) {
    return DecodeText(strings->Cells(col, row), CodePageOfControl(grid));
  }
  return QVariant();
}

// Paints a cell of the grid into `rect` of the painter's device.
void PaintGridCell(TCustomGrid& grid, QPainter& painter, const QRect& rect, int col, int row) {
  // Saving and restoring keeps this cell's translation and clip from leaking into the next cell
  // painted with the same painter.
  painter.save();
  // Translating lets the grid paint in cell-local coordinates from (0, 0), and the clip keeps its
  // drawing out of neighbouring cells.
  painter.translate(rect.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), rect.size()));
  TQtCanvas canvas(painter);
  const int line = grid.GridLineWidth();
  // The grid line width is kept back on the right and bottom, so the unpainted strip shows as the
  // grid line, since the table's own grid is switched off; e.g. a 64x24 rect with a line of 1
  // gives PaintCell 63x23.
  grid.PaintCell(canvas, col, row, Bounds(0, 0, rect.width() - line, rect.height() - line));
  // The in-place editor: its caret after the text the cell shows.
  if (grid.EditorMode() && col == grid.Col() && row == grid.Row()) {
    const QFont font = ToQFont(*grid.Font());
    // The editor text is cut at the caret in the model's encoding and only then decoded. The caret
    // is drawn 2 px past the cell's left plus the width of that prefix; e.g. caret 3 in "abcdef"
    // measures "abc".
    const QString before =
        DecodeText(grid.EditorText().substr(0, static_cast<size_t>(grid.EditorCaret())), CodePageOfControl(grid));
    const int x = 2 + QFontMetrics(font).horizontalAdvance(before);
    painter.setPen(ToQColor(grid.Font()->Color()));
    painter.drawLine(x, 2, x, rect.height() - line - 3);
  }
  painter.restore();
}

// Replaces Qt's item drawing with the grid's own, mapping each model index back to its grid cell.
class TGridCellDelegate : public QStyledItemDelegate {
 public:
  explicit TGridCellDelegate(TGridItemModel& model) : model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TCustomGrid* grid = model_.Grid();
    if (grid == nullptr) return;
    const int col = grid->FixedCols() + index.column();
    const int row = grid->FixedRows() + index.row();
    // A repaint can come after the grid shrank but before the model's counts follow it, so
    // out-of-range cells are skipped.
    if (col >= grid->ColCount() || row >= grid->RowCount()) return;
    PaintGridCell(*grid, *painter, option.rect, col, row);
  }

 private:
  TGridItemModel& model_;
};

// The fixed row and column, painted as the grid paints its fixed cells.
class TGridHeader : public QHeaderView {
 public:
  TGridHeader(Qt::Orientation orientation, TGridItemModel& model, QWidget* parent)
      : QHeaderView(orientation, parent), model_(model) {}

 protected:
  // Horizontal section i is grid cell (FixedCols + i, 0) and vertical section i is (0, FixedRows +
  // i), so only row 0 and column 0 of the fixed area appear as headers.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    TCustomGrid* grid = model_.Grid();
    if (grid == nullptr) return;
    const bool horizontal = orientation() == Qt::Horizontal;
    const int col = horizontal ? grid->FixedCols() + logicalIndex : 0;
    const int row = horizontal ? 0 : grid->FixedRows() + logicalIndex;
    if (col >= grid->ColCount() || row >= grid->RowCount()) return;
    PaintGridCell(*grid, *painter, rect, col, row);
  }

 private:
  TGridItemModel& model_;
};

class TGridView : public TControlView {
 public:
  TGridView(TFormWindow& window, TCustomGrid& grid) : TControlView(window, grid), grid_(&grid) {}
  ~TGridView() override {
    // The model goes with the table, which may have gone with its window.
    if (model_ != nullptr) model_->Forget();
  }

  // The right button goes to TControlView's handling. Other buttons, presses outside a cell, and
  // presses while the form takes no input are swallowed with no effect.
  bool MousePress(QMouseEvent& event) override {
    if (event.button() == Qt::RightButton) return TControlView::MousePress(event);
    if (event.button() != Qt::LeftButton || Control() == nullptr) return true;
    // The event is in the table's coordinates, but indexAt wants the viewport's, which sit inside
    // the headers.
    const QPoint inView = table_->viewport()->mapFrom(table_, event.position().toPoint());
    const QModelIndex index = table_->indexAt(inView);
    TCustomForm* form = Form();
    if (!index.isValid() || form == nullptr || !form->AcceptsInput()) return true;
    TCustomGrid* grid = grid_;
    const int col = grid->FixedCols() + index.column();
    const int row = grid->FixedRows() + index.row();
    FocusByMouse();
    // The grid hears the press where it has the cell, so that its own
    // MouseDown (and OnMouseDown) runs as under the headless mouse.
    const TRect cell = grid->CellRect(col, row);
    if (!cell.IsEmpty()) {
      const TShiftState shift = ShiftStateOf(event.modifiers(), Qt::LeftButton);
      // The press is reported at the cell's centre, e.g. cell (64,24)-(128,48) gives (96,36), so
      // the grid's own hit test finds the same cell wherever in it the user clicked. The lambdas
      // capture the grid and plain values, not the view.
      const TPoint at{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
      Deliver([grid, shift, at] { grid->MouseDown(shift, at.X, at.Y); });
    } else {
      // With no rectangle for the cell, the grid is only told to focus it.
      Deliver([grid, col, row] { grid->FocusCell(col, row); });
    }
    return true;
  }
  // Releases are swallowed; the grid hears only presses.
  bool MouseRelease(QMouseEvent&) override { return true; }
  // A double click acts on the current cell (Col, Row), which the first click's press has already
  // set, not on the event's position.
  bool MouseDoubleClick(QMouseEvent& event) override {
    if (event.button() != Qt::LeftButton || Control() == nullptr) return true;
    TCustomGrid* grid = grid_;
    const TRect cell = grid->CellRect(grid->Col(), grid->Row());
    TComponentWatch watch(grid);
    if (!cell.IsEmpty()) {
      const TShiftState shift{ssLeft, ssDouble};
      Deliver(
          [grid, shift, cell] { grid->MouseDown(shift, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2); });
    }
    // DblClick is delivered only while `watch` still tests true after the MouseDown above has run.
    if (watch) Deliver([grid] { grid->DblClick(); });
    return true;
  }
  // The vertical angle delta goes to the grid unchanged. Returning true keeps the table from
  // scrolling itself; the grid scrolls and the view follows through SyncScroll.
  bool Wheel(QWheelEvent& event) override {
    if (Control() == nullptr) return true;
    TCustomGrid* grid = grid_;
    const int delta = event.angleDelta().y();
    const TShiftState shift = ShiftStateOf(event.modifiers());
    Deliver([grid, shift, delta] { grid->MouseWheel(shift, delta); });
    return true;
  }

 protected:
  // The model, headers and delegate are all parented to the table, so Qt deletes them with it and
  // the QPointer members turn null. Selection, editing and grid lines are left to the grid's own
  // painting. ScrollPerItem makes a scroll-bar position a count of rows or columns.
  QWidget* CreateWidget(QWidget* parentArea) override {
    table_ = new QTableView(parentArea);
    model_ = new TGridItemModel(*grid_, Window().Core());
    model_->setParent(table_);
    table_->setHorizontalHeader(new TGridHeader(Qt::Horizontal, *model_, table_));
    table_->setVerticalHeader(new TGridHeader(Qt::Vertical, *model_, table_));
    table_->setModel(model_);
    auto* delegate = new TGridCellDelegate(*model_);
    delegate->setParent(table_);
    table_->setItemDelegate(delegate);
    table_->setShowGrid(false);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->setCornerButtonEnabled(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->verticalHeader()->setHighlightSections(false);
    // Only what the user does with a scroll bar scrolls the grid; the view
    // moving itself (to the current cell, after a reset) follows the grid.
    QScrollBar* vertical = table_->verticalScrollBar();
    // actionTriggered comes only from user actions on the scroll bar, not from setValue. At that
    // point sliderPosition already holds the new position; e.g. FixedRows 1 and slider 10 ask for
    // TopRow 11.
    QObject::connect(vertical, &QAbstractSlider::actionTriggered, table_, [this, vertical](int) {
      if (Syncing() || Control() == nullptr) return;
      TCustomGrid* grid = grid_;
      const int top = grid->FixedRows() + vertical->sliderPosition();
      if (top < grid->RowCount() && top != grid->TopRow()) Deliver([grid, top] { grid->SetTopRow(top); });
    });
    QScrollBar* horizontal = table_->horizontalScrollBar();
    QObject::connect(horizontal, &QAbstractSlider::actionTriggered, table_, [this, horizontal](int) {
      if (Syncing() || Control() == nullptr) return;
      TCustomGrid* grid = grid_;
      const int left = grid->FixedCols() + horizontal->sliderPosition();
      if (left < grid->ColCount() && left != grid->LeftCol()) Deliver([grid, left] { grid->SetLeftCol(left); });
    });
    return table_;
  }
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  // The model stops reading the grid, even though the table and model may outlive this view's link
  // to it.
  void Detached() override {
    if (model_ != nullptr) model_->Forget();
  }

  void SyncContent() override {
    TCustomGrid& grid = *grid_;
    model_->ShapeChanged();
    const int line = grid.GridLineWidth();
    QHeaderView* top = table_->horizontalHeader();
    QHeaderView* left = table_->verticalHeader();
    top->setVisible(grid.FixedRows() > 0);
    left->setVisible(grid.FixedCols() > 0);
    if (grid.FixedRows() > 0) top->setFixedHeight(grid.RowHeights(0) + line);
    if (grid.FixedCols() > 0) left->setFixedWidth(grid.ColWidths(0) + line);
    for (int c = grid.FixedCols(); c < grid.ColCount(); ++c) {
      top->resizeSection(c - grid.FixedCols(), grid.ColWidths(c) + line);
    }
    // One height for all rows: per-row sizes would cost every row of a
    // million-row grid.
    left->setDefaultSectionSize(grid.DefaultRowHeight() + line);
    // A minimum of 1 keeps Qt's style minimum from raising a small DefaultRowHeight.
    left->setMinimumSectionSize(1);
    // Scrolling is applied after resizing, so positions fall within the new ranges.
    SyncScroll();
    table_->viewport()->update();
    top->viewport()->update();
    left->viewport()->update();
  }

 public:
  // Grid properties that change often repaint without the whole shape
  // being looked at again.
  void PropertyChanged(TComponent& component, std::string_view property) override {
    static constexpr std::string_view kFast[] = {"Cells", "EditorMode", "Col", "Row", "TopRow", "LeftCol", "RowCount"};
    for (std::string_view fast : kFast) {
      // The fast path is taken only when the view has both its control and its widget; any other
      // property goes to TControlView's handling.
      if (property == fast && Control() != nullptr && Widget() != nullptr) {
        PropertyChangedFast(property);
        return;
      }
    }
    TControlView::PropertyChanged(component, property);
  }

 private:
  void PropertyChangedFast(std::string_view property) {
    SyncScope scope(*this);
    if (property == "Cells" || property == "EditorMode") {
      table_->viewport()->update();
      table_->horizontalHeader()->viewport()->update();
      table_->verticalHeader()->viewport()->update();
    } else if (property == "Col" || property == "Row" || property == "TopRow" || property == "LeftCol") {
      // SyncScroll uses setValue, which does not emit actionTriggered, so these moves are not sent
      // back to the grid.
      SyncScroll();
      table_->viewport()->update();
    } else if (property == "RowCount") {
      // Rows added or removed at the end are inserted or removed without the model reset that
      // ShapeChanged would do.
      model_->RowsChanged();
      table_->viewport()->update();
    } else {
      SyncContent();
    }
  }

  // Scroll-bar values count non-fixed rows and columns; e.g. TopRow 11 with FixedRows 1 sets the
  // vertical bar to 10.
  void SyncScroll() {
    TCustomGrid& grid = *grid_;
    table_->verticalScrollBar()->setValue(grid.TopRow() - grid.FixedRows());
    table_->horizontalScrollBar()->setValue(grid.LeftCol() - grid.FixedCols());
  }

  TCustomGrid* grid_;
  // table_ and model_ turn null when Qt deletes the table with its window, which the destructor
  // and Detached check. grid_ is never cleared here.
  QPointer<QTableView> table_;
  QPointer<TGridItemModel> model_;
};

}  // namespace

// Counts are clamped at 0, so a grid with RowCount 1 and FixedRows 1 gives an empty table rather
// than a negative count.
TGridItemModel::TGridItemModel(TCustomGrid& grid, TQtPlatformCore& core) : grid_(&grid), core_(core) {
  rows_ = std::max(0, grid.RowCount() - grid.FixedRows());
  cols_ = std::max(0, grid.ColCount() - grid.FixedCols());
}

// A valid parent gets 0, which keeps the table flat with no child rows.
int TGridItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TGridItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

// Only DisplayRole is answered. The range check covers a grid that shrank before the model's
// counts caught up.
QVariant TGridItemModel::data(const QModelIndex& index, int role) const {
  if (grid_ == nullptr || role != Qt::DisplayRole || !index.isValid()) return QVariant();
  const int col = grid_->FixedCols() + index.column();
  const int row = grid_->FixedRows() + index.row();
  if (col >= grid_->ColCount() || row >= grid_->RowCount()) return QVariant();
  return CellText(*grid_, col, row);
}

// With no fixed row, horizontal sections answer nothing; SyncContent also hides that header.
QVariant TGridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (grid_ == nullptr || role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) {
    const int col = grid_->FixedCols() + section;
    if (grid_->FixedRows() == 0 || col >= grid_->ColCount()) return QVariant();
    return CellText(*grid_, col, 0);
  }
  const int row = grid_->FixedRows() + section;
  if (grid_->FixedCols() == 0 || row >= grid_->RowCount()) return QVariant();
  return CellText(*grid_, 0, row);
}

// Qt's view asks this when it reaches the last row it has; the grid alone decides whether more
// exist.
bool TGridItemModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && grid_ != nullptr && grid_->CanFetchMoreRows();
}

// If RowCount has grown by the time Deliver returns, RowsChanged inserts the new rows now. A later
// RowCount change also reaches RowsChanged through the view's fast path.
void TGridItemModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || grid_ == nullptr) return;
  TCustomGrid* grid = grid_;
  core_.Deliver([grid] { grid->FetchMoreRows(); });
  RowsChanged();
}

// Only the end of the table changes: 100 to 150 rows inserts rows 100..149, and 150 to 120 removes
// 120..149. Equal counts send nothing and columns are untouched. rows_ changes between begin and
// end, as Qt requires.
void TGridItemModel::RowsChanged() {
  if (grid_ == nullptr) return;
  const int rows = std::max(0, grid_->RowCount() - grid_->FixedRows());
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
}

// A full reset happens only when either count differs. A change of content alone sends nothing
// here; repainting comes from the viewport updates in SyncContent.
void TGridItemModel::ShapeChanged() {
  if (grid_ == nullptr) return;
  const int rows = std::max(0, grid_->RowCount() - grid_->FixedRows());
  const int cols = std::max(0, grid_->ColCount() - grid_->FixedCols());
  if (rows == rows_ && cols == cols_) return;
  beginResetModel();
  rows_ = rows;
  cols_ = cols;
  endResetModel();
}

std::unique_ptr<TControlView> CreateGridView(TFormWindow& window, TCustomGrid& grid) {
  return std::make_unique<TGridView>(window, grid);
}

}  // namespace pellor::qt
