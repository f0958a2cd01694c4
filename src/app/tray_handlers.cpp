/*
 * Maps tray input to window and page actions: menu ids that open something raise the window before
 * emitting their event, while `refresh` emits without raising it. An unknown id does nothing.
 */
#include "app/capture.h"
#include "app/handlers.h"

namespace tarvik::app {

void on_tray_menu_event(platform::App& app, const std::string& item_id) {
  // The ids must match those in tray_menu_items, since they are compared as plain text.
  if (item_id == "refresh") {
    (void)app.emit("refresh-feeds", nullptr);
  } else if (item_id == "open") {
    show_and_focus_main(app);
    (void)app.emit("open-appraiser", nullptr);
  } else if (item_id == "dump") {
    show_and_focus_main(app);
    (void)app.emit("open-dump-bar", nullptr);
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

void on_tray_icon_event(platform::App& app, const platform::TrayIconEvent& event) {
  // The release of a left click.
  if (event.kind == platform::TrayIconEventKind::click && event.button == platform::MouseButton::left &&
      event.button_up)
    show_and_focus_main(app);
}

void on_tray_menu_event_shim(platform::App& app, const std::string& item_id) { on_tray_menu_event(app, item_id); }

void on_tray_icon_event_shim(platform::App& app, const platform::TrayIconEvent& event) {
  on_tray_icon_event(app, event);
}

}  // namespace tarvik::app
