// Reports, from inside Wine, where the browser view lies in Form1's client area, which the
// X server cannot show: Wine draws child windows into their parent's X window.
//   window_probe.exe TITLE
// prints "client W H" and "view X Y W H" (client coordinates) for the first child window.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe TITLE\n");
    return 2;
  }
  const std::string title = argv[1];
  const std::wstring wide_title(title.begin(), title.end());
  const HWND form = FindWindowW(L"QuorvelForm1", wide_title.c_str());
  if (!form) {
    std::fprintf(stderr, "no window titled %s\n", argv[1]);
    return 1;
  }
  RECT client{};
  GetClientRect(form, &client);
  std::printf("client %ld %ld\n", client.right, client.bottom);
  const HWND view = GetWindow(form, GW_CHILD);
  if (!view) {
    std::printf("no view\n");
    return 0;
  }
  RECT rect{};
  GetWindowRect(view, &rect);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
  std::printf("view %ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
              rect.bottom - rect.top);
  return 0;
}
