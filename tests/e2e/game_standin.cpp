// A stand-in for the game under Xvfb: a window titled "Path of Exile 2" that records every key event it
// receives, answers Ctrl+C by owning the CLIPBOARD selection with an item text, and has a chat line
// (Enter opens it, Ctrl+V pastes the clipboard, Enter sends it). It also presses keys with XTest for
// the tests. Driven by lines on standard input; reports lines on standard output:
//
//   item <json string>   the text Ctrl+C copies ("" copies nothing)
//   own <json string>    own the clipboard with this text now (the player's clipboard)
//   get                  -> "clip <json string>" or "clip null": the clipboard's text
//   keys <combo> <ms>    XTest: press e.g. "ctrl+d", hold <ms>, release -> "sent <epoch ms>" after the press
//   focus                -> "focus 1" when this window has the input focus, else "focus 0"
//   activate             take the input focus (and ask the window manager for it)
//   quit
//
//   ready 0x<window id>  once the window is mapped and focused
//
// With --grab <combo> (e.g. "ctrl+d") it first takes that key combination on the root window, as another
// program holding the hotkey would. With --fullscreen 1 it covers the screen and asks for the fullscreen
// state, as Wine does for a borderless game window the size of the monitor.
//   key press <keysym> / key release <keysym>, copied <bytes>, chat <json string>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

Display* dpy;
Window win;
Atom CLIPBOARD, UTF8_STRING, TARGETS, TEXT, PASTE_PROP, NET_WM_NAME, NET_ACTIVE_WINDOW, NET_WM_STATE,
    NET_WM_STATE_FULLSCREEN;

std::string item_text;   // what Ctrl+C copies
std::string owned_text;  // what this window serves while it owns the clipboard
bool owns = false;
bool chat_open = false;
std::string chat;
bool paste_pending = false;
std::deque<std::string> after_paste;  // key actions waiting for a paste to land
enum class Want { none, get, paste };
std::deque<Want> conversions;

struct PendingRelease {
  std::vector<KeyCode> codes;  // released in reverse order
  std::chrono::steady_clock::time_point at;
};
std::vector<PendingRelease> releases;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

double epoch_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void own_clipboard(const std::string& text, Time t) {
  owned_text = text;
  XSetSelectionOwner(dpy, CLIPBOARD, win, t);
  owns = XGetSelectionOwner(dpy, CLIPBOARD) == win;
  XFlush(dpy);
}

void request_clipboard(Want why) {
  conversions.push_back(why);
  XConvertSelection(dpy, CLIPBOARD, UTF8_STRING, PASTE_PROP, win, CurrentTime);
  XFlush(dpy);
}

void enter() {
  if (!chat_open) {
    chat_open = true;
    chat.clear();
    return;
  }
  say("chat " + nlohmann::json(chat).dump());
  chat_open = false;
}

void on_key(XKeyEvent& e, bool pressed) {
  const KeySym sym = XLookupKeysym(&e, 0);
  const char* name = XKeysymToString(sym);
  say(std::string("key ") + (pressed ? "press " : "release ") + (name ? name : "?"));
  if (!pressed) return;
  const bool ctrl = e.state & ControlMask;
  if (ctrl && sym == XK_c) {
    if (!item_text.empty()) {
      own_clipboard(item_text, e.time);
      say("copied " + std::to_string(item_text.size()));
    }
  } else if (ctrl && sym == XK_v) {
    if (chat_open) {
      paste_pending = true;
      request_clipboard(Want::paste);
    }
  } else if (sym == XK_Return) {
    if (paste_pending) after_paste.push_back("enter");
    else enter();
  } else if (chat_open && !ctrl && name && std::strlen(name) == 1) {
    chat += name;
  }
}

void serve(XSelectionRequestEvent& r) {
  XSelectionEvent n{};
  n.type = SelectionNotify;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  n.property = None;
  const Atom prop = r.property == None ? r.target : r.property;
  if (owns && r.selection == CLIPBOARD) {
    if (r.target == TARGETS) {
      Atom targets[] = {TARGETS, UTF8_STRING, XA_STRING, TEXT};
      XChangeProperty(dpy, r.requestor, prop, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(targets),
                      4);
      n.property = prop;
    } else if (r.target == UTF8_STRING || r.target == XA_STRING || r.target == TEXT) {
      XChangeProperty(dpy, r.requestor, prop, r.target == TEXT ? UTF8_STRING : r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(owned_text.data()), static_cast<int>(owned_text.size()));
      n.property = prop;
    }
  }
  XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&n));
  XFlush(dpy);
}

void on_converted(XSelectionEvent& s) {
  std::optional<std::string> text;
  if (s.property != None) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, win, s.property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
      text.emplace(reinterpret_cast<char*>(data), n);
      XFree(data);
    }
  }
  const Want why = conversions.empty() ? Want::none : conversions.front();
  if (!conversions.empty()) conversions.pop_front();
  if (why == Want::get) {
    say("clip " + (text ? nlohmann::json(*text).dump() : std::string("null")));
  } else if (why == Want::paste) {
    if (text && chat_open) chat += *text;
    paste_pending = false;
    while (!after_paste.empty()) {
      after_paste.pop_front();
      enter();
    }
  }
}

KeyCode code_of(const std::string& name) {
  KeySym sym = NoSymbol;
  if (name == "ctrl") sym = XK_Control_L;
  else if (name == "shift") sym = XK_Shift_L;
  else if (name == "alt") sym = XK_Alt_L;
  else sym = XStringToKeysym(name.c_str());
  return sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
}

void press_combo(const std::string& combo, int hold_ms) {
  PendingRelease rel;
  size_t start = 0;
  while (start <= combo.size()) {
    size_t plus = combo.find('+', start);
    if (plus == std::string::npos) plus = combo.size();
    if (KeyCode c = code_of(combo.substr(start, plus - start))) {
      XTestFakeKeyEvent(dpy, c, True, CurrentTime);
      rel.codes.push_back(c);
    }
    start = plus + 1;
  }
  XSync(dpy, False);
  say("sent " + std::to_string(epoch_ms()));
  rel.at = std::chrono::steady_clock::now() + std::chrono::milliseconds(hold_ms);
  releases.push_back(rel);
}

void release_due() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = releases.begin(); it != releases.end();) {
    if (it->at > now) {
      ++it;
      continue;
    }
    for (auto c = it->codes.rbegin(); c != it->codes.rend(); ++c) XTestFakeKeyEvent(dpy, *c, False, CurrentTime);
    XSync(dpy, False);
    it = releases.erase(it);
  }
}

bool has_focus() {
  Window focus;
  int revert;
  XGetInputFocus(dpy, &focus, &revert);
  return focus == win;
}

void activate() {
  XRaiseWindow(dpy, win);
  XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = win;
  e.xclient.message_type = NET_ACTIVE_WINDOW;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(dpy, False);
}

bool command(const std::string& line) {
  const size_t sp = line.find(' ');
  const std::string cmd = line.substr(0, sp);
  const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
  if (cmd == "item") item_text = nlohmann::json::parse(rest).get<std::string>();
  else if (cmd == "own") own_clipboard(nlohmann::json::parse(rest).get<std::string>(), CurrentTime);
  else if (cmd == "get") request_clipboard(Want::get);
  else if (cmd == "keys") {
    const size_t sp2 = rest.find(' ');
    press_combo(rest.substr(0, sp2), sp2 == std::string::npos ? 50 : std::stoi(rest.substr(sp2 + 1)));
  } else if (cmd == "focus") say(std::string("focus ") + (has_focus() ? "1" : "0"));
  else if (cmd == "activate") activate();
  else if (cmd == "quit") return false;
  return true;
}

}  // namespace

// Takes `combo` on the root window with every lock-key variant, as a program holding a hotkey does.
void grab_combo(const std::string& combo) {
  unsigned mods = 0;
  KeyCode key = 0;
  size_t start = 0;
  while (start <= combo.size()) {
    size_t plus = combo.find('+', start);
    if (plus == std::string::npos) plus = combo.size();
    const std::string part = combo.substr(start, plus - start);
    if (part == "ctrl") mods |= ControlMask;
    else if (part == "shift") mods |= ShiftMask;
    else if (part == "alt") mods |= Mod1Mask;
    else key = code_of(part);
    start = plus + 1;
  }
  for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
    XGrabKey(dpy, key, mods | locks, DefaultRootWindow(dpy), True, GrabModeAsync, GrabModeAsync);
  XSync(dpy, False);
}

int main(int argc, char** argv) {
  std::string title = "Path of Exile 2", grab;
  bool fullscreen = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--title") title = argv[i + 1];
    else if (std::string(argv[i]) == "--grab") grab = argv[i + 1];
    else if (std::string(argv[i]) == "--fullscreen") fullscreen = std::string(argv[i + 1]) == "1";
  }
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  int opcode, event, error, major = 1, minor = 0;
  if (!XQueryExtension(dpy, "XTEST", &opcode, &event, &error) ||
      !XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "no XTEST extension\n");
    return 1;
  }
  // A window that goes away between a request and its answer is not the stand-in's failure.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XkbSetDetectableAutoRepeat(dpy, True, nullptr);
  CLIPBOARD = XInternAtom(dpy, "CLIPBOARD", False);
  UTF8_STRING = XInternAtom(dpy, "UTF8_STRING", False);
  TARGETS = XInternAtom(dpy, "TARGETS", False);
  TEXT = XInternAtom(dpy, "TEXT", False);
  PASTE_PROP = XInternAtom(dpy, "STANDIN_PASTE", False);
  NET_WM_NAME = XInternAtom(dpy, "_NET_WM_NAME", False);
  NET_ACTIVE_WINDOW = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  NET_WM_STATE = XInternAtom(dpy, "_NET_WM_STATE", False);
  NET_WM_STATE_FULLSCREEN = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);

  if (!grab.empty()) grab_combo(grab);
  const int screen = DefaultScreen(dpy);
  const unsigned width = fullscreen ? DisplayWidth(dpy, screen) : 800,
                 height = fullscreen ? DisplayHeight(dpy, screen) : 600;
  win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, 0, 0x202020);
  if (fullscreen) {
    // Asked for before the window is mapped (the state a window manager reads at map), and again after.
    XChangeProperty(dpy, win, NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&NET_WM_STATE_FULLSCREEN), 1);
  }
  XStoreName(dpy, win, title.c_str());
  XChangeProperty(dpy, win, NET_WM_NAME, UTF8_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(dpy, win, &hints);
  XSelectInput(dpy, win, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask);
  XMapRaised(dpy, win);
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == MapNotify) break;
  }
  if (fullscreen) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = NET_WM_STATE;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(NET_WM_STATE_FULLSCREEN);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  activate();
  for (int i = 0; i < 200 && !has_focus(); ++i) {
    usleep(10000);
    activate();
  }
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", win);
  say(std::string("ready ") + id);

  std::string input;
  for (;;) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      switch (e.type) {
        case KeyPress: on_key(e.xkey, true); break;
        case KeyRelease: on_key(e.xkey, false); break;
        case SelectionRequest: serve(e.xselectionrequest); break;
        case SelectionClear: owns = false; break;
        case SelectionNotify: on_converted(e.xselection); break;
        default: break;
      }
    }
    release_due();
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
    poll(fds, 2, releases.empty() ? 100 : 2);
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buf[4096];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) break;
      input.append(buf, static_cast<size_t>(n));
      size_t nl;
      bool go_on = true;
      while (go_on && (nl = input.find('\n')) != std::string::npos) {
        const std::string line = input.substr(0, nl);
        input.erase(0, nl + 1);
        if (!line.empty()) go_on = command(line);
      }
      if (!go_on) break;
    }
  }
  XCloseDisplay(dpy);
  return 0;
}
