/*
 * Turns the register's records into the rows a list shows. SortedOrder yields record indexes,
 * using CompareRecords for the chosen column, and MakeListContents turns those indexes into texts
 * through RecordTexts. The table itself is never rearranged, so an index goes stale once records
 * move, and the order must be computed again.
 */
#include "list/list_rows.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/platform.h"
#include "register/conversions.h"

QCollator RussianCollator() {
  QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
  // Case still tells "Акула" from "акула", so the order of the two is the
  // same every time; it never puts all capitals before all small letters.
  collator.setCaseSensitivity(Qt::CaseSensitive);
  return collator;
}

namespace {

template <typename T>
int Compare(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareWeights(double a, double b) {
  const bool a_nan = std::isnan(a);
  const bool b_nan = std::isnan(b);
  // False sorts before true, so NaN against 5.0 gives 1, and two NaNs give 0, as equals.
  if (a_nan || b_nan) return Compare(a_nan, b_nan);
  return Compare(a, b);
}

}  // namespace

int CompareRecords(const ZooRecord& a, const ZooRecord& b, int column, const QCollator& collator) {
  switch (column) {
    case kNumberColumn:
      return Compare(a.Number, b.Number);
    case kSpeciesColumn:
      return collator.compare(platform::FromCp1251(a.Species), platform::FromCp1251(b.Species));
    case kNicknameColumn:
      return collator.compare(platform::FromCp1251(a.Nickname), platform::FromCp1251(b.Nickname));
    case kAgeColumn:
      return Compare(a.Age, b.Age);
    case kWeightColumn:
      return CompareWeights(a.Weight, b.Weight);
    default:
      return 0;
  }
}

std::vector<int> SortedOrder(const ZooTable& table, const ListOrder& order,
                             const QCollator& collator) {
  // A Count outside 0..MaxRecords is clamped: -1 yields no rows.
  std::vector<int> rows(static_cast<std::size_t>(std::clamp(table.Count, 0, MaxRecords)));
  std::iota(rows.begin(), rows.end(), 0);
  if (order.column < 0 || order.column >= kListColumnCount) return rows;
  const bool ascending = order.direction == Qt::AscendingOrder;
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    const int comparison = CompareRecords(table.Slots[a], table.Slots[b], order.column, collator);
    // Descending flips the test instead of reversing the result, so ties stay put: weights 5, 3, 5
    // give indexes 1, 0, 2 ascending and 0, 2, 1 descending.
    return ascending ? comparison < 0 : comparison > 0;
  });
  return rows;
}

QStringList RecordTexts(const ZooRecord& record, char decimal_separator) {
  // The texts must stay in column order, since heads and cells are matched by position alone.
  return {QString::fromStdString(IntToText(record.Number)), platform::FromCp1251(record.Species),
          platform::FromCp1251(record.Nickname), QString::fromStdString(IntToText(record.Age)),
          QString::fromStdString(WeightToText(record.Weight, decimal_separator))};
}

ListContents MakeListContents(const ZooTable& table, const std::vector<int>& order,
                              const QStringList& heads, char decimal_separator) {
  ListContents contents{heads, {}};
  contents.rows.reserve(order.size());
  // Indexes are not checked here; they must be valid for this same table.
  for (const int index : order) {
    contents.rows.push_back(RecordTexts(table.Slots[index], decimal_separator));
  }
  return contents;
}
