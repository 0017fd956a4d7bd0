// The card window is shown, every control drawn, without loading what only
// later commands need: no image format plugin (the window shows two PNG
// images and no other) and no converter module (the built-in animals need
// none). Each would cost every start time and memory.
#include <QByteArray>
#include <QFile>
#include <QtTest>

#include "main/main.h"
#include "platform/platform.h"

class StartTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheCardWithoutLoadingWhatCommandsNeed() {
    TForm1 card;
    Form1 = &card;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QVERIFY(!card.grab().isNull());
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray loaded = maps.readAll();
    Form1 = nullptr;
    QVERIFY2(!loaded.contains("/imageformats/"), "an image format plugin was loaded");
    QVERIFY2(!loaded.contains("CP1251"), "the Windows-1251 converter module was loaded");
  }
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  StartTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "start_test.moc"
