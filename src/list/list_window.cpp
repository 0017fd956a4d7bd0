#include "list/list_window.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "list/list_commands.h"
#include "platform/platform.h"
#include "ui_list_window.h"

// The rows the window shows: the texts of the register's records in the
// window's order, taken afresh at every refresh.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(QObject* parent) : QAbstractTableModel(parent) {}

  void Show(ListContents contents, std::vector<int> order) {
    beginResetModel();
    contents_ = std::move(contents);
    order_ = std::move(order);
    endResetModel();
  }

  // The register index of a row.
  int RecordAt(int row) const { return order_.at(static_cast<std::size_t>(row)); }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(contents_.rows.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : kColumnCount;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const QStringList& row = contents_.rows.at(static_cast<std::size_t>(index.row()));
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
        return row.value(index.column());
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(IsNumberColumn(index.column())
                                       ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
      return contents_.heads.value(section);
    return {};
  }

 private:
  ListContents contents_;
  std::vector<int> order_;
};

ListWindow::ListWindow(const ZooTable& table, QStringList heads, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::ListWindow>()),
      table_(table),
      heads_(std::move(heads)) {
  ui->setupUi(this);
  setWindowIcon(platform::ProgramIcon());
  // Closing only hides it, and it keeps no program alive once the card
  // window is closed.
  setAttribute(Qt::WA_QuitOnClose, false);

  model_ = new ListModel(this);
  ui->ListTable->setModel(model_);
  QHeaderView* header = ui->ListTable->horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  connect(header, &QHeaderView::sectionClicked, this, &ListWindow::SortBy);
  // Enter and a double-click both activate a row.
  connect(ui->ListTable, &QAbstractItemView::activated, this, &ListWindow::Choose);

  // The same sorting from the keyboard: one item a column.
  for (int column = 0; column < kColumnCount; ++column) {
    QAction* item = ui->ListOrderMenu->addAction(heads_.value(column));
    item->setObjectName(QStringLiteral("OrderItem%1").arg(column));
    connect(item, &QAction::triggered, this, [this, column] { SortBy(column); });
  }

  connect(ui->PrintItem, &QAction::triggered, this, [this] { PrintList(this, Contents()); });
  connect(ui->PdfItem, &QAction::triggered, this, [this] { SaveListPdf(this, Contents()); });
  connect(ui->CsvItem, &QAction::triggered, this, [this] { ExportListCsv(this, Contents()); });
  connect(ui->ImportItem, &QAction::triggered, this, &ListWindow::ImportAsked);
  connect(ui->CloseItem, &QAction::triggered, this, &QWidget::close);

  ui->ListTable->setFocus(Qt::OtherFocusReason);
  Refresh();
  platform::CentreOnScreen(this);
}

// Here, where Ui::ListWindow is a complete type.
ListWindow::~ListWindow() = default;

ListContents ListWindow::Contents() const {
  return MakeListContents(table_, SortedOrder(table_, order_, RussianCollator()), heads_,
                          platform::DecimalSeparator());
}

void ListWindow::Refresh() {
  // The row the user stands on stays the row the user stands on, as far as
  // the register still has it.
  const int current_row = ui->ListTable->currentIndex().row();
  const int current_column = std::max(ui->ListTable->currentIndex().column(), 0);
  std::vector<int> order = SortedOrder(table_, order_, RussianCollator());
  ListContents contents = MakeListContents(table_, order, heads_, platform::DecimalSeparator());
  model_->Show(std::move(contents), std::move(order));
  const int rows = model_->rowCount({});
  if (rows > 0) {
    ui->ListTable->setCurrentIndex(
        model_->index(std::clamp(current_row, 0, rows - 1), current_column));
  }
  ui->CountLabel->setText(QStringLiteral("Всего записей: %1").arg(rows));
  ui->ListTable->resizeColumnsToContents();
  // Sizing the columns to their contents takes the last one out of its
  // stretch while the window is shown; it gets it back, so that the table
  // still fills the window after a change.
  QHeaderView* header = ui->ListTable->horizontalHeader();
  header->setStretchLastSection(false);
  header->setStretchLastSection(true);
}

void ListWindow::SortBy(int column) {
  if (column < 0 || column >= kColumnCount) return;
  if (order_.column == column) {
    order_.direction =
        order_.direction == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  } else {
    order_ = {column, Qt::AscendingOrder};
  }
  QHeaderView* header = ui->ListTable->horizontalHeader();
  header->setSortIndicatorShown(true);
  header->setSortIndicator(column, order_.direction);
  Refresh();
}

void ListWindow::Choose(const QModelIndex& index) {
  if (index.isValid()) emit RecordChosen(model_->RecordAt(index.row()));
}
