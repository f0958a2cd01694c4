// The bridge: page calls arrive through the script message handler "tarvik" as {cmd, args}; the reply is
// the value's JSON text, or a rejection with the failure text. The shell core routes each message: shell
// operations the calling window's grant allows, and every other name to the program's command dispatcher.
#include <malloc.h>

#include <atomic>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/linux_app.h"
#include "platform/linux/main_thread.h"

namespace tarvik::platform::linux_impl {
namespace {

constexpr size_t kLargeReply = size_t{1} << 20;

// The reply channel and its script context, let go of on the main thread.
struct ReplyHandles {
  GPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
  GPtr<JSCContext> ctx;
};

class WebkitResponder final : public Responder {
 public:
  WebkitResponder(WebKitScriptMessageReply* reply, JSCContext* ctx)
      : handles_(std::make_unique<ReplyHandles>(
            ReplyHandles{adopt<webkit_script_message_reply_unref>(webkit_script_message_reply_ref(reply)),
                         adopt(JSC_CONTEXT(g_object_ref(ctx)))})) {}

  ~WebkitResponder() override {
    if (!answered_.exchange(true)) finish(false, "The command ended without an answer.");
    else release();
  }

  void resolve(const ordered_json& value) override {
    if (answered_.exchange(true)) return;
    finish(true, value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  }

  void resolve_json(std::string json_text) override {
    if (answered_.exchange(true)) return;
    finish(true, std::move(json_text));
  }

  void reject(std::string message) override {
    if (answered_.exchange(true)) return;
    finish(false, std::move(message));
  }

 private:
  // Answers on the main thread and drops the references there.
  void finish(bool ok, std::string text) {
    std::shared_ptr<ReplyHandles> h = std::move(handles_);
    auto work = [h, ok, text = std::move(text)]() mutable {
      if (ok) {
        // From a sized buffer: several times faster for a large text than from a C string.
        g_autoptr(GBytes) bytes = g_bytes_new_static(text.data(), text.size());
        g_autoptr(JSCValue) v = jsc_value_new_string_from_bytes(h->ctx.get(), bytes);
        webkit_script_message_reply_return_value(h->reply.get(), v);
      } else {
        webkit_script_message_reply_return_error_message(h->reply.get(), text.c_str());
      }
      h.reset();
      // A large reply (the feed documents) leaves its own and its producer's freed buffers in the heap:
      // hand them back to the system.
      const bool large = text.size() >= kLargeReply;
      std::string().swap(text);
      if (large) malloc_trim(0);
    };
    run_or_post(std::move(work));
  }

  void release() {
    if (!handles_) return;
    post_to_main([h = std::shared_ptr<ReplyHandles>(std::move(handles_))]() mutable { h.reset(); });
  }

  std::atomic<bool> answered_{false};
  std::unique_ptr<ReplyHandles> handles_;
};

}  // namespace

void LinuxApp::on_message(const std::string& webview_label, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto responder = std::make_shared<WebkitResponder>(reply, jsc_value_get_context(message));
  LinuxWindow* window = window_by_label(webview_label);
  const char* current = window && window->webview() ? webkit_web_view_get_uri(window->webview()) : nullptr;
  const bool from_page = current && is_page_uri(current);
  g_autofree char* text = from_page ? jsc_value_to_json(message, 0) : nullptr;
  BridgeCall call = route_bridge_message(text ? std::optional<std::string_view>(text) : std::nullopt, webview_label,
                                         from_page, ctx_.capabilities);
  switch (call.kind) {
    case BridgeCall::Kind::refused: return responder->reject(std::move(call.refusal));
    case BridgeCall::Kind::shell_operation:
      return handle_shell_operation(webview_label, call.operation, call.args, responder);
    case BridgeCall::Kind::command: break;
  }
  const bool handled = hooks_.invoke_handler &&
                       hooks_.invoke_handler(*this, Invoke{call.name, std::move(call.args), webview_label, responder});
  if (!handled) responder->reject("Command " + call.name + " not found.");
}

}  // namespace tarvik::platform::linux_impl
