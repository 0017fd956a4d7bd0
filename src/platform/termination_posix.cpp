// How the program ends when the system asks it to, on POSIX systems: SIGTERM
// (the session ending, `kill`) and SIGINT (Ctrl+C) reach the event loop as
// the exit command does.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "platform/platform.h"

namespace platform {

namespace {

// The signal handler's end of a socket pair; the event loop reads the other.
int signal_write_end = -1;

extern "C" void WakeEventLoop(int /*signal*/) {
  // Only async-signal-safe calls here: hand the signal over to the event
  // loop and leave errno as the interrupted code had it.
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signal_write_end, &byte, 1);
  errno = saved_errno;
}

}  // namespace

void Application::QuitOnTerminationSignals() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
  signal_write_end = ends[1];
  auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [read_end = ends[0]] {
    char byte = 0;
    while (::read(read_end, &byte, 1) > 0) {
    }
    // As the exit command does: the event loop ends, nothing is asked or saved.
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = WakeEventLoop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT}) {
    // A signal ignored by whoever started the program (nohup, a background
    // job of a shell) stays ignored.
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace platform
