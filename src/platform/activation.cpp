#include "platform/activation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace platform {

namespace {

bool IsOrdinaryWindow(const QWindow* window) {
  return window->type() == Qt::Window;
}

// Moves a window to the centre of its screen once, on its first Show event,
// then leaves it alone.
class FirstShowCentrer : public QObject {
 public:
  explicit FirstShowCentrer(QWidget* window) : QObject(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* window = static_cast<QWidget*>(watched);
      Centre(window);
      window->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  static void Centre(QWidget* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // Before the first showing the frame is not known yet: centre the frame
    // that is known (the client area, when the window manager adds one later).
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
};

}  // namespace

ActivationWatcher::ActivationWatcher(QWidget* window, std::function<void()> activated)
    : QObject(window), window_(window), activated_(std::move(activated)) {
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
          &ActivationWatcher::FocusWindowChanged);
}

void ActivationWatcher::FocusWindowChanged(QWindow* focus) {
  // nullptr: the focus has left the program; the last window stays remembered.
  if (focus == nullptr || !IsOrdinaryWindow(focus)) return;
  const bool entered = focus == window_->windowHandle();
  const bool from_other = last_ordinary_ != nullptr && last_ordinary_ != focus;
  last_ordinary_ = focus;
  if (entered && from_other) activated_();
}

void CentreWhenFirstShown(QWidget* window) {
  window->installEventFilter(new FirstShowCentrer(window));
}

}  // namespace platform
