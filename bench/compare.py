#!/usr/bin/env python3
"""Runs the load scenarios against Doodlevox_Server and the reference relay,
alternating them, and prints the medians side by side with their ratios.

  python3 bench/compare.py --build build --runs 3
  python3 bench/compare.py --isolate ...   # in a private network namespace,
                                           # so port 2020 cannot clash
  python3 bench/compare.py --pin ...       # target on CPU 0, load generator
                                           # on CPU 1 (taskset)

Targets: "server", "reference" (the epoll relay with Nagle off, as the server)
and "reference-nagle" (the same relay with Nagle on: one send per frame, the
kernel merging them into segments). "server-headless" is the windowless
server; "server@DIR" is the server of another build folder, for a
before-and-after in one run:

  python3 bench/compare.py --targets reference-nagle,server,server@../old/build

Every target process is started afresh for each scenario run and measured
once it has served one probe login, so the idle memory baseline is a server
that has served one client and nobody since. Raw summary lines go
to --raw (JSON, one per run)."""

import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import time

SERVER_PORT = 2020
# The server's splash stays this long (1500 ms), with a margin.
SPLASH_SECONDS = 1.7

# name, load generator arguments, the figures compared
SCENARIOS = {
    "fanout10": (["--scenario", "fanout", "--receivers", "10"], ["frames_per_s"]),
    "fanout40": (["--scenario", "fanout", "--receivers", "40"], ["frames_per_s"]),
    "latency": (["--scenario", "latency", "--receivers", "40", "--rate", "500", "--seconds", "10"],
                ["p99_us", "p999_us"]),
    "storm": (["--scenario", "storm", "--connections", "200"], ["seconds"]),
    "idle": (["--scenario", "idle", "--connections", "200", "--seconds", "25"], ["kib_per_connection"]),
}


def port_open(port):
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def wait_until_serving(bin_dir, proc, port, name, deadline):
    """Until one client has logged in and got its user list: then the
    program's event loop runs, not just the kernel's listen queue (which
    accepts connections while the program is still loading)."""
    probe = [os.path.join(bin_dir, "dv_loadgen"), "--scenario", "storm", "--connections", "1",
             "--port", str(port), "--label", "probe", "--timeout", "5"]
    while time.time() < deadline:
        if proc.poll() is not None:
            raise RuntimeError(f"{name} ended at start-up")
        if subprocess.run(probe, stdout=subprocess.DEVNULL).returncode == 0:
            return
        time.sleep(0.1)
    proc.kill()
    raise RuntimeError(f"{name} did not serve")


# With --pin: the target runs on the first CPU, the load generator on the second.
PIN = {"target": [], "load": []}
# --fanout-frames: frames per fan-out run (the load generator's default when 0).
FANOUT_FRAMES = [0]


def start_reference(bin_dir, nagle):
    cmd = [*PIN["target"], os.path.join(bin_dir, "dv_reference_relay"), "0"] + (["--nagle"] if nagle else [])
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().split()
    if len(line) != 2 or line[0] != "listening":
        proc.kill()
        raise RuntimeError("the reference relay did not start")
    wait_until_serving(bin_dir, proc, int(line[1]), "the reference relay", time.time() + 20)
    return proc, int(line[1])


def start_server(bin_dir, program="Doodlevox_Server"):
    bin_dir = os.path.abspath(bin_dir)
    if port_open(SERVER_PORT):
        raise RuntimeError(f"port {SERVER_PORT} is taken; run with --isolate")
    # The console's widgets run as they do on a desktop, drawn off screen.
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    started = time.time()
    proc = subprocess.Popen([*PIN["target"], os.path.join(bin_dir, program)], cwd=bin_dir, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until_serving(bin_dir, proc, SERVER_PORT, program, started + 20)
    # Measure the console as the operator sees it, not its start-up: the
    # splash closes (and the console repaints) SPLASH_SECONDS after launch.
    time.sleep(max(0.0, started + SPLASH_SECONDS - time.time()))
    return proc, SERVER_PORT


def run_once(bin_dir, target, scenario, timeout):
    if target.startswith("server"):
        name, _, other = target.partition("@")
        program = "doodlevox-server" if name == "server-headless" else "Doodlevox_Server"
        proc, port = start_server(os.path.join(other, "bin") if other else bin_dir, program)
    else:
        proc, port = start_reference(bin_dir, nagle=target == "reference-nagle")
    try:
        args, _ = SCENARIOS[scenario]
        if scenario.startswith("fanout") and FANOUT_FRAMES[0]:
            args = args + ["--frames", str(FANOUT_FRAMES[0])]
        cmd = [*PIN["load"], os.path.join(bin_dir, "dv_loadgen"), *args, "--port", str(port), "--label", target,
               "--server-pid", str(proc.pid), "--timeout", str(timeout)]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout + 60)
        result = json.loads(out.stdout.strip().splitlines()[-1])
        result["run_scenario"] = scenario
        result["pinned"] = bool(PIN["target"])
        # The machine is shared: the 1-minute load average beside every figure.
        result["loadavg"] = round(os.getloadavg()[0], 2)
        if proc.poll() is not None:
            # A target that ended by itself is a finding, not a slow run.
            result["ok"] = False
            result["target_exit"] = proc.returncode
        return result
    finally:
        proc.kill()
        proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--scenarios", default=",".join(SCENARIOS))
    parser.add_argument("--targets", default="reference,reference-nagle,server")
    parser.add_argument("--pin", action="store_true", help="taskset: target on CPU 0, load generator on CPU 1")
    parser.add_argument("--fanout-frames", type=int, default=0, help="frames per fan-out run (default 100 000)")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--raw", default="")
    parser.add_argument("--isolate", action="store_true", help="re-run inside a private network namespace")
    args = parser.parse_args()

    if args.isolate:
        inner = [a for a in sys.argv[1:] if a != "--isolate"]
        script = "ip link set lo up && exec " + " ".join(
            [sys.executable, os.path.abspath(__file__)] + [f"'{a}'" for a in inner])
        os.execvp("unshare", ["unshare", "-n", "sh", "-c", script])

    FANOUT_FRAMES[0] = args.fanout_frames
    if args.pin:
        PIN["target"] = ["taskset", "-c", "0"]
        PIN["load"] = ["taskset", "-c", "1"]
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    targets = args.targets.split(",")
    scenarios = args.scenarios.split(",")
    results = {}
    loads = []
    raw = open(args.raw, "a") if args.raw else None
    for run in range(args.runs):
        # Rotate which target goes first, so drift in the machine's load
        # falls on all alike.
        shift = run % len(targets)
        order = targets[shift:] + targets[:shift]
        for scenario in scenarios:
            for target in order:
                result = run_once(bin_dir, target, scenario, args.timeout)
                print(json.dumps(result), flush=True)
                loads.append(result["loadavg"])
                if raw:
                    raw.write(json.dumps(result) + "\n")
                    raw.flush()
                if result.get("ok"):
                    for figure in SCENARIOS[scenario][1]:
                        results.setdefault((scenario, figure, target), []).append(result[figure])

    print()
    if loads:
        print(f"load average (1 min) during the runs: {min(loads):.1f} to {max(loads):.1f}, "
              f"median {statistics.median(loads):.1f}")
    references = [t for t in targets if t.startswith("reference")]
    print(("pinned: target on CPU 0, load generator on CPU 1" if args.pin else "unpinned"))
    print("| scenario | figure | " + " | ".join(targets) + " | " +
          " | ".join(f"server / {r}" for r in references) + " |")
    print("|---|---|" + "---|" * (len(targets) + len(references)))
    for scenario in scenarios:
        for figure in SCENARIOS[scenario][1]:
            runs = {t: results.get((scenario, figure, t), []) for t in targets}
            medians = {t: statistics.median(runs[t]) if runs[t] else None for t in targets}
            cells = [f"{medians[t]:.4g} (n={len(runs[t])})" if medians[t] is not None else "failed" for t in targets]
            ratios = [f"{medians['server'] / medians[r]:.2f}" if medians.get("server") is not None and medians[r] else ""
                      for r in references]
            print(f"| {scenario} | {figure} | " + " | ".join(cells + ratios) + " |")


if __name__ == "__main__":
    main()
