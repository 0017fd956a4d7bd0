#include <windows.h>

#include "platform/platform.h"

namespace platform {

QString ListSeparator() {
  // LOCALE_SLIST holds at most four characters and the terminator.
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, separator, 8) <= 0) return {};
  return QString::fromWCharArray(separator);
}

}  // namespace platform
