#!/usr/bin/env python3
"""Plays the whole show on the live host with two builds side by side, each in an Xvfb of its own
with SDL's disk audio driver, and tells what each costs the machine: the processor time of the
whole process and of each of its threads (from the scheduler's own nanosecond counts), and how
often each thread woke (its voluntary context switches: a thread that sleeps and is woken
switches once a wake).

    bench/idle/idle_compare.py NAME=BUILD_DIR [NAME=BUILD_DIR ...] [--runs N] [--args "..."]
                               [--null-audio NAME]...

Each BUILD_DIR holds src/veldorin and data/. The shows start together, so both see the same
machine; with --runs N they are played N times and every run is told. The disk driver writes its
samples to a file in a scratch folder; a show named with --null-audio writes them to /dev/null,
which tells how much of the sound thread's time is the file's writes in the kernel. One build may
be named twice (after=build after_null=build --null-audio after_null)."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def thread_counts(pid):
    """Per thread: name, nanoseconds on the processor, voluntary and involuntary switches."""
    counts = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return counts
    for tid in tids:
        base = f"/proc/{pid}/task/{tid}"
        try:
            with open(base + "/schedstat") as f:
                ns = int(f.read().split()[0])
            with open(base + "/comm") as f:
                name = f.read().strip()
            voluntary = involuntary = 0
            with open(base + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        voluntary = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        involuntary = int(line.split()[1])
        except (OSError, ValueError, IndexError):
            continue
        counts[int(tid)] = (name, ns, voluntary, involuntary)
    return counts


def group_of(pid, tid, name, show_tid):
    if tid == pid:
        return "window"
    if name.startswith("SDLAudio"):
        return "sound"
    if tid == show_tid:
        return "show"
    return "other"


class Show:
    def __init__(self, name, build, work, extra, null_audio=False):
        self.name = name
        self.null_audio = null_audio
        self.build = os.path.abspath(build)
        self.work = work
        self.extra = extra
        self.xvfb = None
        self.proc = None
        self.last = {}

    def start_xvfb(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise SystemExit(f"{self.name}: Xvfb did not start")
            display += chunk
        os.close(r)
        self.display = ":" + display.decode().strip()

    def start(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=os.devnull if self.null_audio
                   else os.path.join(self.work, f"{self.name}.raw"))
        env.pop("WAYLAND_DISPLAY", None)
        self.started = time.monotonic()
        self.proc = subprocess.Popen(
            [os.path.join(self.build, "src", "veldorin")] + self.extra,
            cwd=os.path.join(self.build, "data"), env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, f"{self.name}.err"), "w"))
        self.cpu_before = os.times()

    def sample(self):
        self.last.update(thread_counts(self.proc.pid))

    def stop(self):
        for p in (self.proc, self.xvfb):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def report(self, wall):
        groups = {}
        # The show's thread is the program's own thread that woke most; SDL names its own.
        plain = [t for t in self.last if t != self.proc.pid and not self.last[t][0].startswith("SDL")]
        show_tid = max(plain, key=lambda t: self.last[t][2], default=None)
        for tid, (name, ns, vol, invol) in self.last.items():
            g = group_of(self.proc.pid, tid, name, show_tid)
            s = groups.setdefault(g, [0, 0, 0, 0])
            s[0] += 1
            s[1] += ns
            s[2] += vol
            s[3] += invol
        total_ns = sum(v[1] for v in groups.values())
        lines = [f"{self.name}: status {self.proc.returncode}, {wall:.2f} s, "
                 f"threads' processor time {total_ns / 1e9:.3f} s = "
                 f"{100 * total_ns / 1e9 / wall:.3f} % of one core"]
        for g in ("window", "show", "sound", "other"):
            if g not in groups:
                continue
            n, ns, vol, invol = groups[g]
            lines.append(f"  {g:10s} {n} thread{'s' if n > 1 else ' '} {ns / 1e9:7.3f} s "
                         f"{100 * ns / 1e9 / wall:6.3f} %  wakes {vol:6d} ({vol / wall:5.1f}/s), "
                         f"preempted {invol}")
        return "\n".join(lines), {"total_percent": 100 * total_ns / 1e9 / wall,
                                  **{g: v for g, v in groups.items()}}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--args", default="")
    parser.add_argument("--null-audio", action="append", default=[], metavar="NAME")
    options = parser.parse_args()
    names = [entry.partition("=")[0] for entry in options.builds]
    for name in options.null_audio:
        if name not in names:
            raise SystemExit(f"idle_compare: --null-audio {name}: no build of that name")
    if shutil.which("Xvfb") is None:
        raise SystemExit("idle_compare: Xvfb is needed (Debian package xvfb)")
    work = tempfile.mkdtemp(prefix="veldorin-idle-")
    shows = []
    try:
        for run in range(options.runs):
            shows = []
            for entry in options.builds:
                name, _, build = entry.partition("=")
                shows.append(Show(name, build, work, options.args.split(),
                                  null_audio=name in options.null_audio))
            for s in shows:
                s.start_xvfb()
            for s in shows:
                s.start()
            while any(not hasattr(s, "ended") for s in shows):
                for s in shows:
                    if hasattr(s, "ended"):
                        continue
                    if s.proc.poll() is None:
                        s.sample()
                    else:
                        s.ended = time.monotonic()
                time.sleep(0.2)
            print(f"run {run + 1} of {options.runs}; load average "
                  + " ".join(f"{x:.2f}" for x in os.getloadavg()))
            for s in shows:
                print(s.report(s.ended - s.started)[0])
            for s in shows:
                s.stop()
            sys.stdout.flush()
    finally:
        for s in shows:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
