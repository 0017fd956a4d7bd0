// Starts a program and reports how long it took until its first top-level
// window was mapped on the X display, and its resident memory shortly after.
//
//   map_timer SETTLE_MS PROGRAM [ARG...]
//
// Prints one line: "map_ms=<ms> rss_kb=<kB>". Exit status 1 when the program
// ended or no window came within 30 seconds.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

bool WaitForMap(Display* display, std::chrono::steady_clock::time_point deadline) {
  const int fd = ConnectionNumber(display);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) return true;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval timeout{0, 20000};
    select(fd + 1, &fds, nullptr, nullptr, &timeout);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: map_timer SETTLE_MS PROGRAM [ARG...]\n");
    return 2;
  }
  const int settle_ms = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "map_timer: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  const bool mapped = WaitForMap(display, start + std::chrono::seconds(30));
  const auto map_time = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  const long rss = ResidentKilobytes(pid);

  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(display);
  if (!mapped) {
    std::fprintf(stderr, "map_timer: no window appeared\n");
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(map_time - start).count();
  std::printf("map_ms=%.1f rss_kb=%ld\n", ms, rss);
  return 0;
}
