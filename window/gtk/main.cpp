// The Linux program: builds Form1 from its design, runs Load before the first show, and turns
// GTK's events into the handlers' calls.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <vector>

#include "app_icon.h"
#include "browser_view.h"
#include "form1.h"
#include "form_window.h"
#include "menu_bar.h"
#include "program.h"
#include "screen.h"
#include "settings_store.h"

namespace quorvel::gtk {
namespace {

class SiteWindow {
 public:
  explicit SiteWindow(const char* argv0)
      : program_(argv0),
        menu_bar_([this](design::Command command) { form_.Click(command); }),
        window_(screen_.TwipsPerPixel()),
        browser_(window_.ClientArea(), screen_.TwipsPerPixel()),
        form_(window_, screen_, program_, browser_, store_, QUORVEL_PRODUCT_PAGE) {
    window_.SetMenuBar(menu_bar_.Widget());
    SetApplicationIcon(window_.Window());
    g_signal_connect(window_.Window(), "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_.ClientArea(), "size-allocate", G_CALLBACK(OnClientAllocate), this);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      signal_sources_.push_back(g_unix_signal_add(signal, OnSignal, this));
    }
  }

  ~SiteWindow() {
    // Nothing may reach the form while the members go.
    g_signal_handlers_disconnect_by_data(window_.Window(), this);
    g_signal_handlers_disconnect_by_data(window_.ClientArea(), this);
    if (resize_source_ != 0) g_source_remove(resize_source_);
    for (const guint source : signal_sources_) g_source_remove(source);
  }
  SiteWindow(const SiteWindow&) = delete;
  SiteWindow& operator=(const SiteWindow&) = delete;

  void Run() {
    form_.Load();
    window_.Show();
    gtk_main();
  }

 private:
  // Only QueryUnload answers a close request.
  void RequestClose(UnloadMode mode) {
    if (closing_) return;
    int cancel = 0;
    form_.QueryUnload(cancel, mode);
    if (cancel != 0) return;
    closing_ = true;
    gtk_main_quit();
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<SiteWindow*>(self)->RequestClose(UnloadMode::kFormControlMenu);
    return TRUE;  // the window goes when the program ends
  }

  static gboolean OnSignal(gpointer self) {
    static_cast<SiteWindow*>(self)->RequestClose(UnloadMode::kAppWindows);
    return G_SOURCE_CONTINUE;
  }

  static void OnClientAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<SiteWindow*>(data);
    if (self->allocated_ && allocation->width == self->client_width_ &&
        allocation->height == self->client_height_) {
      return;
    }
    self->allocated_ = true;
    self->client_width_ = allocation->width;
    self->client_height_ = allocation->height;
    // Sizes requested during GTK's allocation pass are dropped; raise Resize right after it.
    if (self->resize_source_ == 0) self->resize_source_ = g_idle_add(OnResizeIdle, self);
  }

  static gboolean OnResizeIdle(gpointer data) {
    auto* self = static_cast<SiteWindow*>(data);
    self->resize_source_ = 0;
    self->form_.Resize();
    return G_SOURCE_REMOVE;
  }

  // Members go in reverse order: the window before the menu bar whose handlers its items call.
  GtkScreen screen_;
  ArgvProgram program_;
  KeyFileStore store_;
  MenuBar menu_bar_;
  GtkFormWindow window_;
  GtkBrowserView browser_;
  Form1 form_;
  bool closing_ = false;
  bool allocated_ = false;
  int client_width_ = 0;
  int client_height_ = 0;
  guint resize_source_ = 0;
  std::vector<guint> signal_sources_;
};

}  // namespace
}  // namespace quorvel::gtk

int main(int argc, char** argv) {
  // The program reads no arguments besides its own name, so GTK gets none either.
  g_set_prgname("quorvel");
  g_set_application_name("Quorvel");
  gtk_init(nullptr, nullptr);
  quorvel::gtk::SiteWindow site(argc > 0 ? argv[0] : nullptr);
  site.Run();
  return 0;
}
