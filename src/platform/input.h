// Keystrokes, key state and the foreground window: what the capture and the hideout action need of the
// desktop. Keys are named by their virtual-key numbers (the numbering the records use on every desktop);
// windows by their native id (an X11 window id; 0 is no window).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::platform {

class Window;

using NativeWindow = unsigned long;

namespace vk {
inline constexpr uint16_t kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kLeftControl = 0xA2, kRightControl = 0xA3,
                          kC = 0x43, kD = 0x44, kE = 0x45, kV = 0x56;
}  // namespace vk

// One keyboard input record: a press or a release of a virtual key, with its scan code (0 when the
// record carries only the virtual key).
struct KeyRecord {
  uint16_t vk = 0;
  uint16_t scan = 0;
  bool up = false;
  bool operator==(const KeyRecord&) const = default;
};

class Input {
 public:
  virtual ~Input() = default;

  // Sends one batch of records, in order, as one unit of input.
  virtual void send(std::span<const KeyRecord> records) = 0;
  // Whether the key is down at this moment.
  virtual bool key_held(uint16_t vk) = 0;
  // The key's scan code on this keyboard (0 when it has none).
  virtual uint16_t scan_code(uint16_t vk) = 0;

  // The window that has the keyboard focus (the active top-level window), or 0.
  virtual NativeWindow foreground_window() = 0;
  // The window's title as its raw bytes (meant as UTF-8; they may be ill-formed), or std::nullopt when
  // it has none.
  virtual std::optional<std::string> window_title(NativeWindow w) = 0;
  // Whether the window is iconified (minimised).
  virtual bool is_iconic(NativeWindow w) = 0;
  // Whether the window is in the fullscreen state.
  virtual bool is_fullscreen(NativeWindow w) = 0;
  // Makes the window the active one (focus and front).
  virtual void set_foreground(NativeWindow w) = 0;
  // Raises the window above the others; `keep_above` says whether it stays above afterwards.
  virtual void raise(NativeWindow w, bool keep_above) = 0;
  // Tells the window manager that `w` belongs to `owner` (0: to no window), so that it is stacked above
  // it in whatever layer `owner` is (a fullscreen window's is above every other window's).
  virtual void set_transient_for(NativeWindow w, NativeWindow owner) = 0;
  // Forgets the window `w` is transient for once the window manager no longer manages that window (its
  // id may come back for a new window).
  virtual void drop_gone_owner(NativeWindow w) = 0;
  // Whether the window manager stacks `top` above `below` now (false without a window manager).
  virtual bool stacked_above(NativeWindow top, NativeWindow below) = 0;

  // Shows a shell window without activating it (main thread work is posted and waited for).
  virtual void show_no_activate(Window& w) = 0;
};

// The desktop's input layer (created on first use), or the one installed for a test.
Input& input();
// Replaces the input layer (tests); nullptr restores the desktop's.
void set_input_for_testing(Input* replacement);

}  // namespace tarvik::platform
