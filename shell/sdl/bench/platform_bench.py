#!/usr/bin/python3
"""The game on X11 and on Wayland, measured in one run, rounds interleaved.

    platform_bench.py BUILD [ROUNDS] [SCALE] [STARTS]

BUILD is a release build folder (its `qo` and shell/sdl/qo_startup_bench).
Starts a private X server (Xvfb) for the X11 game and a second one with
weston nested in it (pixman, output scale SCALE, default 1) for the Wayland
game. Each round, on each platform in turn:
  - start-up: qo_startup_bench --child (the game's main up to the first
    complete board on the screen), milliseconds from spawn, STARTS times
    (default 5), the two platforms alternating start by start;
  - idle in play: the game itself, left alone 3 s with the clock counting,
    then its CPU time (all threads, from /proc/PID/task/*/schedstat) over
    10 s, its resident memory and whether a GL library (EGL, GL, Mesa's
    drivers, LLVM) is mapped;
  - idle finished (X11 only: xdotool has no Wayland): the board 13-5 played
    to the end with xdotool (the clock stopped, only the caret's timer
    runs), left alone 3 s, then its CPU time over 10 s;
  - the idle yardstick (X11 only: SDL 2.26 has a shared-memory window
    surface only there; shell/sdl/qo_idle_yardstick): a bare SDL window
    that changes a 30 x 16 rectangle once a second, the least a window with
    a clock can cost, measured as the game in play; once pushed by SDL
    (shared memory, then a wait for the server's answer: two wake-ups a
    second) and once as a plain image with no wait (--plain, one wake-up a
    second, as the game pushes small damage).
Prints each round and the medians, the game's idle in play over the
yardstick's, and the Wayland / X11 ratios, with the
load average at the start and the end; for start-up also the quartiles and
the extremes of all starts, and the median of the ratios of neighbouring
starts (a Wayland start over the X11 start just before it), which the
machine's load moves less.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

IDLE_S = 10.0
SETTLE_S = 3.0
GL_PREFIXES = ("libEGL", "libGL", "libglapi", "libLLVM", "libvulkan")


def start_xvfb(size):
    read, write = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp"],
        pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return proc, ":" + number.decode().strip()


def start_weston(display, scale, runtime):
    config = os.path.join(runtime, "weston.ini")
    with open(config, "w") as f:
        f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n")
    socket = "qo-bench-%d" % os.getpid()
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
    env.pop("WAYLAND_DISPLAY", None)
    proc = subprocess.Popen(
        ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket,
         "--width=%d" % (1600 // scale), "--height=%d" % (1200 // scale),
         "--scale=%d" % scale, "--config=" + config,
         "--log=" + os.path.join(runtime, "weston.log")],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(os.path.join(runtime, socket)):
            return proc, socket
        time.sleep(0.05)
    raise RuntimeError("weston did not start")


def cpu_ns(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def gl_mapped(pid):
    names = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            path = line.split()[-1] if len(line.split()) >= 6 else ""
            name = os.path.basename(path)
            if name.startswith(GL_PREFIXES) or "_dri.so" in name:
                names.add(name)
    return sorted(names)


def startup_ms(bench, env):
    env = dict(env, QO_SPAWN_NS=str(time.monotonic_ns()))
    out = subprocess.run([bench, "--child"], env=env, capture_output=True, text=True,
                         timeout=60).stdout
    for line in out.splitlines():
        if line.startswith("board "):
            return float(line.split()[1])
    raise RuntimeError("no board from the start-up child: " + out)


FINISHED_BOARD = ("13-5", "5", "0")  # --board NAME, qo-deal SEED LEVEL
MENU_BAR_HEIGHT = 19


def finish_game(env, deal):
    """Plays the board FINISHED_BOARD to its end in the game's window."""
    tiles = []
    out = subprocess.run([deal, FINISHED_BOARD[1], FINISHED_BOARD[2]], capture_output=True,
                         text=True, check=True).stdout
    for line in out.splitlines():
        _, number, left, top, width, height = (int(v) for v in line.split()[:6])
        tiles.append((number, left + width // 2, top + height // 2))
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Qo$"], env=env,
                            capture_output=True, text=True, timeout=20).stdout.split()[0]
    time.sleep(1.0)  # the board dealt
    for _, x, y in sorted(tiles):
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x),
                        str(y + MENU_BAR_HEIGHT), "click", "1"], env=env, check=True)


def idle(qo, env, workdir, deal=None):
    args = [qo] + (["--board", FINISHED_BOARD[0]] if deal else [])
    return idle_of(args, env, workdir, deal)


def idle_of(args, env, workdir, deal=None):
    game = subprocess.Popen(args, env=env, cwd=workdir, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        if deal:
            finish_game(env, deal)
        time.sleep(SETTLE_S)
        before = cpu_ns(game.pid)
        time.sleep(IDLE_S)
        after = cpu_ns(game.pid)
        if game.poll() is not None:
            raise RuntimeError("%s ended while measured" % args[0])
        return (after - before) / 1e6, rss_kb(game.pid) / 1024.0, gl_mapped(game.pid)
    finally:
        game.kill()
        game.wait()


def quartiles(values):
    if len(values) < 2:
        return [values[0]] * 3
    return statistics.quantiles(values, n=4)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    scale = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    start_reps = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    qo = os.path.join(build, "qo")
    bench = os.path.join(build, "shell", "sdl", "qo_startup_bench")
    deal = os.path.join(build, "tools", "qo-deal")
    yardstick = os.path.join(build, "shell", "sdl", "qo_idle_yardstick")
    runtime = tempfile.mkdtemp(prefix="qo-bench-run-")  # mode 0700
    workdir = tempfile.mkdtemp(prefix="qo-bench-work-")
    servers = []
    try:
        xvfb, x11 = start_xvfb("1600x1200x24")
        servers.append(xvfb)
        outer, outer_display = start_xvfb("1600x1200x24")
        servers.append(outer)
        weston, socket = start_weston(outer_display, scale, runtime)
        servers.append(weston)
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "QO_ZOOM",
                             "GDK_SCALE")}
        platforms = {
            "x11": dict(base, DISPLAY=x11),
            "wayland": dict(base, WAYLAND_DISPLAY=socket, XDG_RUNTIME_DIR=runtime),
        }
        load_before = os.getloadavg()
        results = {name: {"start": [], "cpu": [], "rss": [], "yardstick": [], "plain": []}
                   for name in platforms}
        pair_ratios = []
        finished = []
        for r in range(rounds):
            starts = {name: [] for name in platforms}
            for _ in range(start_reps):
                for name, env in platforms.items():
                    starts[name].append(startup_ms(bench, env))
                pair_ratios.append(starts["wayland"][-1] / starts["x11"][-1])
            for name, env in platforms.items():
                cpu, rss, gl = idle(qo, env, workdir)
                results[name]["start"].extend(starts[name])
                results[name]["cpu"].append(cpu)
                results[name]["rss"].append(rss)
                print("round %d %-7s start-up %s ms  idle %6.2f ms CPU / 10 s  %5.1f MB"
                      "  GL mapped: %s" % (r + 1, name,
                                           " ".join("%.1f" % v for v in starts[name]), cpu,
                                           rss, " ".join(gl) if gl else "none"), flush=True)
                if name == "x11" and os.path.exists(yardstick):
                    cpu, _, _ = idle_of([yardstick], env, workdir)
                    results[name]["yardstick"].append(cpu)
                    print("round %d %-7s idle yardstick %6.2f ms CPU / 10 s" % (r + 1, name, cpu),
                          flush=True)
                    cpu, _, _ = idle_of([yardstick, "--plain"], env, workdir)
                    results[name]["plain"].append(cpu)
                    print("round %d %-7s idle yardstick, plain push %6.2f ms CPU / 10 s"
                          % (r + 1, name, cpu), flush=True)
                if name == "x11":
                    cpu, _, _ = idle(qo, env, workdir, deal)
                    finished.append(cpu)
                    print("round %d %-7s idle finished %6.2f ms CPU / 10 s" % (r + 1, name, cpu),
                          flush=True)
        load_after = os.getloadavg()
        print("medians of %d rounds (Wayland at output scale %d):" % (rounds, scale))
        med = {n: {k: statistics.median(v) for k, v in d.items() if v}
               for n, d in results.items()}
        for name in platforms:
            m = med[name]
            print("  %-7s start-up %6.1f ms  idle in play %6.2f ms CPU / 10 s  resident %5.1f MB"
                  % (name, m["start"], m["cpu"], m["rss"]))
        for name in platforms:
            if "yardstick" in med[name]:
                y = med[name]["yardstick"]
                print("  %-7s idle yardstick %6.2f ms CPU / 10 s: the game in play %.2fx" %
                      (name, y, med[name]["cpu"] / y if y > 0 else float("inf")))
            if "plain" in med[name]:
                y = med[name]["plain"]
                print("  %-7s idle yardstick, plain push %6.2f ms CPU / 10 s: the game in play "
                      "%.2fx" % (name, y, med[name]["cpu"] / y if y > 0 else float("inf")))
        for name in platforms:
            q = quartiles(results[name]["start"])
            print("  %-7s start-up of %d starts: quartiles %.1f / %.1f / %.1f ms, "
                  "least %.1f, most %.1f" % (name, len(results[name]["start"]), q[0], q[1],
                                             q[2], min(results[name]["start"]),
                                             max(results[name]["start"])))
        print("  x11     idle finished %6.2f ms CPU / 10 s" % statistics.median(finished))
        q = quartiles(pair_ratios)
        print("  Wayland / X11: start-up %.2fx (medians), %.2fx (median of %d neighbouring "
              "pairs, quartiles %.2f - %.2f), resident %.2fx"
              % (med["wayland"]["start"] / med["x11"]["start"], q[1], len(pair_ratios), q[0],
                 q[2], med["wayland"]["rss"] / med["x11"]["rss"]))
        print("  load average: %.1f %.1f %.1f at the start, %.1f %.1f %.1f at the end"
              % (load_before + load_after))
    finally:
        for proc in reversed(servers):
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=3)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(runtime, ignore_errors=True)
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
