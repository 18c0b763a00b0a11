/* Reports every top-level window the moment it is mapped: one line per map with the
 * CLOCK_MONOTONIC time in seconds, the client's _NET_WM_PID (0 if none) and the client's
 * window id. Under a window manager the root sees the frame's map, so the client is looked
 * up among the frame's descendants. An event listener times the map without polling. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0; /* windows vanish between the event and our queries */
}

static long window_pid(Display* display, Window window, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = NULL;
  long pid = 0;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != NULL) {
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = (long)*(unsigned long*)data;
  }
  if (data != NULL) XFree(data);
  return pid;
}

static Window find_client(Display* display, Window window, Atom pid_atom, long* pid, int depth) {
  *pid = window_pid(display, window, pid_atom);
  if (*pid > 0) return window;
  if (depth == 0) return 0;
  Window root = 0, parent = 0, *children = NULL;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      found = find_client(display, children[i], pid_atom, pid, depth - 1);
    }
    if (children != NULL) XFree(children);
  }
  return found;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "mapwatch: cannot open display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || event.xmap.override_redirect) continue;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long pid = 0;
    const Window client = find_client(display, event.xmap.window, pid_atom, &pid, 3);
    printf("%ld.%09ld %ld 0x%lx\n", (long)now.tv_sec, now.tv_nsec, pid,
           client != 0 ? client : event.xmap.window);
    fflush(stdout);
  }
}
