// Grid-view files (".ugs"): the column order, widths and number formats a
// user gave a dataset's grid, one INI file per program and user, and an
// optional shared one per program.
//
// Section: the dataset's name, or name + "_" + body number for the body
// datasets ("cdsBody1_0"). Key: a field name. Value: "index;width", and for
// numeric fields "index;width;display format".
//
// The user ID and the base name become parts of a path; one that holds a
// path delimiter or ".." could reach outside the folder, so with such a name
// nothing is read or written.
#ifndef PEVF_DATA_GRID_VIEW_H_
#define PEVF_DATA_GRID_VIEW_H_

#include <string>
#include <string_view>

#include "platform/db/dataset.h"

namespace pevf {

// The section name of `dataSet` for body number `bodyNumber` (-1: none).
std::string GridViewSection(const pellor::TDataSet& dataSet, int bodyNumber);

// Whether `name` may be a part of a grid-view path.
bool IsSafeGridViewName(std::string_view name);

// Reads folder/userID/baseName.ugs when it exists, else folder/baseName.ugs,
// and applies each well-formed entry of the dataset's section to its field.
// An empty user ID reads the shared file only. False when nothing was read.
bool LoadGridView(const std::string& folder, const std::string& userID, const std::string& baseName,
                  pellor::TDataSet& dataSet, int bodyNumber);
// Rewrites the dataset's section of folder/userID/baseName.ugs (creating the
// user's folder), one entry per field in field order. False when the names
// are refused or the file cannot be written.
bool SaveGridView(const std::string& folder, const std::string& userID, const std::string& baseName,
                  const pellor::TDataSet& dataSet, int bodyNumber);

}  // namespace pevf

#endif  // PEVF_DATA_GRID_VIEW_H_
