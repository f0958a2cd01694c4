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
        s.run_second(["tarvik://x"])          # a second start in the same session -> CompletedProcess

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

    def run_second(self, args=(), timeout=30.0, hook=False):
        """A second start of the program in the same session; returns the CompletedProcess."""
        cmd = [self.exe] + list(args)
        return subprocess.run(cmd, env=self.env, cwd=self.tmp, capture_output=True, timeout=timeout)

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
            below = _descendants(prog.pid)
            _end(prog.pid)
            for pid in below:
                _end(pid, grace=1.0)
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

    def exit(self):
        print(f"{self.passed} passed, {len(self.failed)} failed")
        sys.exit(1 if self.failed else 0)


def each_window_and_text_size(s):
    """Yields (size, scale) for the default window and the smallest one (540 x 440), each at 100 % and
    145 % text size; the page is reloaded at each text size before the pair is yielded."""
    for size in ("default", "small"):
        if size == "small":
            s.invoke("plugin:window|set_size", {"width": 540, "height": 440})
        for scale in ("100", "145"):
            s.eval("(localStorage.setItem('tarvik_ui_scale_v1', '%s'), location.reload(), 1)" % scale)
            time.sleep(1)
            yield size, scale


def exe_from_argv():
    """The program's path: the first command-line argument, else $TARVIK_EXE."""
    if len(sys.argv) > 1:
        return sys.argv[1]
    exe = os.environ.get("TARVIK_EXE")
    if not exe:
        sys.exit("usage: <test> PATH-TO-tarvik-companion")
    return exe
