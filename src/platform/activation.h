// Window activation in the form the windows need it: which of the program's
// own windows the keyboard focus came from, and placement on first showing.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

namespace platform {

// Calls `activated` each time the keyboard focus enters `window` from another
// of the program's ordinary top-level windows. Dialogs, menus and lists that
// pop up are not counted as windows the focus comes from, and coming back to
// `window` from another program (or from nothing) does not count either: the
// focus then comes from `window` itself, the last ordinary window it left.
class ActivationWatcher : public QObject {
 public:
  ActivationWatcher(QWidget* window, std::function<void()> activated);

 private:
  void FocusWindowChanged(QWindow* focus);

  QWidget* window_;
  std::function<void()> activated_;
  QPointer<QWindow> last_ordinary_;
};

// Centres `window` on its screen the first time it is shown; afterwards the
// window keeps the place where it last stood.
void CentreWhenFirstShown(QWidget* window);

}  // namespace platform
