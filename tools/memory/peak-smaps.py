#!/usr/bin/env python3
"""Where a process's resident memory goes at its peak.

Runs COMMAND, reads its /proc/PID/smaps every 50 ms for SECONDS, and at the
sample with the most resident memory prints it by kind of mapping: the
libraries (LLVM, Mesa, Qt, GDAL and the rest), the main malloc arena (brk),
the arenas of other threads, thread stacks, the executable's .bss, and the
other anonymous mappings (large malloc blocks, JIT code), largest first.

usage: peak-smaps.py [--seconds N] [--out FILE] COMMAND [ARG...]
  --out FILE  the peak sample's mappings, one a line, for a closer look

Run it where the command would run (the viewer from build/bin, under Xvfb).
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import time

SAMPLE_SECONDS = 0.05
ARENA_ALIGN = 64 << 20  # glibc's heaps for threads' arenas start on 64 MiB boundaries
STACK_KIB = 8192  # the default thread stack, with a guard page below it
LIBRARY_KINDS = (("LLVM", "lib: LLVM (llvmpipe's shader compiler)"), ("/dri/", "lib: Mesa driver"),
                 ("gdal", "lib: GDAL"), ("Qt6", "lib: Qt"))


def read_smaps(pid):
    """The mappings as dicts (start, perms, kib, rss, name), or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/smaps") as f:
            text = f.read()
    except OSError:
        return None
    maps = []
    for line in text.splitlines():
        head = re.match(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$", line)
        if head:
            start, end = int(head.group(1), 16), int(head.group(2), 16)
            maps.append({"start": start, "perms": head.group(3), "kib": (end - start) >> 10, "rss": 0,
                         "name": head.group(4)})
        elif line.startswith("Rss:") and maps:
            maps[-1]["rss"] = int(line.split()[1])
    return maps


def classify(maps, executable):
    """The kind of each mapping, in order."""
    kinds = []
    for i, m in enumerate(maps):
        name = m["name"]
        after = maps[i + 1] if i + 1 < len(maps) else None
        before = maps[i - 1] if i > 0 else None
        if name == "[heap]":
            kind = "main malloc arena (brk)"
        elif name.startswith("[stack"):
            kind = "main thread's stack"
        elif name.startswith("["):
            kind = "kernel pages"
        elif name.startswith("/"):
            if os.path.realpath(name) == executable:
                kind = "the executable"
            elif ".so" in os.path.basename(name):
                kind = next((k for key, k in LIBRARY_KINDS if key in name), "lib: other")
            else:
                kind = "other files (fonts, locale, caches)"
        elif m["start"] % ARENA_ALIGN == 0 and after and after["perms"] == "---p":
            kind = "other threads' malloc arenas"
        elif m["kib"] == STACK_KIB and before and before["perms"] == "---p":
            kind = "thread stacks"
        elif before and os.path.realpath(before["name"]) == executable:
            kind = "the executable's .bss"
        else:
            kind = "other anonymous (large malloc blocks, JIT code)"
        kinds.append(kind)
    return kinds


def sample_peak(command, seconds):
    proc = subprocess.Popen(command)
    best, best_rss, best_at = None, -1, 0.0
    began = time.monotonic()
    while proc.poll() is None and time.monotonic() - began < seconds:
        maps = read_smaps(proc.pid)
        if maps:
            rss = sum(m["rss"] for m in maps)
            if rss > best_rss:
                best, best_rss, best_at = maps, rss, time.monotonic() - began
        time.sleep(SAMPLE_SECONDS)
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return best, best_rss, best_at


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--out")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if not args.command:
        parser.error("no command")
    best, best_rss, best_at = sample_peak(args.command, args.seconds)
    if best is None:
        print("peak-smaps: no sample of the process", file=sys.stderr)
        return 1
    executable = os.path.realpath(subprocess.run(["which", args.command[0]], capture_output=True,
                                                 text=True).stdout.strip() or args.command[0])
    kinds = classify(best, executable)
    totals = collections.defaultdict(lambda: [0, 0])
    for m, kind in zip(best, kinds):
        totals[kind][0] += m["rss"]
        totals[kind][1] += 1
    print(f"peak resident {best_rss / 1024:.1f} MiB at {best_at:.2f} s")
    for kind, (rss, count) in sorted(totals.items(), key=lambda item: -item[1][0]):
        print(f"  {rss / 1024:7.1f} MiB  {count:4d} mappings  {kind}")
    if args.out:
        with open(args.out, "w") as f:
            for m, kind in zip(best, kinds):
                f.write(f"{m['start']:x} {m['perms']} {m['kib']:8d} KiB rss {m['rss']:8d} KiB  {kind}  {m['name']}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
