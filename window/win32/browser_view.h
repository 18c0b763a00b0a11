// WebBrowser1: the platform's WebBrowser control, in place in the form's client area. This
// is the whole OLE container it needs: one site object that is the control's client site,
// in-place site and in-place frame.
#pragma once

#include <exdisp.h>
#include <ole2.h>
#include <windows.h>

#include <string>

#include "com_ptr.h"
#include "design.h"
#include "ports.h"

namespace quorvel::win32 {

class WebBrowserView : public BrowserView {
 public:
  // `form` is the window whose client area the view lives in, `design_rect` the view's design
  // place and size there in pixels. If the control cannot be created, the view stays empty
  // and every operation fails.
  WebBrowserView(HWND form, RECT design_rect);
  ~WebBrowserView() override;
  WebBrowserView(const WebBrowserView&) = delete;
  WebBrowserView& operator=(const WebBrowserView&) = delete;

  bool HasControl() const { return static_cast<bool>(browser_); }
  // Lets the control go while the form's window is still there.
  void Close();

  void Navigate(const std::string& address) override;
  void GoBack() override;
  void GoForward() override;
  // Sizes in the form's scale: the scale's fixed values span the current client area.
  void SetWidth(float scale_units) override;
  void SetHeight(float scale_units) override;

 private:
  class Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
   public:
    explicit Site(WebBrowserView& view) : view_(view) {}

    // IUnknown. The view owns the site and outlives every reference the control holds, since
    // it closes the control before it goes.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override { return --references_; }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for both the in-place site and the frame.
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                  LPRECT position, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO frame_info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow
    STDMETHODIMP GetBorder(LPRECT) override { return E_NOTIMPL; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

    // IOleInPlaceFrame: the control adds no menus or accelerators to the form.
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

   private:
    WebBrowserView& view_;
    ULONG references_ = 0;
  };

  void Create();
  void ApplyRect(RECT rect);
  IWebBrowser2& Browser() const;
  long ClientPixels(float scale_units, float scale_extent, bool horizontal) const;

  HWND form_;
  RECT rect_;  // pixels in the client area
  Site site_{*this};
  ComPtr<IOleObject> object_;
  ComPtr<IOleInPlaceObject> in_place_;
  ComPtr<IWebBrowser2> browser_;
};

}  // namespace quorvel::win32
