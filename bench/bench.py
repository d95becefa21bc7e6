"""The benchmark's timing and report; bench/run.sh starts it inside a private
mount and network namespace (part "files": install and fetches against a
loopback nginx) and again on a virtual display (part "startup").

Every command is run as a whole process, once per round, in an order that
rotates from round to round; a warm-up round is not counted. Each run is
checked: a run that did not do the whole job ends the benchmark with an error.
Figures are reported, never judged.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

MIB = 1024 * 1024
PORT = 8391
VERSION_FILE = "Vornix_v1.0.0_{}_Win.zip"

# name: (method, files, bytes); a, b and d as the issue measured them, e is b
# packed with zstd, s is the small one for quick runs.
FIXTURES = {
    "a": ("deflate", 2000, 200_000_000),
    "b": ("deflate", 20000, 200_000_000),
    "d": ("zstd", 2000, 200_000_000),
    "e": ("zstd", 20000, 200_000_000),
    "s": ("deflate", 300, 6_000_000),
}
SEED = 14


def fail(message):
    print(f"bench: {message}", flush=True)
    sys.exit(1)


# --- running and timing -------------------------------------------------------------------


class Run:
    def __init__(self, wall, user, system, max_rss_kib, status):
        self.wall, self.user, self.system = wall, user, system
        self.max_rss = max_rss_kib * 1024
        self.status = status


TIME_RUN = None  # bench-time-run, set by main


def timed(argv, out_path, env=None):
    """Runs argv to its end, stdout to out_path; wall time from start to end, and the
    resource use of it and its reaped children (peak RSS: the largest single process)."""
    result = out_path + ".time"
    with open(out_path, "wb") as out, open(out_path + ".err", "wb") as err:
        actions = [
            (os.POSIX_SPAWN_DUP2, out.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, err.fileno(), 2),
        ]
        pid = os.posix_spawn(TIME_RUN, [TIME_RUN, result] + argv, env or os.environ,
                             file_actions=actions)
        _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{argv[0]} could not be timed")
    with open(result) as f:
        wall, user, system, max_rss, code = f.read().split()
    return Run(float(wall), float(user), float(system), int(max_rss), int(code))


def mount_tmpfs(path):
    subprocess.run(["umount", path], check=False, stderr=subprocess.DEVNULL)
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4g", "tmpfs", path], check=True)


def mount_fresh_disk_folder(path, disk):
    """A new empty folder on the disk file system that holds `disk`, mounted at path."""
    subprocess.run(["umount", path], check=False, stderr=subprocess.DEVNULL)
    folder = os.path.join(disk, path.strip("/").replace("/", "_"))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "--bind", folder, path], check=True)


def tree_of(path):
    """(files, folders, bytes) of a tree, the folder itself counted."""
    files = folders = size = 0
    for top, dirs, names in os.walk(path):
        folders += 1
        for name in names:
            files += 1
            size += os.lstat(os.path.join(top, name)).st_size
    return files, folders, size


class Command:
    """One command of a comparison: how to prepare a run, the run, how to check it."""

    def __init__(self, label, argv, prepare=None, check=None, env=None):
        self.label, self.argv, self.prepare, self.check, self.env = label, argv, prepare, check, env
        self.runs = []


def alternate(commands, rounds, warmup, work):
    for index in range(warmup + rounds):
        shift = index % len(commands)
        for command in commands[shift:] + commands[:shift]:
            if command.prepare:
                command.prepare()
            out = os.path.join(work, "out")
            run = timed(command.argv, out, command.env)
            with open(out, "rb") as f:
                output = f.read()
            if run.status != 0:
                with open(out + ".err", "rb") as f:
                    fail(f"{command.label} ended with status {run.status}: {f.read()[-2000:]!r}")
            if command.check:
                problem = command.check(output)
                if problem:
                    fail(f"{command.label}: {problem}")
            if index >= warmup:
                command.runs.append(run)


# --- report -------------------------------------------------------------------------------


def spread(values, unit="", digits=3):
    return (f"{statistics.median(values):.{digits}f}{unit} "
            f"({min(values):.{digits}f} to {max(values):.{digits}f})")


def report_times(title, commands):
    print(f"\n{title}")
    print(f"  {'command':<24} {'wall s: median (min to max)':<30} "
          f"{'cpu s':>7} {'peak RSS MiB':>13}")
    for c in commands:
        walls = [r.wall for r in c.runs]
        cpu = statistics.median(r.user + r.system for r in c.runs)
        rss = statistics.median(r.max_rss for r in c.runs) / MIB
        print(f"  {c.label:<24} {spread(walls):<30} {cpu:>7.3f} {rss:>13.1f}")


def report_ratios(subject, peers, figure=lambda r: r.wall, name="wall"):
    for peer in peers:
        pairs = [figure(a) / figure(b) for a, b in zip(subject.runs, peer.runs)]
        print(f"  ratio {name} {subject.label} / {peer.label}: {spread(pairs, digits=2)}")


# --- fixtures -----------------------------------------------------------------------------


def make_fixtures(build, folder, names, quick):
    """The archives, the text and the manifest under folder, made again only when their
    recipe or the generator changed. Returns {name: (path, (files, folders, bytes))}."""
    generator = os.path.join(build, "bench", "bench-make-fixtures")
    stamp_of_generator = str(os.stat(generator).st_mtime_ns)
    os.makedirs(os.path.join(folder, "Win"), exist_ok=True)
    os.makedirs(os.path.join(folder, "OFX", "Vornix"), exist_ok=True)

    def made(path, recipe, argv):
        stamp = path + ".recipe"
        wanted = " ".join(recipe) + " " + stamp_of_generator
        if os.path.exists(path) and os.path.exists(stamp):
            with open(stamp) as f:
                lines = f.read().split("\n", 1)
            if lines[0] == wanted:
                return lines[1].strip()
        result = subprocess.run(argv, check=True, capture_output=True, text=True)
        with open(stamp, "w") as f:
            f.write(wanted + "\n" + result.stdout)
        return result.stdout.strip()

    archives = {}
    for name in names:
        method, files, size = FIXTURES[name]
        path = os.path.join(folder, "Win", VERSION_FILE.format(name))
        recipe = ["zip", path, method, str(files), str(size), str(SEED)]
        tree = made(path, recipe, [generator] + recipe)
        archives[name] = (path, tuple(int(x) for x in tree.split()))
    text_bytes, entries = (1_000_000, 1000) if quick else (10_000_000, 10000)
    text = os.path.join(folder, "body.txt")
    made(text, ["text", text, str(text_bytes), str(SEED)],
         [generator, "text", text, str(text_bytes), str(SEED)])
    manifest = os.path.join(folder, "OFX", "Vornix", "OFX-versions.json")
    made(manifest, ["manifest", manifest, str(entries), str(SEED)],
         [generator, "manifest", manifest, str(entries), str(SEED)])
    return archives, text, manifest


def start_nginx(work, root):
    conf = os.path.join(work, "nginx.conf")
    os.makedirs(os.path.join(work, "nginx"), exist_ok=True)
    with open(conf, "w") as f:
        f.write(f"""
daemon off;
user root root;
worker_processes 1;
pid {work}/nginx/nginx.pid;
error_log stderr;
events {{ worker_connections 64; }}
http {{
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path {work}/nginx/body;
  proxy_temp_path {work}/nginx/proxy;
  fastcgi_temp_path {work}/nginx/fastcgi;
  uwsgi_temp_path {work}/nginx/uwsgi;
  scgi_temp_path {work}/nginx/scgi;
  types {{ application/zip zip; application/json json; text/plain txt; }}
  server {{ listen 127.0.0.1:{PORT}; root {root}; }}
}}
""")
    server = subprocess.Popen(["nginx", "-p", work, "-e", "stderr", "-c", conf])
    for _ in range(100):
        probe = subprocess.run(["curl", "-sf", "-o", "/dev/null",
                                f"http://127.0.0.1:{PORT}/body.txt"])
        if probe.returncode == 0:
            return server
        time.sleep(0.05)
    server.kill()
    fail("nginx did not start")


# --- the install --------------------------------------------------------------------------


def bench_install(args, archives, rounds, warmup):
    invoke = os.path.join(args.build, "ambrook-invoke")
    floor = os.path.join(args.build, "bench", "bench-floor")
    tmp = os.path.join(args.work, "tmp")
    bundle = os.path.join(args.ofx, "Vornix.ofx.bundle")
    unpacked = os.path.join(tmp, "Vornix.ofx.bundle")
    env = dict(os.environ, TMPDIR=tmp)

    def fresh():
        for path in (args.ofx, tmp):
            if args.disk:
                mount_fresh_disk_folder(path, os.path.join(args.work, "disk"))
            else:
                mount_tmpfs(path)

    for name, (path, tree) in archives.items():
        filename = os.path.basename(path)
        url = f"http://127.0.0.1:{PORT}/Win/{filename}"

        def tree_at(place, tree=tree):
            def check(_output):
                got = tree_of(place)
                return None if got == tree else f"left {got} at {place}, expected {tree}"
            return check

        def program_check(output, tree_check=tree_at(bundle)):
            if output != b'{"ok":"Successfully installed Vornix v1.0.0"}\n':
                return f"replied {output[:300]!r}"
            if os.path.exists(os.path.join(tmp, "ambrook-ofx-install")):
                return "the temporary install folder is left"
            return tree_check(output)

        request = json.dumps({"serverUrl": f"http://127.0.0.1:{PORT}/Win/", "filename": filename})
        commands = [
            Command("install_ofx", [invoke, "install_ofx", request], fresh, program_check, env),
            Command("curl | bsdtar", ["sh", "-c", 'curl -s "$1" | bsdtar -xf - -C "$2"', "sh",
                                      url, tmp], fresh, tree_at(unpacked)),
            Command("curl | bsdtar && cp -r",
                    ["sh", "-c", 'curl -s "$1" | bsdtar -xf - -C "$2" && cp -r "$2/$3" "$4/"',
                     "sh", url, tmp, "Vornix.ofx.bundle", args.ofx], fresh, tree_at(bundle)),
            Command("floor", [floor, url, bundle], fresh, tree_at(bundle)),
        ]
        if args.without_cp:
            del commands[2]
        alternate(commands, rounds, warmup, args.work)
        method = FIXTURES[name][0]
        size = os.path.getsize(path)
        report_times(f"install_ofx, fixture {name}: {method}, {tree[0]} files, "
                     f"{tree[2] / 1e6:.1f} MB packed into {size / 1e6:.1f} MB", commands)
        report_ratios(commands[0], commands[1:])
        rss = statistics.median(r.max_rss for r in commands[0].runs)
        print(f"  install_ofx peak RSS: {rss / MIB:.1f} MiB = archive {size / MIB:.1f} MiB "
              f"+ {(rss - size) / MIB:.1f} MiB ({rss / size:.2f} times the archive)")
    for path in (args.ofx, tmp):
        subprocess.run(["umount", path], check=False, stderr=subprocess.DEVNULL)


# --- the fetches --------------------------------------------------------------------------

PEER_TEXT = r"""
import json, sys
text = sys.stdin.buffer.read().decode("utf-8", "replace")
sys.stdout.write(json.dumps({"ok": text}, ensure_ascii=False, separators=(",", ":")) + "\n")
"""

PEER_VERSIONS = r"""
import json, sys
manifest = json.loads(sys.stdin.buffer.read())
records = [{"changelog": e.get("changelog") or "", "filename": e["win"], "version": e["version"]}
           for e in manifest["versions"] if e.get("win") is not None]
sys.stdout.write(json.dumps({"ok": records}, ensure_ascii=False, separators=(",", ":")) + "\n")
"""


def bench_fetches(args, text_path, manifest_path, rounds, warmup):
    python = args.python
    invoke = os.path.join(args.build, "ambrook-invoke")
    with open(text_path, encoding="utf-8") as f:
        text = f.read()
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    records = [{"changelog": e.get("changelog") or "", "filename": e["win"],
                "version": e["version"]} for e in manifest["versions"] if "win" in e]

    def answers(value):
        def check(output):
            try:
                got = json.loads(output)
            except ValueError:
                return f"printed no JSON: {output[:200]!r}"
            return None if got == {"ok": value} else f"printed {output[:200]!r}"
        return check

    text_url = f"http://127.0.0.1:{PORT}/body.txt"
    server_url = f"http://127.0.0.1:{PORT}/OFX/Vornix/Win/"
    manifest_url = f"http://127.0.0.1:{PORT}/OFX/Vornix/OFX-versions.json"
    for title, program, peer, value in [
        (f"fetch_url_text of a {len(text.encode()) / 1e6:.1f} MB body",
         [invoke, "fetch_url_text", json.dumps({"url": text_url})],
         ["sh", "-c", 'curl -s "$1" | "$2" -c "$3"', "sh", text_url, python, PEER_TEXT], text),
        (f"fetch_ofx_versions with {len(records)} versions",
         [invoke, "fetch_ofx_versions", json.dumps({"serverUrl": server_url, "platform": "Win"})],
         ["sh", "-c", 'curl -s "$1" | "$2" -c "$3"', "sh", manifest_url, python, PEER_VERSIONS],
         records),
    ]:
        name = program[1]
        commands = [Command(name, program, check=answers(value)),
                    Command("curl | python3", peer, check=answers(value))]
        alternate(commands, rounds, warmup, args.work)
        report_times(title, commands)
        report_ratios(commands[0], commands[1:])


# --- start-up -----------------------------------------------------------------------------


def process_tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    todo.extend(int(x) for x in f.read().split())
        except OSError:
            pass
    return pids


def pss_of(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


class PageRun:
    def __init__(self, mapped, painted, pss, processes):
        self.mapped, self.painted, self.pss, self.processes = mapped, painted, pss, processes


def start_once(argv, hook, shot):
    """Starts the program, waits for the hook's "painted", measures, ends the program."""
    read_end, write_end = os.pipe()
    env = dict(os.environ, LD_PRELOAD=hook)
    actions = [(os.POSIX_SPAWN_DUP2, write_end, 3),
               (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
    start = time.monotonic_ns()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
    os.close(write_end)
    times = {}
    buffered = b""
    deadline = time.monotonic() + 60
    with os.fdopen(read_end, "rb", buffering=0) as report:
        os.set_blocking(read_end, False)
        while "painted" not in times and time.monotonic() < deadline:
            try:
                chunk = report.read(256)
            except BlockingIOError:
                chunk = None
            if chunk == b"":
                break
            if chunk:
                buffered += chunk
                *lines, buffered = buffered.split(b"\n")
                for line in lines:
                    what, ns = line.decode().split()
                    times[what] = (int(ns) - start) / 1e9
            else:
                time.sleep(0.002)
        pids = process_tree(pid)
        pss = pss_of(pids)
        if shot and "painted" in times:
            subprocess.run(["import", "-window", "root", shot], check=False)
    try:
        os.killpg(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    for _ in range(500):  # the web view's own processes end with the program
        try:
            os.killpg(pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.01)
    else:
        os.killpg(pid, signal.SIGKILL)
    if "painted" not in times or "mapped" not in times:
        fail(f"{argv[0]} did not report its page as painted: {times}")
    return PageRun(times["mapped"], times["painted"], pss, len(pids))


def bench_startup(args, rounds, warmup):
    hook = os.path.join(args.build, "bench", "libbench-paint-hook.so")
    programs = [("ambrook", [os.path.join(args.build, "ambrook")]),
                ("bare WebKitGTK page", [os.path.join(args.build, "bench", "bench-bare-page")])]
    runs = {label: [] for label, _ in programs}
    shots = args.screenshots and os.path.join(args.build, "bench", "screenshots")
    if shots:
        os.makedirs(shots, exist_ok=True)
    for index in range(warmup + rounds):
        order = programs if index % 2 == 0 else programs[::-1]
        for label, argv in order:
            shot = shots and os.path.join(shots, f"{os.path.basename(argv[0])}-{index}.png")
            run = start_once(argv, hook, shot)
            if index >= warmup:
                runs[label].append(run)
    print("\nstart-up: exec until the window is mapped and until the page is painted; "
          "PSS of the program's processes then")
    print(f"  {'program':<24} {'mapped s':<26} {'painted s':<26} {'PSS MiB':<26} processes")
    for label, _ in programs:
        r = runs[label]
        print(f"  {label:<24} {spread([x.mapped for x in r]):<26} "
              f"{spread([x.painted for x in r]):<26} "
              f"{spread([x.pss / MIB for x in r], digits=1):<26} {r[0].processes}")
    program, bare = (runs[label] for label, _ in programs)
    for name in ("mapped", "painted", "pss"):
        pairs = [getattr(a, name) / getattr(b, name) for a, b in zip(program, bare)]
        print(f"  ratio {name} ambrook / bare WebKitGTK page: {spread(pairs, digits=2)}")


# --- main ---------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repo", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--ofx", required=True)
    parser.add_argument("--part", choices=["files", "startup"], required=True)
    parser.add_argument("--quick", action="store_true", help="the small fixture, two rounds")
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--only", default="install,fetch,startup")
    parser.add_argument("--fixtures", default="a,b,d,e")
    parser.add_argument("--keep-fixtures", action="store_true")
    parser.add_argument("--screenshots", action="store_true")
    parser.add_argument("--without-cp", action="store_true", help="leave out the slow cp -r peer")
    parser.add_argument("--disk", action="store_true",
                        help="the install's folders on the build folder's disk, not on tmpfs")
    parser.add_argument("--python", default="python3", help="the peers' python3")
    args = parser.parse_args()
    global TIME_RUN
    TIME_RUN = os.path.join(args.build, "bench", "bench-time-run")
    parts = set(args.only.split(","))
    rounds = args.rounds or (2 if args.quick else 7)
    warmup = 0 if args.quick else 1

    if args.part == "startup":
        if "startup" in parts:
            bench_startup(args, rounds, warmup)
        return
    if not parts & {"install", "fetch"}:
        return
    names = ["s"] if args.quick else args.fixtures.split(",")
    if any(n not in FIXTURES for n in names):
        fail(f"fixtures are some of {','.join(FIXTURES)}")
    folder = os.path.join(args.build, "bench", "fixtures-quick" if args.quick else "fixtures")
    start = time.monotonic()
    archives, text, manifest = make_fixtures(
        args.build, folder, names if "install" in parts else [], args.quick)
    print(f"fixtures ready in {time.monotonic() - start:.1f} s (seed {SEED})")
    server = start_nginx(args.work, folder)
    try:
        if "install" in parts:
            bench_install(args, archives, rounds, warmup)
        if "fetch" in parts:
            bench_fetches(args, text, manifest, rounds, warmup)
    finally:
        server.terminate()
        server.wait()
        if not args.keep_fixtures:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
