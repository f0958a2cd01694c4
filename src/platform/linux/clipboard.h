// Clipboard text on the CLIPBOARD selection through GTK. Every call is made on the main thread; the
// callbacks run there too.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"

namespace tarvik::platform::linux_impl {

class ClipboardService {
 public:
  static std::unique_ptr<ClipboardService> create();
  virtual ~ClipboardService() = default;

  // Asynchronous read (never a nested main loop): std::nullopt when the clipboard holds no text
  // (empty, a picture, the owner did not answer).
  virtual void read_text(std::function<void(std::optional<std::string>)> done) = 0;
  // Takes ownership of the clipboard with `text`, which stays available after the program's window
  // is hidden.
  virtual Result<void> write_text(const std::string& text) = 0;
};

}  // namespace tarvik::platform::linux_impl
