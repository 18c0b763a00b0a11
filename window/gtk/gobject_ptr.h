// Owning pointers for GLib and GTK objects.
#pragma once

#include <glib-object.h>

#include <memory>

namespace quorvel::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Holds one reference; take floating references with g_object_ref_sink first.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GListFree {
  void operator()(GList* list) const { g_list_free(list); }
};
// Frees the list only, not what its elements point to.
using GListPtr = std::unique_ptr<GList, GListFree>;

}  // namespace quorvel::gtk
