#!/usr/bin/env python3
"""Times two commands as whole processes, in turn (A B A B ...), after a
warm-up of each, and prints the median wall time of each and the median of
the pair-by-pair ratios A/B: on a shared machine whose speed drifts, the
ratio of runs made side by side holds where the absolute times do not.

  paired_runs.py [-n RUNS] [--stdout FILE] [--status N] --label NAME 'COMMAND A' 'COMMAND B'

Each command is split as a shell splits words and run without a shell; its
standard output goes to /dev/null unless --stdout names a file, or is '|':
a pipe this script reads to its end, for a command that writes its picture
to a pipe. Either command ends the call unless it exits with the status
given (0 by default; the viewer left with ESC exits with 1). A command that
begins with 'sh -c' runs its string in the shell, for set-ups such as
removing the outputs of the last run, which are timed with it on both sides.
"""
import argparse
import os
import shlex
import statistics
import sys
import time


def run(argv, stdout_path, want_status):
    if stdout_path == "|":
        reader, out = os.pipe()
    else:
        reader, out = None, os.open(stdout_path or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, out, 1)])
    os.close(out)
    if reader is not None:
        while os.read(reader, 1 << 16):
            pass
        os.close(reader)
    _, status, usage = os.wait4(pid, 0)
    wall = (time.perf_counter_ns() - start) / 1e9
    if os.waitstatus_to_exitcode(status) != want_status:
        sys.exit(f"{argv[0]} failed with status {os.waitstatus_to_exitcode(status)}")
    return wall, usage


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=21)
    parser.add_argument("--stdout")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--label", required=True)
    parser.add_argument("a")
    parser.add_argument("b")
    args = parser.parse_args()
    a, b = shlex.split(args.a), shlex.split(args.b)
    run(a, args.stdout, args.status)
    run(b, args.stdout, args.status)
    walls_a, walls_b, ratios = [], [], []
    for _ in range(args.n):
        wall_a, _ = run(a, args.stdout, args.status)
        wall_b, _ = run(b, args.stdout, args.status)
        walls_a.append(wall_a)
        walls_b.append(wall_b)
        ratios.append(wall_a / wall_b)
    med = statistics.median
    print(f"{args.label}: {med(walls_a) * 1e3:.2f} ms | {med(walls_b) * 1e3:.2f} ms | ratio {med(ratios):.3f}"
          f" (min {min(ratios):.3f}, max {max(ratios):.3f}, {args.n} pairs)")


if __name__ == "__main__":
    main()
