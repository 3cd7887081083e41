// Prints what a program's window shows, from outside it as a screen reader
// would read it: the top-level window titled TITLE, then every window in
// it, one line each, "depth class text", in UTF-8. The end-to-end test of
// the station window reads its tiles and counters this way.
//
//   window_texts TITLE
// Exit status 1 when no window has that title.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// WM_GETTEXT is carried across processes; GetWindowText is not, for controls.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
    return L"<no answer>";
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(copied);
  // One line per window: line ends inside a text are shown, not obeyed.
  std::wstring shown;
  for (const wchar_t c : text) shown += c == L'\n' ? L"\\n" : c == L'\r' ? L"" : std::wstring(1, c);
  return shown;
}

int DepthOf(HWND window, HWND top) {
  int depth = 0;
  for (HWND parent = GetParent(window); parent != nullptr && parent != top;
       parent = GetParent(parent)) {
    ++depth;
  }
  return depth + 1;
}

void Print(HWND window, int depth) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  std::printf("%d %s %s\n", depth, Utf8(name).c_str(), Utf8(TextOf(window)).c_str());
}

struct Walk {
  HWND top;
};

BOOL CALLBACK PrintChild(HWND window, LPARAM walk) {
  const HWND top = reinterpret_cast<Walk*>(walk)->top;
  Print(window, DepthOf(window, top));
  return TRUE;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 2) {
    std::fprintf(stderr, "usage: window_texts TITLE\n");
    return 2;
  }
  const HWND top = FindWindowW(nullptr, argv[1]);
  if (top == nullptr) return 1;
  Print(top, 0);
  Walk walk{top};
  EnumChildWindows(top, PrintChild, reinterpret_cast<LPARAM>(&walk));
  std::fflush(stdout);
  return 0;
}
