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
