// The baseline that tools/bench-shell measures the program against: one GTK window of 700 x 880 holding
// one web view with WebKit's default settings, showing a static page served from a custom scheme.
// Prints "TARVIK_READY" once the page has loaded (as the program's test build does), then
// "FIRST_PAINT <ms since the epoch>" once the page reports its first contentful paint.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Bare window</title>
<style>body{margin:0;padding:24px;font:15px sans-serif;background:#14110f;color:#e8dcc4}</style></head>
<body><h1>Bare window</h1><p>A static page in one web view, the baseline of the shell benchmark.</p></body></html>)";

constexpr char kFirstPaint[] =
    "(() => { const e = performance.getEntriesByType('paint').find(p => p.name === 'first-contentful-paint');"
    " return e ? performance.timeOrigin + e.startTime : 0; })()";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

void poll_first_paint(WebKitWebView* view);

void on_first_paint(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  const double at = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
  if (value) g_object_unref(value);
  if (at > 0) {
    std::printf("FIRST_PAINT %.3f\n", at);
    std::fflush(stdout);
    return;
  }
  g_timeout_add(
      20,
      [](gpointer v) -> gboolean {
        poll_first_paint(WEBKIT_WEB_VIEW(v));
        return G_SOURCE_REMOVE;
      },
      view);
}

void poll_first_paint(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(view, kFirstPaint, -1, nullptr, nullptr, nullptr, on_first_paint, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 700, 880);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::puts("TARVIK_READY");
                     std::fflush(stdout);
                     poll_first_paint(v);
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://page/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return EXIT_SUCCESS;
}
