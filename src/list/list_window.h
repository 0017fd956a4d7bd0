// The list window: every animal of the register in one table, sorted by any
// column, kept current as the register changes. What the keeper is promised
// of it is the README's "The list of every animal, on paper and in a
// spreadsheet".
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

#include "list/list_rows.h"
#include "register/zoo_table.h"

class QModelIndex;
class ListModel;

// The generated form stays out of this header.
namespace Ui {
class ListWindow;
}  // namespace Ui

class ListWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Reads `table`, never changes it; the table must outlive the window.
  // `heads` are the five column heads, the card's field names.
  ListWindow(const ZooTable& table, QStringList heads, QWidget* parent = nullptr);
  ~ListWindow() override;

  // Reads the register again, keeping the order chosen.
  void Refresh();

  // Sorts by `column` as a click on its head does: ascending, or the other
  // way when it is the column sorted by already.
  void SortBy(int column);

  const ListOrder& Order() const { return order_; }

  // What the window shows, in its order: what is printed and exported.
  ListContents Contents() const;

 signals:
  // The user chose the record at this register index (Enter, double-click).
  void RecordChosen(int index);
  // The user asked to import a CSV file: the register's owner does it.
  void ImportAsked();

 private:
  void Choose(const QModelIndex& index);

  std::unique_ptr<Ui::ListWindow> ui;
  const ZooTable& table_;
  QStringList heads_;
  ListOrder order_;
  ListModel* model_ = nullptr;
};
