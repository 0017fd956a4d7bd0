// Answers a modal message box from inside its own event loop, as a user
// would: the test arms the answer, then runs the command that opens the box.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

// Once the next message box is open: runs `while_open` on it, then clicks
// the button whose text is `answer` ("OK", "Cancel"), or presses Esc when
// `answer` is empty and Enter (the default button) when it is "<Enter>".
// Nothing happens once `context` is destroyed, so an answer left unused by
// one test never reaches the dialogs of the next.
inline void AnswerMessageBox(QObject* context, const QString& answer,
                             std::function<void(QMessageBox*)> while_open = {}, int tries = 1000) {
  QTimer::singleShot(0, context, [context, answer, while_open, tries] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      if (tries > 0) AnswerMessageBox(context, answer, while_open, tries - 1);
      return;
    }
    if (while_open) while_open(box);
    if (answer.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    if (answer == QLatin1String("<Enter>")) {
      QTest::keyClick(box, Qt::Key_Return);
      return;
    }
    for (QAbstractButton* button : box->buttons()) {
      if (button->text().remove(QLatin1Char('&')) == answer) {
        button->click();
        return;
      }
    }
    qWarning("the message box has no button %s", qPrintable(answer));
    box->reject();
  });
}
