#include "platform/activation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "platform/platform.h"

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
      CentreOnScreen(window);
      window->removeEventFilter(this);
      deleteLater();
    }
    return false;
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
