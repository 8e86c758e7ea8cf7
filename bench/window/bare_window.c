/* The anchor of the window's start-up benchmark: the least a WebKitGTK program does to show a
 * page. A window of the main window's size with a web view showing a static page; the page
 * posts its wall clock (ms since 1970) two animation frames after it is in the document, as
 * Orlesk's page does for its first view, and the program prints how long after its process
 * started that was (the creation time from /proc/self/stat against the boot-time clock), then
 * ends. Built by ./run with `cc bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1)`. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static const char *const kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
    "<body style=\"font-family: sans-serif; text-align: center\">"
    "<h1>Welcome</h1><p>A static page with a few lines of text.</p>"
    "<script>requestAnimationFrame(() => requestAnimationFrame(() =>"
    " webkit.messageHandlers.painted.postMessage(performance.timeOrigin + performance.now())));</script>"
    "</body></html>";

/* Milliseconds since this process was created, or a negative number where that cannot be read. */
static double process_age_ms(void) {
  FILE *stat = fopen("/proc/self/stat", "r");
  if (stat == NULL) return -1;
  char text[4096];
  size_t n = fread(text, 1, sizeof text - 1, stat);
  fclose(stat);
  text[n] = '\0';
  char *field = strrchr(text, ')');
  if (field == NULL) return -1;
  unsigned long long ticks = 0;
  /* starttime is the 20th field after the name. */
  if (sscanf(field + 2, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu", &ticks) != 1)
    return -1;
  struct timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6 - ticks * 1e3 / (double)sysconf(_SC_CLK_TCK);
}

static void painted(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer window) {
  (void)manager;
  struct timeval now;
  gettimeofday(&now, NULL);
  double page = jsc_value_to_double(webkit_javascript_result_get_js_value(result));
  double wall = now.tv_sec * 1e3 + now.tv_usec / 1e3;
  printf("first paint %.1f ms after the process started\n", process_age_ms() - (wall - page));
  fflush(stdout);
  gtk_widget_destroy(GTK_WIDGET(window));
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1366, 768);
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::painted", G_CALLBACK(painted), window);
  webkit_user_content_manager_register_script_message_handler(content, "painted");
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
