// The list of every animal as the list window, the printed pages and the
// spreadsheet export show it: which rows, in which order, with which texts.
// No widget here, so that a plain table test reaches every rule.
#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>
#include <Qt>
#include <vector>

#include "register/search.h"
#include "register/zoo_table.h"

// The five columns are the card's fields in the order the search window
// offers them (kNumberColumn to kWeightColumn, register/search.h).
inline constexpr int kListColumnCount = kWeightColumn + 1;

// A column picked for sorting and its direction. No column: register order.
struct ListOrder {
  int column = -1;
  Qt::SortOrder direction = Qt::AscendingOrder;
};

// Russian alphabetical order whatever the process locale says: "ё" beside
// "е", a capital beside its small letter, "Ж" after "Ё".
QCollator RussianCollator();

// Compares two records by one column: numbers as numbers, texts by
// `collator`. Below zero when `a` comes first. A weight that is no number
// (NaN) sorts after every number, so that the comparison stays a proper
// order and sorting never goes astray on a register that holds one.
int CompareRecords(const ZooRecord& a, const ZooRecord& b, int column, const QCollator& collator);

// The indexes of the records in use (0 .. Count - 1) in the order asked for.
// Records that compare equal keep their register order in both directions,
// so that a second click reverses only what differs.
std::vector<int> SortedOrder(const ZooTable& table, const ListOrder& order,
                             const QCollator& collator);

// What a list shows: the column heads and, per row, the five texts.
struct ListContents {
  QStringList heads;
  std::vector<QStringList> rows;
};

// The texts of one record as the card shows them: the weight with the
// given decimal separator.
QStringList RecordTexts(const ZooRecord& record, char decimal_separator);

// The rows of `order`'s records, in that order, under `heads`.
ListContents MakeListContents(const ZooTable& table, const std::vector<int>& order,
                              const QStringList& heads, char decimal_separator);
