// Registers for the list's tests, written as readable tables, and a
// register read back as lines that compare every field to the last bit.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "register/zoo_table.h"
#include "text/cp1251.h"

struct Animal {
  int number;
  const char* species;  // UTF-8
  const char* nickname;
  int age;
  double weight;
};

// The texts as the register keeps them, byte for byte, control characters
// included.
inline ZooTable MakeTable(const std::vector<Animal>& animals) {
  ZooTable table;
  for (const Animal& animal : animals) {
    ZooRecord& slot = table.Slots[table.Count++];
    slot.Number = animal.number;
    CopyField(slot.Species, text::Utf8ToCp1251(animal.species).bytes.c_str());
    CopyField(slot.Nickname, text::Utf8ToCp1251(animal.nickname).bytes.c_str());
    slot.Age = animal.age;
    slot.Weight = animal.weight;
  }
  return table;
}

// Texts a spreadsheet file must quote or guard: separators of both
// settings, quotes, spaces at the ends, the signs a spreadsheet would run,
// apostrophes of the keeper's own, empty texts.
inline const std::vector<Animal> kHardTextAnimals = {
    {1, "Кошка", "Сима", 5, 4.2},        {2, "Кот; рыжий, большой", "Мурзик \"Второй\"", 3, 1234.5},
    {3, "  Удав  ", " Каа", 12, 190},    {4, "=HYPERLINK(\"http://x\";\"y\")", "=1+2", 0, 0.35},
    {5, "+7 (999)", "-минус", -4, -0.5}, {6, "@SUM(A1:A2)", "'=уже с апострофом", 7, 1e-5},
    {7, "'просто апостроф", "", 8, 0},   {8, "", "\"", 2147483647, 1.5},
};

// The list's heads, as the card names its fields.
inline const QStringList kHeads = {"Порядковый №", "Вид животного", "Кличка", "Возраст", "Вес, кг"};

inline QString RecordLine(const ZooRecord& record) {
  return QStringLiteral("%1|%2|%3|%4|%5")
      .arg(record.Number)
      .arg(QString::fromStdString(text::Cp1251ToUtf8(record.Species)),
           QString::fromStdString(text::Cp1251ToUtf8(record.Nickname)))
      .arg(record.Age)
      .arg(record.Weight, 0, 'g', 17);
}

inline QStringList RecordLines(const ZooRecord* records, int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << RecordLine(records[i]);
  return lines;
}

inline QStringList RecordLines(const ZooTable& table) {
  return RecordLines(table.Slots, table.Count);
}
