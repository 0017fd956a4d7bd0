// Makes a message box that a test did not expect fail that test at once,
// naming the box's text, instead of leaving it open until the test's time
// runs out.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class UnexpectedDialogs : public QObject {
 public:
  UnexpectedDialogs() { qApp->installEventFilter(this); }
  ~UnexpectedDialogs() override { qApp->removeEventFilter(this); }
  UnexpectedDialogs(const UnexpectedDialogs&) = delete;
  UnexpectedDialogs& operator=(const UnexpectedDialogs&) = delete;

  // The test is about to open a box it will answer.
  void Expect() { ++expected_; }
  // An expected box has been answered.
  void Answered() { --expected_; }
  // Answers armed but never used die with the test that armed them.
  void Reset() { expected_ = 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || expected_ > 0) return false;
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box == nullptr) return false;
    const QByteArray message = "an unexpected message box: " + box->text().toUtf8();
    QTimer::singleShot(0, box, [box] { box->reject(); });
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    return false;
  }

 private:
  int expected_ = 0;
};
