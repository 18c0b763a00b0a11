// The Windows program: Form1's window created from its design, the handlers behind it, and
// the message loop that raises their events.
#include <ole2.h>
#include <windows.h>

#include <memory>
#include <optional>

#include "browser_view.h"
#include "conversions.h"
#include "design.h"
#include "form1.h"
#include "form_window.h"
#include "program.h"
#include "settings_store.h"
#include "wide_text.h"

#ifndef QUORVEL_PRODUCT_PAGE
#error "QUORVEL_PRODUCT_PAGE must name the product page"
#endif

namespace quorvel::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"QuorvelForm1";
// The resources' group icon.
constexpr WORD kIconId = 1;
// Menu command ids: this base plus the command's place on the menu bar.
constexpr UINT kFirstCommandId = 100;

class OleSession {
 public:
  OleSession() : result_(OleInitialize(nullptr)) {}
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  ~OleSession() {
    if (SUCCEEDED(result_)) OleUninitialize();
  }

 private:
  HRESULT result_;
};

struct MenuDestroy {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroy>;

// The menu bar: top-level commands only, no pop-ups, no access keys.
UniqueMenu MenuBar() {
  UniqueMenu bar(CreateMenu());
  if (!bar) return bar;
  UINT id = kFirstCommandId;
  for (const design::MenuItem& item : design::kMenu) {
    AppendMenuW(bar.get(), MF_STRING, id++, Wide(item.caption).c_str());
  }
  return bar;
}

// Routes the window's messages to Form1's handlers. It owns nothing; the objects it points
// to live in RunForm, and RunForm clears the pointers before they go.
struct FormEvents {
  Form1* form = nullptr;
  WebBrowserView* browser = nullptr;
  bool loaded = false;
  // A session end raises QueryUnload once, whether it comes as a query or only as the end.
  bool session_asked = false;
  bool destroyed = false;

  std::optional<LRESULT> Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Gives true if the close may go ahead.
  bool QueryUnload(UnloadMode mode) {
    int cancel = 0;
    if (form) form->QueryUnload(cancel, mode);
    return cancel == 0;
  }
};

std::optional<LRESULT> FormEvents::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (form && loaded) form->Resize();
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wparam);
      if (HIWORD(wparam) != 0 || lparam != 0 || !form || id < kFirstCommandId ||
          id >= kFirstCommandId + design::kMenu.size()) {
        return std::nullopt;
      }
      form->Click(design::kMenu[id - kFirstCommandId].command);
      return 0;
    }
    case WM_CLOSE:
      if (QueryUnload(UnloadMode::kFormControlMenu)) DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      session_asked = true;
      return QueryUnload(UnloadMode::kAppWindows) ? TRUE : FALSE;
    case WM_ENDSESSION:
      if (wparam) {
        if (!session_asked) QueryUnload(UnloadMode::kAppWindows);
        DestroyWindow(window);
      }
      session_asked = false;
      return 0;
    case WM_DESTROY:
      if (browser) browser->Close();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      destroyed = true;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* events = reinterpret_cast<FormEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (events) {
    // No exception may cross back into the system's frames.
    try {
      if (const auto result = events->Handle(window, message, wparam, lparam)) return *result;
    } catch (...) {
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterFormClass(HINSTANCE instance) {
  WNDCLASSEXW form_class{};
  form_class.cbSize = sizeof form_class;
  form_class.lpfnWndProc = FormProc;
  form_class.hInstance = instance;
  form_class.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                   0, 0, LR_DEFAULTSIZE | LR_SHARED));
  form_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId),
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  form_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form_class.lpszClassName = kWindowClass;
  return RegisterClassExW(&form_class) != 0;
}

// Destroys the window if it is still there when RunForm leaves early.
class WindowHolder {
 public:
  WindowHolder(HWND window, const FormEvents& events) : window_(window), events_(events) {}
  WindowHolder(const WindowHolder&) = delete;
  WindowHolder& operator=(const WindowHolder&) = delete;
  ~WindowHolder() {
    if (window_ && !events_.destroyed) DestroyWindow(window_);
  }
  HWND Get() const { return window_; }

 private:
  HWND window_;
  const FormEvents& events_;
};

// Clears the event routing before the objects it points to go.
class Detach {
 public:
  explicit Detach(FormEvents& events) : events_(events) {}
  Detach(const Detach&) = delete;
  Detach& operator=(const Detach&) = delete;
  ~Detach() {
    events_.form = nullptr;
    events_.browser = nullptr;
  }

 private:
  FormEvents& events_;
};

RECT DesignPixels(const design::Rect& rect, TwipsPerPixel scale) {
  const long left = conversions::TwipsToPixels(rect.left, scale.x);
  const long top = conversions::TwipsToPixels(rect.top, scale.y);
  return {left, top, left + conversions::TwipsToPixels(rect.width, scale.x),
          top + conversions::TwipsToPixels(rect.height, scale.y)};
}

int RunForm(HINSTANCE instance) {
  const OleSession ole;
  if (!RegisterFormClass(instance)) return 1;

  const TwipsPerPixel scale = ScreenTwipsPerPixel();
  const RECT frame = DesignPixels(design::kForm, scale);
  FormEvents events;
  UniqueMenu menu = MenuBar();
  const HWND created = CreateWindowExW(0, kWindowClass, Wide(design::kCaption).c_str(),
                                       WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, frame.left, frame.top,
                                       frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                       menu.get(), instance, &events);
  if (!created) return 1;
  menu.release();  // the window destroys its menu
  const WindowHolder window(created, events);

  Win32FormWindow form_window(window.Get(), scale);
  const Win32Screen screen(scale);
  const ModuleProgram program;
  WebBrowserView browser(window.Get(), DesignPixels(design::kWebBrowser1, scale));
  RegistrySettingsStore store;
  Form1 form(form_window, screen, program, browser, store, QUORVEL_PRODUCT_PAGE);
  const Detach detach(events);
  events.browser = &browser;
  events.form = &form;

  form.Load();
  events.loaded = true;
  form_window.Show();
  form.Resize();

  MSG message{};
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return got == -1 ? 1 : static_cast<int>(message.wParam);
}

}  // namespace
}  // namespace quorvel::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  try {
    return quorvel::win32::RunForm(instance);
  } catch (...) {
    return 1;
  }
}
