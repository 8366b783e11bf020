#pragma once
// The order a click on a column header puts rows in: as people read names, so "Track 2"
// comes before "Track 10" and letter case does not count.
#include <QString>

#include <Qt>

#include <vector>

namespace ui {

// The positions of texts in sorted order. Equal texts keep their order, in both directions.
std::vector<int> sortedOrder(const std::vector<QString>& texts, Qt::SortOrder order);

}  // namespace ui
