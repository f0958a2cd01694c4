"""Measurements of a running program and the processes below it, from /proc: memory (RSS, PSS, private)
and the CPU time used while idle. Used by tools/bench-shell; any benchmark with a harness Session can call
them on `s.program.pid`."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import _descendants  # noqa: E402


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def process_memory(pid):
    """{"rss", "pss", "private"} in KiB of one process, from /proc/<pid>/smaps_rollup."""
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                    fields[parts[0][:-1]] = int(parts[1])
    except OSError:
        pass
    return {"rss": fields.get("Rss", 0), "pss": fields.get("Pss", 0),
            "private": fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)}


def measure_memory(pid):
    """Memory of the process `pid` and every process below it: {"processes": [(pid, name, mem)], "total": mem}."""
    procs = [(p, process_name(p), process_memory(p)) for p in [pid] + _descendants(pid)]
    total = {k: sum(m[k] for _, _, m in procs) for k in ("rss", "pss", "private")}
    return {"processes": procs, "total": total}


def print_memory(label, mem, indent="  "):
    print(f"{indent}{label}:")
    for pid, name, m in mem["processes"]:
        print(f"{indent}  {name:<22} pid {pid:<8} RSS {m['rss'] / 1024:7.1f}  PSS {m['pss'] / 1024:7.1f}  "
              f"private {m['private'] / 1024:7.1f} MiB")
    t = mem["total"]
    print(f"{indent}  {'total':<35} RSS {t['rss'] / 1024:7.1f}  PSS {t['pss'] / 1024:7.1f}  "
          f"private {t['private'] / 1024:7.1f} MiB")


def thread_cpu_ns(pids):
    """On-CPU time in ns of each thread of `pids`, by (pid, tid), from the threads' schedstat."""
    out = {}
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tasks:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    out[(pid, tid)] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return out


def idle_cpu_percent(pid, seconds):
    """Share of one core that `pid` and its descendants use over `seconds`, in all and by process name
    (threads that start in between count from zero; threads that end in between are not counted)."""
    pids = [pid] + _descendants(pid)
    start, t0 = thread_cpu_ns(pids), time.monotonic()
    time.sleep(seconds)
    end, elapsed = thread_cpu_ns(pids), time.monotonic() - t0
    by_process = {}
    for key, ns in end.items():
        name = process_name(key[0])
        by_process[name] = by_process.get(name, 0.0) + 100.0 * (ns - start.get(key, 0)) / (elapsed * 1e9)
    return sum(by_process.values()), by_process
