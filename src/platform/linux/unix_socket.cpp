#include "platform/linux/unix_socket.h"

#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik::platform::linux_impl {

Result<GSocketService*> listen_unix_socket(const std::string& path, IncomingHandler on_incoming, gpointer data) {
  unlink(path.c_str());
  g_autoptr(GSocketService) service = g_socket_service_new();
  g_autoptr(GSocketAddress) addr = g_unix_socket_address_new(path.c_str());
  g_autoptr(GError) err = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), addr, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT,
                                     nullptr, nullptr, &err))
    return make_error("cannot listen on " + path + ": " + (err ? err->message : "unknown error"));
  chmod(path.c_str(), 0600);
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), data);
  g_socket_service_start(service);
  return static_cast<GSocketService*>(g_steal_pointer(&service));
}

}  // namespace tarvik::platform::linux_impl
