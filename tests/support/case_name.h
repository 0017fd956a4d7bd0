// Names the case of a loop over cases in which a check failed, as
// GoogleTest's SCOPED_TRACE does: Qt Test ends a test function at its first
// failed check and shows only the values compared, not which pass of the
// loop it was.
#pragma once

#include <QString>
#include <QtTest>
#include <utility>

class CaseName {
 public:
  explicit CaseName(QString name)
      : name_(std::move(name)), failed_before_(QTest::currentTestFailed()) {}
  // Leaving the case's scope with the test newly failed means the failure
  // was in this case.
  ~CaseName() {
    if (!failed_before_ && QTest::currentTestFailed())
      qWarning("the failed check was in the case: %s", qPrintable(name_));
  }
  CaseName(const CaseName&) = delete;
  CaseName& operator=(const CaseName&) = delete;

 private:
  QString name_;
  bool failed_before_;
};
