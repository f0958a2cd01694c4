// A StatusNotifierWatcher stand-in for the tray end-to-end test. It owns org.kde.StatusNotifierWatcher on
// the session bus, accepts every item and prints one line per event on standard output:
//   READY                             the name is owned
//   REGISTERED <sender> <service>     an item registered
// It ends on SIGTERM, or when the bus goes away.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// GDBus checks incoming calls against this description, so a method name or signature not listed
// here is refused before on_method runs. main registers interfaces[0], which is why the watcher
// interface has to stay the first one in the node.
constexpr const char* kXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// Service strings in order of arrival, with duplicates kept, held until the process ends. Both
// handlers run from the main loop that main starts, so no lock is needed.
std::vector<std::string> items;

// Serves both methods of the interface. RegisterStatusNotifierHost matches no branch and just gets
// the empty reply at the end.
void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    // "&s" borrows the string from params, so it must not be freed here and is valid only as long
    // as params; items keeps its own copy.
    g_variant_get(params, "(&s)", &service);
    items.emplace_back(service);
    std::printf("REGISTERED %s %s\n", sender, service);
    // Standard output is fully buffered when it is a pipe, so without the flush a waiting test
    // would not see the line in time.
    std::fflush(stdout);
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", service), nullptr);
  }
  // Each invocation must be answered exactly once, whatever the method, or the caller waits until
  // its timeout. A null value stands for an empty reply.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer) {
  if (g_strcmp0(name, "RegisteredStatusNotifierItems") == 0) {
    GVariantBuilder b;
    // Naming the type up front lets the builder end with no elements; an empty list still becomes
    // a valid "as".
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    for (const auto& s : items) g_variant_builder_add(&b, "s", s.c_str());
    return g_variant_builder_end(&b);
  }
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  // Of the three properties declared in kXml only ProtocolVersion is left at this point.
  return g_variant_new_int32(0);
}

}  // namespace

int main() {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    std::fprintf(stderr, "tray_watcher: %s\n", err->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
  if (!g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, nullptr, nullptr,
                                         &err)) {
    std::fprintf(stderr, "tray_watcher: %s\n", err->message);
    return 1;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The object is registered before the name is requested, so a client that reacts to READY
  // already finds it. The second callback runs when the name cannot be had or is lost, and it gets
  // the loop as user data to end it.
  g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer) {
        std::printf("READY\n");
        std::fflush(stdout);
      },
      +[](GDBusConnection*, const gchar*, gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); }, loop, nullptr);
  g_main_loop_run(loop);
  return 0;
}
