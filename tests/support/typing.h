// Typing into a control key by key, as a user does.
#pragma once

#include <QString>
#include <QWidget>
#include <QtTest>

// QTest::keyClick knows only the ASCII keys; other letters are sent as text
// with no key code, which is what a keyboard layout delivers.
inline void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}
