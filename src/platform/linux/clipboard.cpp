// Clipboard text through GTK's CLIPBOARD selection. Reads are asynchronous requests answered from the
// main loop; an owner that does not answer within a second counts as no text, so a capture never waits
// on a stuck program.
#include "platform/linux/clipboard.h"

#include <gtk/gtk.h>

#include "platform/linux/main_thread.h"

namespace tarvik::platform::linux_impl {
namespace {

constexpr guint kReadTimeoutMs = 1000;

struct PendingRead {
  std::function<void(std::optional<std::string>)> done;
  guint timeout = 0;
  int refs = 2;  // the GTK request and the time-out

  void finish(std::optional<std::string> text) {
    if (!done) return;
    auto cb = std::move(done);
    done = nullptr;
    cb(std::move(text));
  }
  void unref() {
    if (--refs == 0) delete this;
  }
};

class GtkClipboardService final : public ClipboardService {
 public:
  void read_text(std::function<void(std::optional<std::string>)> done) override {
    expect_main_thread("Clipboard::read_text");
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!cb) return done(std::nullopt);
    auto* p = new PendingRead{std::move(done)};
    p->timeout = g_timeout_add(
        kReadTimeoutMs,
        [](gpointer d) -> gboolean {
          auto* p = static_cast<PendingRead*>(d);
          p->timeout = 0;
          p->finish(std::nullopt);
          p->unref();
          return G_SOURCE_REMOVE;
        },
        p);
    gtk_clipboard_request_text(
        cb,
        [](GtkClipboard*, const gchar* text, gpointer d) {
          auto* p = static_cast<PendingRead*>(d);
          if (p->timeout) {
            g_source_remove(p->timeout);
            p->timeout = 0;
            p->unref();
          }
          p->finish(text ? std::optional<std::string>(text) : std::nullopt);
          p->unref();
        },
        p);
  }

  Result<void> write_text(const std::string& text) override {
    expect_main_thread("Clipboard::write_text");
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!cb) return make_error("The clipboard is not available.");
    gtk_clipboard_set_text(cb, text.data(), static_cast<gint>(text.size()));
    return {};
  }
};

}  // namespace

std::unique_ptr<ClipboardService> ClipboardService::create() { return std::make_unique<GtkClipboardService>(); }

}  // namespace tarvik::platform::linux_impl
