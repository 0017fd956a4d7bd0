// Prints what a shell link (a .lnk file) holds, as Windows itself reads it,
// one field a line, in UTF-8:
//
//   shortcut_info.exe FILE.lnk
//
//   target: C:\Program Files\zoo-register\zoo.exe
//   arguments:
//   working-dir: %USERPROFILE%\Documents
//   icon: C:\Program Files\zoo-register\zoo.exe,0
//
// The working folder and the icon are printed as stored, before Windows
// expands the variables in them. Exits with 1 and a message on standard
// error when the file cannot be read as a shell link.
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string ToUtf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(size - 1));
  return utf8;
}

void PrintField(const char* name, const wchar_t* value) {
  std::printf("%s: %s\n", name, ToUtf8(value).c_str());
}

// Releases a COM interface when it goes out of scope.
template <typename Interface>
struct Released {
  Interface* pointer = nullptr;
  ~Released() {
    if (pointer != nullptr) pointer->Release();
  }
};

int Fail(const char* what, HRESULT result) {
  std::fprintf(stderr, "shortcut_info: %s (HRESULT 0x%08lx)\n", what,
               static_cast<unsigned long>(result));
  return 1;
}

int PrintShortcut(const wchar_t* file) {
  Released<IShellLinkW> link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link.pointer));
  if (FAILED(result)) return Fail("no shell link object", result);
  Released<IPersistFile> persist;
  result =
      link.pointer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist.pointer));
  if (FAILED(result)) return Fail("the shell link cannot be loaded from a file", result);
  result = persist.pointer->Load(file, STGM_READ);
  if (FAILED(result)) return Fail("cannot read the file as a shell link", result);

  wchar_t text[INFOTIPSIZE] = {};
  result = link.pointer->GetPath(text, INFOTIPSIZE, nullptr, SLGP_RAWPATH);
  if (FAILED(result)) return Fail("the shell link has no target", result);
  PrintField("target", text);
  text[0] = L'\0';
  result = link.pointer->GetArguments(text, INFOTIPSIZE);
  if (FAILED(result)) return Fail("cannot read the arguments", result);
  PrintField("arguments", text);
  text[0] = L'\0';
  result = link.pointer->GetWorkingDirectory(text, INFOTIPSIZE);
  if (FAILED(result)) return Fail("cannot read the working folder", result);
  PrintField("working-dir", text);
  text[0] = L'\0';
  int icon_index = 0;
  result = link.pointer->GetIconLocation(text, INFOTIPSIZE, &icon_index);
  if (FAILED(result)) return Fail("cannot read the icon", result);
  std::printf("icon: %s,%d\n", ToUtf8(text).c_str(), icon_index);
  return 0;
}

}  // namespace

int main() {
  // The fields are UTF-8 bytes with "\n" line ends, not text for the
  // console's code page.
  _setmode(_fileno(stdout), _O_BINARY);
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 2) {
    std::fprintf(stderr, "usage: shortcut_info FILE.lnk\n");
    return 2;
  }
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) return Fail("COM does not start", result);
  const int status = PrintShortcut(arguments[1]);
  CoUninitialize();
  LocalFree(arguments);
  return status;
}
