#include "platform/platform.h"

namespace platform {

// Linux locales name no list separator; spreadsheets there pick it from the
// decimal sign, as the caller does.
QString ListSeparator() {
  return {};
}

}  // namespace platform
