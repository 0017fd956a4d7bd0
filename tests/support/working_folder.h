// A fresh temporary folder made the current one: where the program reads
// and writes dannie.txt, so that a test neither meets a file another test
// left nor leaves one behind in the folder the tests run from.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class WorkingFolder {
 public:
  WorkingFolder() : previous_(QDir::currentPath()) {
    if (!folder_.isValid()) qFatal("no temporary folder: %s", qPrintable(folder_.errorString()));
    if (!QDir::setCurrent(folder_.path())) qFatal("cannot enter %s", qPrintable(folder_.path()));
  }
  // The folder it was made from is the current one again before the
  // temporary one goes (Windows removes no folder that is current).
  ~WorkingFolder() { QDir::setCurrent(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  QString Path() const { return folder_.path(); }
  QString FilePath(const QString& name) const { return folder_.filePath(name); }

  // Puts `bytes` into the file `name` of the folder, over what is there.
  void Put(const QString& name, const QByteArray& bytes) const {
    QFile file(FilePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
      qFatal("cannot write %s", qPrintable(file.fileName()));
  }

 private:
  QString previous_;
  QTemporaryDir folder_;
};
