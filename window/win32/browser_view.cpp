/*
 * Hosts a WebBrowser control in a form's client area and passes navigation and sizing on to it.
 * Construction creates the control, gives it the site and activates it in place; the site answers
 * the control's questions about window and position. Navigation and sizing first go through one
 * accessor that throws when there is no control. Both sides share one rectangle: sizing updates it
 * and the site reports it.
 */
#include "browser_view.h"

#include <cmath>

#include "failure_rule.h"
#include "wide_text.h"

namespace quorvel::win32 {
namespace {

// The largest child window size that Win32 and the X server under Wine both take.
constexpr long kMaxPixels = 32767;

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value_); }
  VARIANT* Get() { return &value_; }

 private:
  VARIANT value_;
};

}  // namespace

// --- the site ---

STDMETHODIMP WebBrowserView::Site::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Each base has its own vtable, so the cast must match the interface asked for. IUnknown gets
  // the same pointer every time, because COM compares those to tell objects apart.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
    *object = static_cast<IOleInPlaceFrame*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP WebBrowserView::Site::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP WebBrowserView::Site::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP WebBrowserView::Site::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = view_.form_;
  return S_OK;
}

STDMETHODIMP WebBrowserView::Site::GetWindowContext(IOleInPlaceFrame** frame,
                                                    IOleInPlaceUIWindow** document, LPRECT position,
                                                    LPRECT clip, LPOLEINPLACEFRAMEINFO frame_info) {
  if (!frame || !document || !position || !clip || !frame_info) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The caller receives a reference of its own to the frame and releases it later. A null document
  // says that the frame is the document window too.
  AddRef();
  *document = nullptr;
  *position = view_.rect_;
  *clip = view_.rect_;
  frame_info->fMDIApp = FALSE;
  frame_info->hwndFrame = view_.form_;
  frame_info->haccel = nullptr;
  frame_info->cAccelEntries = 0;
  return S_OK;
}

// --- the view ---

WebBrowserView::WebBrowserView(HWND form, RECT design_rect) : form_(form), rect_(design_rect) {
  try {
    Create();
  } catch (const Failure&) {
    // The window works without the control; the view's operations fail from now on.
    Close();
  }
}

WebBrowserView::~WebBrowserView() { Close(); }

void WebBrowserView::Create() {
  Check(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                         object_.PutVoid()),
        "no WebBrowser control");
  // The site has to be set before activation, which relies on it for the window and its context.
  Check(object_->SetClientSite(static_cast<IOleClientSite*>(&site_)), "SetClientSite");
  Check(OleSetContainedObject(object_.Get(), TRUE), "OleSetContainedObject");
  RECT rect = rect_;
  Check(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(&site_), 0,
                        form_, &rect),
        "in-place activation");
  in_place_ = object_.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
  // Fetched last, so a set browser_ means that every step above worked and in_place_ is set as
  // well.
  browser_ = object_.As<IWebBrowser2>(IID_IWebBrowser2);
}

// Copes with a half-finished Create, since each pointer is tested or reset harmlessly, and a
// second call does nothing. Clearing the client site makes the control drop its reference to
// site_, which dies with the view.
void WebBrowserView::Close() {
  browser_.Reset();
  if (in_place_) {
    in_place_->InPlaceDeactivate();
    in_place_.Reset();
  }
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_.Reset();
  }
}

IWebBrowser2& WebBrowserView::Browser() const {
  if (!browser_) throw Failure("no browser control");
  return *browser_.Get();
}

void WebBrowserView::Navigate(const std::string& address) {
  IWebBrowser2& browser = Browser();
  const Bstr url(Wide(address));
  // Empty variants stand for optional arguments left out.
  Variant flags, target, post_data, headers;
  Check(browser.Navigate(url.Get(), flags.Get(), target.Get(), post_data.Get(), headers.Get()),
        "Navigate");
}

void WebBrowserView::GoBack() { Check(Browser().GoBack(), "GoBack"); }

void WebBrowserView::GoForward() { Check(Browser().GoForward(), "GoForward"); }

// The form's scale has fixed values over the client area, so a size in scale units is that
// fraction of the client area's current size.
long WebBrowserView::ClientPixels(float scale_units, float scale_extent, bool horizontal) const {
  // NaN has to stop here: it compares false with both limits below and would reach lround.
  if (!std::isfinite(scale_units)) throw Failure("not a size");
  RECT client{};
  if (!GetClientRect(form_, &client)) throw Failure("no client area");
  const long extent = horizontal ? client.right - client.left : client.bottom - client.top;
  // In a client area 800 pixels wide, half of scale_extent gives 400.
  const double pixels = static_cast<double>(scale_units) / scale_extent * extent;
  if (pixels < 0 || pixels > kMaxPixels) throw Failure("size out of range");
  return std::lround(pixels);
}

void WebBrowserView::SetWidth(float scale_units) {
  // Called for its throw alone: past it, in_place_ is set and ApplyRect can use it.
  Browser();
  RECT rect = rect_;
  rect.right = rect.left + ClientPixels(scale_units, design::kScaleWidth, true);
  ApplyRect(rect);
}

void WebBrowserView::SetHeight(float scale_units) {
  Browser();
  // Starts from the last accepted rectangle, so an earlier width stays. With top at 40 and 300
  // pixels, bottom becomes 340.
  RECT rect = rect_;
  rect.bottom = rect.top + ClientPixels(scale_units, design::kScaleHeight, false);
  ApplyRect(rect);
}

void WebBrowserView::ApplyRect(RECT rect) {
  Check(in_place_->SetObjectRects(&rect, &rect), "SetObjectRects");
  // Stored only once the control has taken it, so a refused size leaves the old rectangle in
  // force.
  rect_ = rect;
}

}  // namespace quorvel::win32
