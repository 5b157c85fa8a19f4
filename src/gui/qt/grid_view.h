// Grids through Qt's item views: a table model over the grid's own rows (it
// holds no copy of a cell, so a grid over a million fetched rows costs the
// rows in sight), cells painted by the grid's own drawing code through a
// QPainter canvas, and the next packet asked for only when the view reaches
// the last row fetched.
#ifndef PELLOR_GUI_QT_GRID_VIEW_H_
#define PELLOR_GUI_QT_GRID_VIEW_H_

#include <QAbstractTableModel>
#include <memory>

#include "gui/qt/control_view.h"
#include "platform/ui/grids.h"

namespace pellor::qt {

class TQtPlatformCore;

// The grid's data cells as a table: row r, column c of the model is the
// grid's cell (FixedCols + c, FixedRows + r); the first fixed row and column
// are the headers.
class TGridItemModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  TGridItemModel(TCustomGrid& grid, TQtPlatformCore& core);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // The grid's shape changed: rows came or went at the end (a packet
  // arrived), or everything changed.
  void RowsChanged();
  void ShapeChanged();
  // The model's grid is gone; the model answers nothing from now on.
  void Forget() { grid_ = nullptr; }
  TCustomGrid* Grid() const { return grid_; }

 private:
  TCustomGrid* grid_;
  TQtPlatformCore& core_;
  int rows_ = 0;
  int cols_ = 0;
};

std::unique_ptr<TControlView> CreateGridView(TFormWindow& window, TCustomGrid& grid);

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_GRID_VIEW_H_
