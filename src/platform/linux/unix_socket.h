// A Unix-domain stream socket served on the default GLib main context.
#pragma once
#include <gio/gio.h>

#include <string>

#include "common/result.h"

namespace tarvik::platform::linux_impl {

using IncomingHandler = gboolean (*)(GSocketService*, GSocketConnection*, GObject*, gpointer);

// Replaces whatever is at `path`, listens there with mode 0600 and calls `on_incoming` on the main thread
// for every connection. The caller owns the returned service.
Result<GSocketService*> listen_unix_socket(const std::string& path, IncomingHandler on_incoming, gpointer data);

}  // namespace tarvik::platform::linux_impl
