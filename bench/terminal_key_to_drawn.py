#!/usr/bin/env python3
# Key-to-drawn in the terminal this runs in, beside a peer command.
#
#   terminal_key_to_drawn.py viewer ROUNDS LOG COMMAND...   (a viewer run over
#       files that Return/space steps through: space typed ROUNDS times)
#   terminal_key_to_drawn.py peer ROUNDS LOG COMMAND...     (img2sixel FILE,
#       kitty +kitten icat FILE: started ROUNDS times)
#
# The command runs on a pseudo-terminal of the same size whose output is
# passed on; the terminal's answers to it are passed back. After each piece
# of the viewer's output that ends outside a string sequence (a sixel or
# kitty image), a device attributes query follows: the terminal answers in
# order, once it has drawn what came before, so its answer to the last query
# is the moment the picture is drawn. A peer's end is followed by a status
# query the same way. Each run appends its median, minimum and maximum to LOG.
import fcntl
import os
import pty
import select
import statistics
import sys
import termios
import time
import tty

TERMINAL_IN, TERMINAL_OUT = 0, 1
IDLE = 0.4  # seconds without output after which a round has ended


class StringTracker:
    """Whether the output passed on so far ends inside ESC P / ESC _ / ESC ]."""

    def __init__(self):
        self.inside = False
        self.last = b""

    def feed(self, data):
        s = self.last + data
        i = 0
        while i < len(s) - 1:
            if not self.inside and s[i] == 0x1B and s[i + 1] in b"P_]":
                self.inside, i = True, i + 2
            elif self.inside and s[i] == 0x1B and s[i + 1] == 0x5C:
                self.inside, i = False, i + 2
            else:
                i += 1
        self.last = s[-1:]


def same_size(fd):
    size = fcntl.ioctl(TERMINAL_OUT, termios.TIOCGWINSZ, b"\0" * 8)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, size)


def start(command):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    same_size(fd)
    return pid, fd


def key_round(fd):
    """Types space to the viewer: seconds until the terminal has drawn its answer."""
    tracker, pending, answered, replies = StringTracker(), 0, None, b""
    began = time.monotonic()
    os.write(fd, b" ")
    while True:
        ready, _, _ = select.select([TERMINAL_IN, fd], [], [], IDLE)
        if not ready:
            if pending == 0:
                return (answered or time.monotonic()) - began
            continue
        if fd in ready:
            data = os.read(fd, 65536)
            os.write(TERMINAL_OUT, data)
            tracker.feed(data)
            if not tracker.inside:
                os.write(TERMINAL_OUT, b"\x1b[c")
                pending += 1
        if TERMINAL_IN in ready:
            replies += os.read(TERMINAL_IN, 4096)
            while b"\x1b[?" in replies and b"c" in replies[replies.index(b"\x1b[?"):]:
                replies = replies[replies.index(b"c", replies.index(b"\x1b[?")) + 1:]
                pending -= 1
                answered = time.monotonic()


def viewer(rounds, command):
    pid, fd = start(command)
    # The viewer's start and its queries, passed both ways until it waits.
    while True:
        ready, _, _ = select.select([TERMINAL_IN, fd], [], [], IDLE)
        if not ready:
            break
        if fd in ready:
            os.write(TERMINAL_OUT, os.read(fd, 65536))
        if TERMINAL_IN in ready:
            os.write(fd, os.read(TERMINAL_IN, 4096))
    times = [key_round(fd) for _ in range(rounds)]
    os.kill(pid, 15)
    return times


def peer_round(command):
    began = time.monotonic()
    pid, fd = start(command)
    alive, replies = True, b""
    while True:
        ready, _, _ = select.select([TERMINAL_IN] + ([fd] if alive else []), [], [], 10)
        if not ready:
            return time.monotonic() - began
        if alive and fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if data:
                os.write(TERMINAL_OUT, data)
                continue
            alive = False
            os.waitpid(pid, 0)
            os.write(TERMINAL_OUT, b"\x1b[5n")
        if TERMINAL_IN in ready:
            data = os.read(TERMINAL_IN, 4096)
            if alive:
                os.write(fd, data)
                continue
            replies += data
            if b"\x1b[0n" in replies:
                return time.monotonic() - began


def main():
    mode, rounds, log, command = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    saved = termios.tcgetattr(TERMINAL_IN)
    tty.setraw(TERMINAL_IN)
    try:
        if mode == "viewer":
            times = viewer(rounds, command)
        else:
            times = []
            for _ in range(rounds):
                times.append(peer_round(command))
                os.write(TERMINAL_OUT, b"\x1b[2J\x1b[H")
    finally:
        termios.tcsetattr(TERMINAL_IN, termios.TCSADRAIN, saved)
    with open(log, "a") as out:
        out.write("%s %s: median %.1f ms, min %.1f, max %.1f (%d rounds)\n" % (
            mode, command[-1] if mode == "peer" else command[0], statistics.median(times) * 1000,
            min(times) * 1000, max(times) * 1000, len(times)))


main()
