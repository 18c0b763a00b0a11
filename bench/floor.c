/* The floor: a GTK 3 window holding one WebKitGTK view and nothing else, the least this
 * engine costs. The benchmark sets the hardware-acceleration policy from the command line
 * so the policies can be compared on the same window.
 *
 * usage: floor URL [default|on-demand|always|never] [WIDTH HEIGHT]
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* policy_nick(WebKitHardwareAccelerationPolicy policy) {
  GEnumClass* klass = g_type_class_ref(WEBKIT_TYPE_HARDWARE_ACCELERATION_POLICY);
  const GEnumValue* value = g_enum_get_value(klass, (gint)policy);
  const char* nick = value ? value->value_nick : "unknown";
  g_type_class_unref(klass);
  return nick;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    fprintf(stderr, "usage: %s URL [default|on-demand|always|never] [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const char* url = argv[1];
  const char* policy = argc > 2 ? argv[2] : "default";
  const int width = argc > 4 ? atoi(argv[3]) : 1040;
  const int height = argc > 4 ? atoi(argv[4]) : 514;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  const WebKitHardwareAccelerationPolicy before =
      webkit_settings_get_hardware_acceleration_policy(settings);
  if (strcmp(policy, "on-demand") == 0) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
  } else if (strcmp(policy, "always") == 0) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else if (strcmp(policy, "never") == 0) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else if (strcmp(policy, "default") != 0) {
    fprintf(stderr, "floor: unknown policy %s\n", policy);
    return 2;
  }
  /* Read back: WebKit may ignore a value it does not support. */
  printf("floor: policy asked=%s before=%s after=%s\n", policy, policy_nick(before),
         policy_nick(webkit_settings_get_hardware_acceleration_policy(settings)));
  fflush(stdout);

  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
