// How the program ends when the system asks it to, on Windows. Windows asks
// a program with windows through window messages, not signals: closing the
// card window (also "End task" and taskkill without /F) is its close event,
// and the end of the session reaches Qt's session manager, which ends the
// event loop. Both end the program as the exit command does, so nothing is
// left to set up here.
#include "platform/platform.h"

namespace platform {

void Application::QuitOnTerminationSignals() {}

}  // namespace platform
