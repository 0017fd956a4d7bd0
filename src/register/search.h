// What the search window lists: which records match a column and a value, and
// how each one reads as a line. No widget is needed for either.
#pragma once

#include <string>

#include "register/zoo_table.h"

// Whether `record` matches `value` in `column` (a RecordColumn, in the
// order of the search window's chooser); `number` is the value read as
// a number. Number, age and weight match on exact equality with `number`
// only, so a NaN on either side matches nothing. Species and nickname match
// when they contain `value` byte for byte, case and all; an empty value is in
// every text. Any other column (-1 when nothing is picked) matches nothing.
bool RecordMatches(const ZooRecord& record, int column, const char* value, double number);

// The record's result line: number, species, nickname, age and the weight
// with its fraction dropped, each two neighbours separated by two spaces.
std::string ResultLine(const ZooRecord& record);
