// Test builds only: a Unix socket on which each line is a script expression (it may give a promise). It
// is evaluated in the page of window `main` and the JSON of its value, or {"error": "..."}, is written
// back as one line, in order.
#include "platform/linux/linux_app.h"

#ifdef TARVIK_TEST_HOOKS
#include <deque>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/unix_socket.h"
#endif

namespace tarvik::platform::linux_impl {

#ifdef TARVIK_TEST_HOOKS
namespace {

// One connection and its queue of expressions. `refs` counts the read loop, which starts with one,
// plus a running evaluation, so whichever ends last frees the client.
struct EvalClient {
  LinuxApp* app;
  GPtr<GSocketConnection> conn;
  GPtr<GDataInputStream> in;
  std::deque<std::string> pending;
  bool busy = false;
  bool closed = false;
  int refs = 1;
};

void unref(EvalClient* c) {
  if (--c->refs > 0) return;
  g_io_stream_close(G_IO_STREAM(c->conn.get()), nullptr, nullptr);
  delete c;
}

void write_line(EvalClient* c, const std::string& line) {
  // After the peer is gone or a write has failed, results are dropped while evaluations still
  // finish normally.
  if (c->closed) return;
  const std::string out = line + "\n";
  GOutputStream* os = g_io_stream_get_output_stream(G_IO_STREAM(c->conn.get()));
  if (!g_output_stream_write_all(os, out.data(), out.size(), nullptr, nullptr, nullptr)) c->closed = true;
}

void next(EvalClient* c);

void on_evaluated(GObject* source, GAsyncResult* res, gpointer data) {
  auto* c = static_cast<EvalClient*>(data);
  g_autoptr(GError) err = nullptr;
  g_autoptr(JSCValue) v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &err);
  if (!v) {
    write_line(c, json{{"error", err ? err->message : "evaluation failed"}}.dump());
  } else {
    // undefined has no JSON form, so it is reported as null.
    g_autofree char* text = jsc_value_is_undefined(v) ? nullptr : jsc_value_to_json(v, 0);
    write_line(c, text ? text : "null");
  }
  // `busy` is cleared first or next would return at once. The evaluation's reference is released
  // last, since next still uses the client.
  c->busy = false;
  next(c);
  unref(c);
}

void next(EvalClient* c) {
  // One evaluation at a time is what keeps the answers in the order of the lines.
  if (c->busy || c->pending.empty()) return;
  const std::string expr = std::move(c->pending.front());
  c->pending.pop_front();
  LinuxWindow* w = c->app->window_by_label("main");
  if (!w || !w->webview()) {
    write_line(c, json{{"error", "window main is closed"}}.dump());
    // The failed expression has its answer, so the queue moves on and the rest are answered too.
    return next(c);
  }
  c->busy = true;
  // Held for on_evaluated, which may run after the read loop has let go.
  ++c->refs;
  // The newline before the bracket keeps a trailing // comment in the expression from swallowing
  // it: `1 + 1` becomes `return (1 + 1`, then `);` on its own line.
  const std::string body = "return (" + expr + "\n);";
  webkit_web_view_call_async_javascript_function(w->webview(), body.c_str(), static_cast<gssize>(body.size()), nullptr,
                                                 nullptr, nullptr, nullptr, on_evaluated, c);
}

void on_line(GObject* source, GAsyncResult* res, gpointer data) {
  auto* c = static_cast<EvalClient*>(data);
  gsize len = 0;
  g_autofree char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), res, &len, nullptr);
  // Null means end of input or a read error; either way no further read is started, and the loop's
  // reference is released.
  if (!line) {
    c->closed = true;
    unref(c);
    return;
  }
  c->pending.emplace_back(line, len);
  next(c);
  // The next read starts only here, so at most one is outstanding on the stream.
  g_data_input_stream_read_line_async(c->in.get(), G_PRIORITY_DEFAULT, nullptr, on_line, c);
}

gboolean on_incoming(GSocketService*, GSocketConnection* conn, GObject*, gpointer data) {
  // The service owns `conn` only for this call, so the client takes its own reference.
  auto* c = new EvalClient{static_cast<LinuxApp*>(data), adopt(G_SOCKET_CONNECTION(g_object_ref(conn))),
                           adopt(g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(conn))))};
  g_data_input_stream_read_line_async(c->in.get(), G_PRIORITY_DEFAULT, nullptr, on_line, c);
  return TRUE;
}

}  // namespace

Result<void> start_eval_socket(LinuxApp& app, const std::string& path) {
  // The service lives for the life of the process.
  auto service = listen_unix_socket(path, on_incoming, &app);
  if (!service) return make_error(service.error());
  return {};
}
#else
Result<void> start_eval_socket(LinuxApp&, const std::string&) { return make_error("this build has no test hooks"); }
#endif

}  // namespace tarvik::platform::linux_impl
