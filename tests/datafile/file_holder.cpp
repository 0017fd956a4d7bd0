// Another program that holds a file for a while, as a spreadsheet, a virus
// scanner or a sync client does:
//
//   file_holder PATH exclusive|locked MILLISECONDS EVENT
//
// "exclusive" opens PATH sharing nothing with anyone; "locked" opens it
// shared for reading and writing and locks all of it. Once it holds the
// file it sets the named event EVENT, so that the test knows; after
// MILLISECONDS it lets go by ending. Exit status 0 when it held the file.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cwchar>
#include <string>

int main() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 5) return 2;
  const std::wstring how = arguments[2];
  const bool locked = how == L"locked";
  if (!locked && how != L"exclusive") return 2;
  const DWORD hold = static_cast<DWORD>(std::wcstoul(arguments[3], nullptr, 10));

  const HANDLE file = CreateFileW(arguments[1], GENERIC_READ | GENERIC_WRITE,
                                  locked ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  OVERLAPPED whole{};
  if (locked && LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                           MAXDWORD, &whole) == 0) {
    return 1;
  }
  const HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[4]);
  if (held == nullptr || SetEvent(held) == 0) return 1;
  Sleep(hold);
  return 0;
}
