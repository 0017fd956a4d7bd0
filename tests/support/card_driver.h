// The card window driven in a window test as a keeper drives it: started
// and made active, keys pressed where the keyboard focus is, menu items
// triggered, controls read by their names, and the next question answered
// from inside its own event loop. One driver for every window test, so that
// a key reaches the same widget whichever test presses it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <functional>
#include <memory>

#include "answer_message_box.h"
#include "main/main.h"
#include "unexpected_dialogs.h"

// The control `name` of the card window (or of a window it owns); ends the
// test run when there is none, naming it.
template <typename T>
T* Control(const char* name) {
  T* control = Form1->findChild<T*>(QString::fromLatin1(name));
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}
inline QLineEdit* Box(const char* name) {
  return Control<QLineEdit>(name);
}
inline QAction* Item(const char* name) {
  return Control<QAction>(name);
}

// Chooses the menu item `name`, as a click on it does.
inline void Trigger(const char* name) {
  Item(name)->trigger();
}

// A key as a keeper presses it: to whatever has the keyboard focus.
inline void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Without a window manager nothing becomes active again when a dialog
  // closes; do what one would and give the card window back its focus.
  if (QApplication::activeWindow() == nullptr && Form1 != nullptr) {
    Form1->activateWindow();
    if (!QTest::qWaitForWindowActive(Form1)) qWarning("the card window cannot be activated");
  }
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) target = QApplication::activeWindow();
  if (target == nullptr) target = Form1;
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Presses each of the keys named in `keys`, in turn: "F3 F6 Ctrl+Z".
inline void Keys(const QString& keys) {
  for (const QString& name : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QKeyCombination key = QKeySequence(name)[0];
    Press(key.key(), key.keyboardModifiers());
  }
}

// The card window of one test, and the questions it answers.
class CardDriver {
 public:
  // Shows a new card window as Form1 and waits until it is the active
  // window; false when it never becomes active. Answers armed by an earlier
  // test are forgotten.
  bool Start() {
    Stop();
    answer_context_ = std::make_unique<QObject>();
    unexpected_dialogs_.Reset();
    questions_.clear();
    icons_.clear();
    card_ = std::make_unique<TForm1>();
    Form1 = card_.get();
    Form1->show();
    Form1->activateWindow();
    return QTest::qWaitForWindowActive(Form1);
  }

  // Closes the card window; answers armed and not used die with it.
  void Stop() {
    answer_context_.reset();
    Form1 = nullptr;
    card_.reset();
  }

  // Answers the next message box: clicks the button whose text is `answer`
  // ("OK", "Восстановить"), presses Esc when `answer` is empty and Enter
  // when it is "<Enter>". Notes its text and icon, and runs `while_open` on
  // it first. Arm it before the command that asks.
  void Answer(const QString& answer, std::function<void(QMessageBox*)> while_open = {}) {
    unexpected_dialogs_.Expect();
    AnswerMessageBox(answer_context_.get(), answer, [this, while_open](QMessageBox* box) {
      unexpected_dialogs_.Answered();
      questions_ << box->text();
      icons_ << box->icon();
      if (while_open) while_open(box);
    });
  }

  // The texts and icons of the message boxes answered since Start.
  QStringList& Questions() { return questions_; }
  QList<QMessageBox::Icon>& Icons() { return icons_; }

  // Lives as long as the answers armed in this test: a timer of a test's own
  // (a file dialog's answer) is given this as its context.
  QObject* AnswerContext() const { return answer_context_.get(); }

  // Any message box that no Answer armed fails the test at once.
  UnexpectedDialogs& Unexpected() { return unexpected_dialogs_; }

 private:
  std::unique_ptr<TForm1> card_;
  std::unique_ptr<QObject> answer_context_;
  UnexpectedDialogs unexpected_dialogs_;
  QStringList questions_;
  QList<QMessageBox::Icon> icons_;
};
