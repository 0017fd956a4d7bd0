// The program's style draws its windows exactly as the style it stands in
// for, though it comes by the group box frame and the menu bar's overflow
// icon another way.
#include "platform/program_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// A window with what the card window is made of: a menu bar, and group
// boxes with a title (the card), without one, and with a check box.
std::unique_ptr<QMainWindow> CardLikeWindow() {
  auto window = std::make_unique<QMainWindow>();
  QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Файл"));
  menu->addAction(QStringLiteral("Считать данные из файла"));
  window->menuBar()->addMenu(QStringLiteral("Работа с записями"));
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  auto* card = new QGroupBox(QStringLiteral("Карточка книги"));
  QFont bold = card->font();
  bold.setBold(true);
  card->setFont(bold);
  auto* fields = new QVBoxLayout(card);
  fields->addWidget(new QLabel(QStringLiteral("Вид животного")));
  fields->addWidget(new QLineEdit(QStringLiteral("Кошка")));
  layout->addWidget(card);
  auto* untitled = new QGroupBox;
  (new QVBoxLayout(untitled))->addWidget(new QPushButton(QStringLiteral("|<")));
  layout->addWidget(untitled);
  auto* checkable = new QGroupBox(QStringLiteral("Поиск"));
  checkable->setCheckable(true);
  (new QVBoxLayout(checkable))->addWidget(new QLineEdit);
  layout->addWidget(checkable);
  window->setCentralWidget(central);
  window->resize(389, 334);
  return window;
}

// What a window looks like with `style` as the application's style.
QImage Drawn(QStyle* style) {
  QApplication::setStyle(style);
  const std::unique_ptr<QMainWindow> window = CardLikeWindow();
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was not shown");
  return window->grab().toImage();
}

QImage IconImage(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size), 1.0).toImage();
}

}  // namespace

class ProgramStyleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The style Qt itself would take here, which the program's stands in for.
    base_name_ = platform::ProgramStyle().baseStyle()->name();
  }

  void drawsTheWindowsAsTheStyleItStandsIn() {
    if (base_name_.compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
      QSKIP("only the Fusion style's group box frame is drawn another way");
    const QImage expected = Drawn(QStyleFactory::create(base_name_));
    const QImage drawn = Drawn(new platform::ProgramStyle);
    QCOMPARE(drawn.size(), expected.size());
    QVERIFY(drawn == expected);
  }

  // The overflow button's icon, made only when asked for, is the one the
  // style gives, both ways round.
  void givesTheOverflowIconsOfTheStyle() {
    const std::unique_ptr<QStyle> base(QStyleFactory::create(base_name_));
    const platform::ProgramStyle program;
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
      for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QStyleOption option;
        option.direction = direction;
        const QIcon expected = base->standardIcon(which, &option);
        const QIcon icon = program.standardIcon(which, &option);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        for (const int size : {8, 16, 32})
          QVERIFY(IconImage(icon, size) == IconImage(expected, size));
      }
    }
  }

 private:
  QString base_name_;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ProgramStyleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "program_style_test.moc"
