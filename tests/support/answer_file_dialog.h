// Answers a file dialog (Qt's own, as the tests' offscreen platform shows
// it) from inside its event loop, as a user who types a file's name would.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

// Once the next file dialog is open: notes the file it proposed in
// `proposed` (unless null), chooses `path` and accepts. Nothing happens once
// `context` is destroyed.
inline void AnswerFileDialog(QObject* context, const QString& path, QString* proposed = nullptr,
                             int tries = 1000) {
  QTimer::singleShot(10, context, [context, path, proposed, tries] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (tries > 0) AnswerFileDialog(context, path, proposed, tries - 1);
      return;
    }
    if (proposed != nullptr) *proposed = dialog->selectedFiles().value(0);
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
}
