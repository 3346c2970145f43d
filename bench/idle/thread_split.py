#!/usr/bin/env python3
"""Where a live show's processor time goes, thread by thread: our own code (the drawing, the
synthesis, the rest), SDL, Xlib and xcb, the C library's copies, and the kernel (sleeping and being
woken, the disk driver's file writes, the X connection's reads and writes). Reads a profile taken
with a fixed period of task-clock, so that each sample stands for the same processor time:

    perf record -e task-clock -c 100000 -g -o perf.data <the show's command>
    bench/idle/thread_split.py perf.data --sample-ns 100000 --wall-s 133.6

and tells each part as a percentage of one core over the show's wall time. perf's own interrupts
make every part somewhat dearer than without it: read the shares, and take the totals from
idle_compare.py."""

import argparse
import collections
import subprocess

OURS_DRAWING = ("PicturePainter", "ChangedRows", "colours_in", "expand_component",
                "SurfacePainter")
OURS_SYNTHESIS = ("SpeakerSynth",)


def kind_of(frames, program):
    leaf = frames[0] if frames else ""
    dso = leaf[leaf.rfind("(") + 1:-1] if "(" in leaf else "?"
    symbol = leaf.split(" ", 1)[1] if " " in leaf else leaf
    chain = " ".join(frames)
    if "kernel" in dso:
        if "sendmsg" in chain or "writev" in chain:
            return "kernel: X connection writes"
        if "recvmsg" in chain:
            return "kernel: X connection reads"
        if "nanosleep" in chain:
            return "kernel: sleep and wake (nanosleep)"
        if "poll" in chain:
            return "kernel: sleep and wake (poll)"
        if "ext4" in chain or "ksys_write" in chain or "vfs_write" in chain:
            return "kernel: file writes"
        if "futex" in chain:
            return "kernel: futex"
        return "kernel: other (start, faults, end)"
    if dso.endswith("/" + program) or dso == program:
        if any(name in symbol for name in OURS_DRAWING):
            return "ours: drawing"
        if any(name in symbol for name in OURS_SYNTHESIS):
            return "ours: synthesis"
        return "ours: other"
    if "memmove" in symbol or "memcpy" in symbol or "memcmp" in symbol or "memset" in symbol:
        return "C library: copies and compares"
    if "SDL2" in dso:
        return "SDL"
    if "X11" in dso or "xcb" in dso or "Xext" in dso:
        return "Xlib and xcb"
    return "C library and others"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data")
    parser.add_argument("--sample-ns", type=float, required=True)
    parser.add_argument("--wall-s", type=float, required=True)
    parser.add_argument("--program", default="veldorin")
    options = parser.parse_args()
    out = subprocess.run(["perf", "script", "-i", options.data, "-F", "tid,comm,ip,sym,dso"],
                         capture_output=True, text=True, check=True).stdout
    samples = []
    current = None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            # perf puts the thread's name first, then its id: a name may hold spaces.
            name, _, tid = line.strip().rpartition(" ")
            current = [int(tid), name.strip(), []]
            samples.append(current)
        elif current is not None:
            current[2].append(line.strip())
    per_thread = collections.Counter()
    names = {}
    kinds = collections.defaultdict(collections.Counter)
    for tid, name, frames in samples:
        per_thread[tid] += 1
        names[tid] = name
        kinds[tid][kind_of(frames, options.program)] += 1
    scale = options.sample_ns / 1e9 / options.wall_s * 100
    for tid, count in per_thread.most_common():
        print(f"thread {tid} ({names[tid]}): {count * scale:.4f} % of one core")
        for kind, n in sorted(kinds[tid].items(), key=lambda item: -item[1]):
            print(f"    {kind:40s} {n * scale:.4f} %")


if __name__ == "__main__":
    main()
