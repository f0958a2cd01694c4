"""End-to-end harness: the real program under its own Xvfb (optionally a window manager and xcompmgr), or in a
headless weston session with Xwayland, on its own session bus, with private HOME and XDG folders, driven
through the test build's eval socket.

    from harness import Session
    with Session(exe, wm=True) as s:        # starts everything (openbox), waits for TARVIK_READY
    with Session(exe, wm="kwin") as s:      # any of WINDOW_MANAGERS
    with Session(exe, wayland="headless") as s:   # weston's Wayland session; the program sees both
                                                  # WAYLAND_DISPLAY and weston's Xwayland DISPLAY
    (wayland="nested" runs weston as a window on Xvfb instead: a session with a keyboard and pointer.)
        s.eval("document.title")              # -> value (JSON), raises EvalError on a script error
        s.invoke("set_always_on_top", {"pinned": True})   # -> {"ok": value} or {"err": text}
        s.wait_for(lambda: s.eval("1") == 1)  # polls until truthy, returns the value
        s.xprop("-root", "_NET_ACTIVE_WINDOW")
        s.run_second(["tarvik://x"], effect=lambda: ...)   # a second start in the same session, once the
                                              # running instance shows the hand-over's effect
        s.reload_page("localStorage.setItem('k', 'v')")   # returns once the new document is up
        s.wait_stored("k")                    # the key has reached the storage file on disk
        c.stays(lambda: s.eval("window.__n"), 1, "no second delivery")   # a negative check over QUIET seconds

Every process the harness starts is ended by its process id in stop() (also on exceptions).
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

DEFAULT_TIMEOUT = 60.0
TITLE = "Tarvik Companion \u2014 Path of Exile 2"

# Negative checks wait on purpose: this long the program is given to do what it must not (deliver twice,
# show a hidden window, send a search again) before the check looks.
QUIET = 1.5
# This long a window manager is given to restack or activate a window late, before the stacking is checked.
WM_SETTLE = 0.6

# The window managers a test can run under Xvfb: the command and what it needs in its own environment.
# Compositing stays off (there is no GPU); KWin and xfwm4 reach their settings over the session bus.
WINDOW_MANAGERS = {
    "openbox": (["openbox", "--sm-disable"], {}),
    "xfwm4": (["xfwm4", "--compositor=off"], {}),
    "kwin": (["kwin_x11", "--replace"], {"QT_QPA_PLATFORM": "xcb", "KWIN_COMPOSE": "N"}),
    "mutter": (["mutter", "--x11", "--replace", "--sm-disable"], {}),
}


class EvalError(Exception):
    pass


def _descendants(pid):
    """Process ids below `pid` (children first found through /proc)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append(c)
            todo.append(c)
    return out


def _end(pid, grace=3.0):
    """Ends one process by its id: SIGTERM, then SIGKILL after `grace` seconds."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.time() + grace
    while time.time() < deadline:
        try:
            done, _ = os.waitpid(pid, os.WNOHANG)
            if done:
                return
        except ChildProcessError:
            # Not our child: poll for its disappearance.
            if not os.path.exists(f"/proc/{pid}"):
                return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _end_tree(pid):
    """Ends a process and then the processes that were below it."""
    below = _descendants(pid)
    _end(pid)
    for p in below:
        _end(p, grace=1.0)


class Session:
    def __init__(self, exe, args=(), wm=False, compositor=False, hook=True, env=None, start=True,
                 ready_timeout=DEFAULT_TIMEOUT, keep_home=None, wayland=False):
        self.exe = os.path.abspath(exe)
        self.args = list(args)
        self.wm = "openbox" if wm is True else wm
        self.wayland = wayland
        self.compositor = compositor
        self.hook = hook
        self.extra_env = dict(env or {})
        self.ready_timeout = ready_timeout
        self.tmp = keep_home or tempfile.mkdtemp(prefix="tarvik-e2e-")
        self._own_tmp = keep_home is None
        self.procs = {}  # name -> Popen (helpers), the program under "program"
        self.stdout_lines = []
        self._ready = threading.Event()
        self._sock = None
        self._sock_file = None
        self.display = None
        self.env = None
        if start:
            try:
                self.start()
            except BaseException:
                self.stop()
                raise

    # ---- set-up ----

    def _folders(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND_"))}
        env.pop("DISPLAY", None)
        for name, sub in (("HOME", "home"), ("XDG_RUNTIME_DIR", "runtime"), ("XDG_DATA_HOME", "home/.local/share"),
                          ("XDG_CACHE_HOME", "home/.cache"), ("XDG_CONFIG_HOME", "home/.config")):
            path = os.path.join(self.tmp, sub)
            os.makedirs(path, exist_ok=True)
            env[name] = path
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        env["NO_AT_BRIDGE"] = "1"
        env.pop("GDK_BACKEND", None)  # the program chooses its backend itself, as on a player's desktop
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        env.update(self.extra_env)
        return env

    def _start_x(self, env):
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                 "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=env)
        os.close(w)
        self.procs["xvfb"] = xvfb
        number = b""
        deadline = time.time() + 30
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        env["DISPLAY"] = self.display

    def _start_bus(self, env):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.procs["dbus"] = bus
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_wm(self, env):
        cmd, own_env = WINDOW_MANAGERS[self.wm]
        self.wm_log = os.path.join(self.tmp, f"{self.wm}.log")
        with open(self.wm_log, "wb") as log:
            self.procs["wm"] = subprocess.Popen(cmd, stdout=log, stderr=log, env={**env, **own_env})
        self.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.xprop("-root", "_NET_SUPPORTING_WM_CHECK")
                      and "_NET_ACTIVE_WINDOW" in self.xprop("-root", "_NET_SUPPORTED"),
                      timeout=30, what=f"{self.wm} to manage the screen")

    def _start_weston(self, env):
        """weston with Xwayland: the Wayland display and weston's X display for the program."""
        socket_name = "tarvik-e2e-%d" % os.getpid()
        log = os.path.join(self.tmp, "weston.log")
        self.weston_log = log
        if self.wayland == "nested":
            # weston as a window on its own Xvfb: a session with a seat (keyboard and pointer).
            self._start_x(env)
            backend = ["--backend=x11-backend.so", "--use-pixman"]
        else:
            backend = ["--backend=headless-backend.so"]
        self.procs["weston"] = subprocess.Popen(
            ["weston", *backend, "--xwayland", f"--socket={socket_name}", "--idle-time=0", "--width=1920",
             "--height=1080", f"--log={log}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        env["WAYLAND_DISPLAY"] = socket_name
        env["XDG_SESSION_TYPE"] = "wayland"

        def x_display():
            try:
                with open(log) as f:
                    text = f.read()
            except OSError:
                return None
            import re
            m = re.search(r"xserver listening on display (:\d+)", text)
            return m.group(1) if m else None

        self.display = self.wait_for(x_display, timeout=30, what="weston's Xwayland display")
        env["DISPLAY"] = self.display

    def start(self):
        self.env = self._folders()
        if self.wayland:
            self._start_bus(self.env)
            self._start_weston(self.env)
            self.launch()
            return
        self._start_x(self.env)
        self._start_bus(self.env)
        if self.wm:
            self._start_wm(self.env)
        if self.compositor:
            self.procs["xcompmgr"] = subprocess.Popen(["xcompmgr"], stdout=subprocess.DEVNULL,
                                                      stderr=subprocess.DEVNULL, env=self.env)
        self.launch()

    def launch(self, args=None):
        """Starts the program (again, after it ended) and waits for TARVIK_READY when the hook is on."""
        self.sock_path = os.path.join(self.tmp, "eval.sock")
        cmd = [self.exe]
        if self.hook:
            cmd.append(f"--test-eval-socket={self.sock_path}")
        cmd += self.args if args is None else list(args)
        self._ready.clear()
        self.stdout_lines = []
        self.stderr_path = os.path.join(self.tmp, f"program-{time.time_ns()}.stderr")
        self._stderr = open(self.stderr_path, "wb")
        self.launched_at = time.time()
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self._stderr, env=self.env, cwd=self.tmp)
        self.procs["program"] = proc
        threading.Thread(target=self._read_stdout, args=(proc,), daemon=True).start()
        self._close_socket()
        if self.hook:
            if not self._ready.wait(self.ready_timeout):
                raise RuntimeError("the program did not print TARVIK_READY\n" + self.stderr_text())
        return proc

    def expect_restart(self):
        """Before the program re-executes itself: forget the old readiness and eval connection."""
        self._ready.clear()
        self._close_socket()

    def wait_ready(self, timeout=None):
        """Waits for TARVIK_READY; the next eval connects afresh (to the re-executed program)."""
        if not self._ready.wait(timeout or self.ready_timeout):
            raise RuntimeError("the program did not print TARVIK_READY\n" + self.stderr_text())
        self._close_socket()

    def _read_stdout(self, proc):
        for raw in proc.stdout:
            line = raw.decode(errors="replace").rstrip("\n")
            self.stdout_lines.append(line)
            if line == "TARVIK_READY":
                self.ready_at = time.time()
                self._ready.set()

    # ---- the program ----

    @property
    def program(self):
        return self.procs.get("program")

    def stderr_text(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def _connect(self):
        if self._sock is None:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(DEFAULT_TIMEOUT)
            s.connect(self.sock_path)
            self._sock = s
            self._sock_file = s.makefile("rb")
        return self._sock

    def _close_socket(self):
        if self._sock is not None:
            try:
                self._sock_file.close()
                self._sock.close()
            except OSError:
                pass
        self._sock = None
        self._sock_file = None

    def eval(self, js):
        """Evaluates a script expression (a promise is awaited) in the page of window main; returns its
        JSON value. Line breaks in `js` are turned into blanks: do not use // comments."""
        line = " ".join(js.splitlines()).strip()
        s = self._connect()
        s.sendall(line.encode() + b"\n")
        reply = self._sock_file.readline()
        if not reply:
            self._close_socket()
            raise EvalError("the program closed the eval socket\n" + self.stderr_text())
        value = json.loads(reply)
        if isinstance(value, dict) and set(value) == {"error"}:
            raise EvalError(value["error"])
        return value

    def invoke(self, cmd, args=None):
        """Calls a command through the page's message handler: {"ok": value} or {"err": text}."""
        msg = json.dumps({"cmd": cmd, "args": args if args is not None else {}})
        return self.eval(
            f"window.webkit.messageHandlers.tarvik.postMessage({msg}).then("
            "r => ({ok: typeof r === 'string' ? JSON.parse(r) : r}),"
            "e => ({err: String(e && e.message !== undefined ? e.message : e)}))")

    def wait_for(self, predicate, timeout=20.0, interval=0.1, what="the condition"):
        deadline = time.time() + timeout
        last_error = None
        while time.time() < deadline:
            try:
                value = predicate()
                if value:
                    return value
            except (EvalError, OSError, subprocess.SubprocessError) as e:
                last_error = e
            time.sleep(interval)
        raise TimeoutError(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))

    def wait_exit(self, timeout=20.0):
        """Waits for the program to end; returns its exit code."""
        return self.program.wait(timeout)

    def run_second(self, args=(), timeout=30.0, effect=None, what="the hand-over's effect"):
        """A second start of the program in the same session; returns the CompletedProcess. With `effect`,
        a second start that exits 0 returns once effect() is true (the running instance acted on what was
        handed over); its value is in the result's `effect`, the second start's own run time in `seconds`."""
        cmd = [self.exe] + list(args)
        started = time.time()
        done = subprocess.run(cmd, env=self.env, cwd=self.tmp, capture_output=True, timeout=timeout)
        done.seconds = time.time() - started
        done.effect = None
        if effect is not None and done.returncode == 0:
            done.effect = self.wait_for(effect, timeout=DEFAULT_TIMEOUT, what=what)
        return done

    def end_program(self):
        """Ends the running program and the processes below it (its web view's), by their ids."""
        self._close_socket()
        _end_tree(self.program.pid)
        self.program.wait(10)

    def delivered(self, event):
        """The payloads of `event` the program handed to its page so far, in order (the test build prints
        each delivery)."""
        prefix = f"TARVIK_EVENT {event} "
        return [json.loads(line[len(prefix):]) for line in list(self.stdout_lines) if line.startswith(prefix)]

    # ---- the page ----

    def new_document(self):
        """Whether the page is a document loaded after the last reload_page() or mark_document(): unmarked,
        loaded, mounted and with the bridge's event entry."""
        try:
            return self.eval("window.__tarvik_old_document === undefined && document.readyState === 'complete'"
                             " && window.__TARVIK_IPC__ !== undefined && document.querySelectorAll('#app *').length > 0")
        except EvalError:  # the eval socket answers errors while no document is there
            return False

    def mark_document(self):
        """Marks the current document; wait_new_document() then waits for one without the mark."""
        self.eval("(window.__tarvik_old_document = true, 1)")

    def wait_new_document(self, timeout=DEFAULT_TIMEOUT, what="the new document"):
        self.wait_for(self.new_document, timeout=timeout, what=what)

    def reload_page(self, before="", timeout=DEFAULT_TIMEOUT):
        """Evaluates the expression `before` (storage writes, say), reloads the page and returns once the
        new document is loaded and mounted."""
        self.eval("(window.__tarvik_old_document = true, %slocation.reload(), 1)" % (before + ", " if before else ""))
        self.wait_new_document(timeout=timeout, what="the reloaded page")

    def storage_files(self):
        """The files WebKit keeps the page's local storage in (under the program's data folder)."""
        out = []
        for folder, _dirs, files in os.walk(self.env["XDG_DATA_HOME"]):
            if "localstorage" in folder.lower():
                out += [os.path.join(folder, f) for f in files]
        return out

    def stored(self, key):
        """Whether the local storage files on disk hold `key` (WebKit writes them a while after setItem)."""
        forms = (key.encode(), key.encode("utf-16-le"))
        for path in self.storage_files():
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if any(form in data for form in forms):
                return True
        return False

    def wait_stored(self, key, timeout=DEFAULT_TIMEOUT):
        self.wait_for(lambda: self.stored(key), timeout=timeout, what=f"{key} in the storage file")

    # ---- X ----

    def x(self, *cmd, check=True):
        return subprocess.run(list(cmd), env=self.env, capture_output=True, text=True, timeout=30,
                              check=check).stdout

    def xprop(self, *args):
        return self.x("xprop", *args, check=False)

    def find_window(self, name):
        """The X id (hex text) of the top-level window whose name is `name`, or None."""
        out = self.x("xwininfo", "-root", "-tree", check=False)
        quoted = '"' + name + '"'
        for line in out.splitlines():
            line = line.strip()
            if quoted in line and line.startswith("0x"):
                return line.split()[0]
        return None

    def xwininfo(self, wid):
        """xwininfo's fields of a window as a dict ("Width": "700", ...)."""
        out = self.x("xwininfo", "-id", wid, check=False)
        fields = {}
        for line in out.splitlines():
            if ":" in line:
                k, _, v = line.strip().partition(":")
                fields[k.strip()] = v.strip()
        return fields

    def viewable(self, wid):
        """Whether the window (X id as hex text or number) is mapped and viewable."""
        return self.xwininfo(wid if isinstance(wid, str) else hex(wid)).get("Map State") == "IsViewable"

    def close_window(self, wid):
        """Asks a window to close the way a window manager's close button does (WM_DELETE_WINDOW)."""
        send_delete_window(self.display, int(wid, 16))

    def activate_window(self, wid):
        """Brings a window to the front the way the player clicking it in a taskbar does."""
        send_activate_window(self.display, int(wid, 16) if isinstance(wid, str) else wid)

    # ---- tear-down ----

    def stop(self):
        self._close_socket()
        prog = self.procs.get("program")
        if prog is not None:
            _end_tree(prog.pid)
        for name in ("xcompmgr", "wm", "weston", "dbus", "xvfb"):
            p = self.procs.get(name)
            if p is not None and p.poll() is None:
                _end(p.pid)
        for p in self.procs.values():
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            if p.stdout:
                p.stdout.close()
        if getattr(self, "_stderr", None):
            self._stderr.close()
        if self._own_tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if exc[0] is not None:
            sys.stderr.write("---- program stderr ----\n" + self.stderr_text() + "\n")
        self.stop()
        return False


def send_delete_window(display, window):
    """Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message to `window` on `display` (libX11 via ctypes)."""
    _client_message(display, window, b"WM_PROTOCOLS", [b"WM_DELETE_WINDOW", 0], to_root=False)


def send_activate_window(display, window):
    """Asks the window manager to activate `window` as a pager or taskbar does when the player clicks it
    (_NET_ACTIVE_WINDOW, source 2), which no focus-stealing prevention refuses."""
    _client_message(display, window, b"_NET_ACTIVE_WINDOW", [2, 0, 0], to_root=True)


def _client_message(display, window, message_type, data, to_root):
    """A format-32 client message about `window`; atom names in `data` are interned."""
    import ctypes
    import ctypes.util

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    try:
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x11.XInternAtom(dpy, message_type, 0)
        ev.xclient.format = 32
        for i, d in enumerate(data):
            ev.xclient.data[i] = x11.XInternAtom(dpy, d, 0) if isinstance(d, bytes) else d
        if to_root:
            # SubstructureRedirectMask | SubstructureNotifyMask: to the window manager.
            x11.XSendEvent(dpy, x11.XDefaultRootWindow(dpy), 0, (1 << 20) | (1 << 19), ctypes.byref(ev))
        else:
            x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def settle(seconds):
    """Waits on purpose, for a negative check: gives the program `seconds` to do something it must not."""
    time.sleep(seconds)


class Checks:
    """Collects failed checks so that one run reports all of them; exit() ends the script."""

    def __init__(self):
        self.failed = []
        self.passed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed.append(what)
            print(f"FAIL: {what}" + (f": {detail}" if detail else ""), file=sys.stderr)
        return ok

    def equal(self, actual, expected, what):
        return self.check(actual == expected, what, f"got {actual!r}, expected {expected!r}")

    def stays(self, read, expected, what, seconds=QUIET, interval=0.1):
        """A negative check: read() keeps giving `expected` for `seconds` (the time the program is given to
        do what it must not); the first other value fails it."""
        deadline = time.time() + seconds
        while True:
            value = read()
            if value != expected or time.time() >= deadline:
                return self.equal(value, expected, what)
            time.sleep(interval)

    def exit(self):
        print(f"{self.passed} passed, {len(self.failed)} failed")
        sys.exit(1 if self.failed else 0)


# Wraps the page's event entry once (every event it is handed, with the time) and listens to the events named.
_RECORD = """(async () => {
  if (!window.__recorded) {
    window.__recorded = [];
    const dispatch = window.__TARVIK_IPC__.dispatch;
    window.__TARVIK_IPC__.dispatch = (name, payload) => {
      window.__recorded.push({name, payload, t: Date.now()});
      return dispatch(name, payload);
    };
  }
  const ids = [];
  for (const event of %s)
    ids.push(JSON.parse(await window.webkit.messageHandlers.tarvik.postMessage({cmd: 'plugin:event|listen', args: {event}})));
  return ids;
})()"""


def record_events(s, *events):
    """Records the events the page is handed from now on and listens to `events` (the listeners are in place
    when this returns); returns the listener ids."""
    return s.eval(_RECORD % json.dumps(list(events)))


def recorded(s, name=None):
    """The recorded events ({name, payload, t}), of one name or all."""
    return [e for e in s.eval("window.__recorded") if name is None or e["name"] == name]


def wait_recorded(s, name, count=1, timeout=20.0):
    """The recorded events of `name`, once there are at least `count`."""
    return s.wait_for(lambda: len(recorded(s, name)) >= count and recorded(s, name), timeout=timeout,
                      interval=0.02, what=f"{count} {name} event(s)")


def text_of(s, testid):
    """The shown text of the page's element with that test id (trimmed), or None."""
    t = s.eval(f"document.querySelector('[data-testid=\"{testid}\"]')?.innerText ?? null")
    return t.strip() if isinstance(t, str) else t


def click_button(s, label):
    """Clicks the page's button whose text is `label`; whether there was one."""
    return s.eval("(() => { const b = [...document.querySelectorAll('button')].find(x => x.textContent.trim() === %s);"
                  " if (!b) return false; b.click(); return true; })()" % json.dumps(label))


def documents_loaded(s):
    """Whether the page has its documents (the footer names the exchange rate)."""
    return "1 Div" in (text_of(s, "footer-line") or "")


# Resolves once fonts and images are loaded, a new card's flash is over, every finite animation or transition
# has ended, and two frames have been drawn since.
_PAINTED = """(async () => {
  await document.fonts.ready;
  while (document.querySelector('[data-flash="true"]')) await new Promise((r) => setTimeout(r, 50));
  await Promise.all([...document.images].map((i) => i.complete ? null : new Promise((r) => { i.onload = i.onerror = r; })));
  await Promise.all(document.getAnimations()
    .filter((a) => a.playState === 'running' && a.effect?.getComputedTiming().endTime !== Infinity)
    .map((a) => a.finished.catch(() => null)));
  for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(() => r()));
  return true;
})()"""


def shoot(s, out, name, screen=False):
    """Saves the program's window (or the whole screen) as OUT/NAME.png once the page has painted."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                    "tools"))
    import x11_screenshot
    s.wait_for(lambda: s.eval(_PAINTED), what="the page to be painted")
    os.environ["DISPLAY"] = s.display
    x11_screenshot.capture(os.path.join(out, name + ".png"), None if screen else int(s.find_window(TITLE), 16))


def start_dev_sites(*args):
    """scripts/dev-sites with `args`, once it says it is ready (end it with _end(sites.pid))."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    sites = subprocess.Popen([sys.executable, os.path.join(root, "scripts", "dev-sites"), *args],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for raw in sites.stdout:
        if raw.startswith(b"dev sites ready"):
            return sites
    _end(sites.pid)
    raise RuntimeError("the dev sites did not start")


def each_window_and_text_size(s):
    """Yields (size, scale) for the default window and the smallest one (540 x 440), each at 100 % and
    145 % text size; the page is reloaded at each text size before the pair is yielded."""
    for size in ("default", "small"):
        if size == "small":
            s.invoke("plugin:window|set_size", {"width": 540, "height": 440})
        for scale in ("100", "145"):
            s.reload_page("localStorage.setItem('tarvik_ui_scale_v1', '%s')" % scale)
            yield size, scale


def exe_from_argv():
    """The program's path: the first command-line argument, else $TARVIK_EXE."""
    if len(sys.argv) > 1:
        return sys.argv[1]
    exe = os.environ.get("TARVIK_EXE")
    if not exe:
        sys.exit("usage: <test> PATH-TO-tarvik-companion")
    return exe
