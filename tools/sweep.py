#!/usr/bin/env python3
"""Hostile-argument sweep of korvex.exe under Wine (run it through tools/sweep.sh).

Every built-in of source/builtin_names.cpp is called with every value of
tools/sweep_values.txt in every argument position up to the eighth (the
other positions hold the benign 1), and once more with its maximum argument
count when that is larger; --quick takes the values marked q in the first
three positions and the last. Each call is a script of its own, run by
korvex.exe with a time limit. A call ends as:
  ok            exit code 0
  script error  another exit code (a reported error)
  crash         an exception exit code (0xC0000005 and friends) or none
  hang          more than --timeout seconds (20) of processor time, or six
                times that on the clock (waited, for the built-ins the values
                file lists under @waits: Sleep, *Wait, dialogs)
  memory        the exe's peak resident memory passed 2 GB (it is killed)
  not built     a benign call reports the catalogue's "no such function"
                message: the built-in is counted once and skipped

The sweep calls destructive built-ins with hostile arguments, so it runs in
Wine prefixes of its own from which every drive but C: is removed (Wine's Z:
is the whole Linux file system, and Wine adds COM ports at each start), with
every link that leaves the prefix replaced by an empty folder, no sound
drivers, its own HOME, XDG folders and X display (tools/sweep.sh), and the
working folder C:\\sweep. Each worker has a prefix and a wineserver of its
own. After a call of a built-in on the @reset list of the values file, the
programs it left running are killed and the scratch folder is copied back
(the whole prefix when anything outside it is missing); after a hang, a
crash or a memory finding the worker's Wine session ends and its prefix is
copied afresh, so no later call sees the damage.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
MEMORY_LIMIT = 2 << 30
MAX_SWEPT_POSITION = 8
# A call may use --timeout seconds of processor time and this many times as
# much time on the clock (a blocked call): the machines are shared.
WALL_FACTOR = 6
OUTCOMES = ["ok", "script error", "crash", "hang", "waited", "memory", "not built"]


def read_table():
    """(name, min, max) rows of the runtime's own built-in table."""
    text = (ROOT / "source/builtin_names.cpp").read_text(encoding="utf-8")
    rows = [(n, int(a), int(b)) for n, a, b in re.findall(r'\{u"([A-Z]+)",\s*(\d+),\s*(\d+)\}', text)]
    if len(rows) < 300:
        sys.exit("could not read the built-in table")
    return rows


def core_builtins():
    """Names the language core serves (it builds natively as well): the
    {u"NAME", min, max, handler} rows of its families."""
    names = set()
    for path in (ROOT / "interp").rglob("*.cpp"):
        names.update(re.findall(r'\{u"([A-Z]+)",\s*\d+,\s*\d+,', path.read_text(encoding="utf-8")))
    return names


def read_no_such_function_message():
    text = (ROOT / "host/message_catalogue.cpp").read_text(encoding="utf-8")
    match = re.search(r'\{184,\s*u"([^"]+)"\}', text)
    if not match:
        sys.exit("could not find message 184 in the catalogue")
    return match.group(1)


def read_values(path):
    values, lists = [], {"@waits": set(), "@skip": set(), "@reset": set()}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("@"):
            words = line.split()
            lists.setdefault(words[0], set()).update(w.upper() for w in words[1:])
            continue
        parts = [p.strip() for p in line.split("|", 2)]
        if len(parts) == 3:
            values.append({"label": parts[0], "quick": parts[1] == "q", "statement": parts[2]})
    return values, lists


def call_line(name, count, position):
    args = ", ".join("$v" if i == position else "1" for i in range(1, count + 1))
    return f"$r = {name}({args})"


def shapes(minimum, maximum, cap):
    """(position, argument count) pairs: each position up to the cap with as
    few arguments as it needs, then the maximum count once."""
    result = [(p, max(p, minimum)) for p in range(1, min(maximum, cap) + 1)]
    if maximum > cap:
        result.append((maximum, maximum))
    return result


def is_exception_code(code):
    # NTSTATUS errors (0xC...) are what a crashed Windows process exits with;
    # 0x80000003 is a breakpoint. Exit codes a script chooses reach these only
    # through Exit with such a number, which the sweep never writes.
    return code >= 0xC0000000 or code in (0x80000003, 0x80000001)


class Prefix:
    """A Wine prefix of one worker with its own wineserver."""

    def __init__(self, template, home, index):
        self.template = template
        self.dir = home / f"worker{index}"
        self.prefix = self.dir / "prefix"
        self.index = index
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix))

    @property
    def drive_c(self):
        return self.prefix / "drive_c"

    def start(self):
        self.stop()
        if self.prefix.exists():
            shutil.rmtree(self.prefix, ignore_errors=True)
        self.dir.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cp", "-a", str(self.template), str(self.prefix)], check=True)
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        # The first program starts Wine's services; do it here, not inside a
        # timed call. Wine's mount manager may add drives at start-up: they go
        # again before anything is swept.
        subprocess.run(["wine", "cmd.exe", "/c", "exit"], env=self.env, cwd=self.drive_c / "sweep",
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        confine(self.prefix)

    def refresh(self):
        """After a call that may have changed files or started processes:
        ends what the call left running and puts the scratch folder back;
        a prefix that lost anything outside it is copied afresh."""
        for pid in wine_processes(self.prefix):
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        scratch = self.drive_c / "sweep"
        subprocess.run(["rm", "-rf", str(scratch)])
        subprocess.run(["cp", "-a", str(self.template / "drive_c/sweep"), str(scratch)], check=True)
        sentinels = ("korvex/korvex.exe", "korvex/korvex_launch.exe", "scripts", "windows/system32/kernel32.dll",
                     "windows/system32/cmd.exe")
        if not all((self.drive_c / s).exists() for s in sentinels) or len(list(self.prefix.glob("*.reg"))) < 3:
            self.start()

    def stop(self):
        if self.prefix.exists():
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            # Wine's services outlive a killed wineserver: without this every
            # fresh copy of the prefix would leave a set of them behind.
            for pid in wine_processes(self.prefix, services_too=True):
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass


# Wine's own processes of a prefix, which live as long as its wineserver.
WINE_SERVICES = (b"services.exe", b"winedevice.exe", b"plugplay.exe", b"explorer.exe", b"svchost.exe",
                 b"rpcss.exe", b"conhost.exe", b"tabtip.exe", b"start.exe")


def wine_processes(prefix, services_too=False):
    """Linux pids of the programs running in `prefix`, Wine's services aside
    unless asked for."""
    needle = b"WINEPREFIX=" + str(prefix).encode() + b"\0"
    pids = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if needle not in f.read():
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0].lower()
        except OSError:
            continue
        # The server runs as wineserver64 on 64-bit installs: killing it
        # orphans a whole set of services and the next call starts another.
        name = program.replace(b"\\", b"/").rsplit(b"/", 1)[-1]
        if services_too or not (name in WINE_SERVICES or name.startswith(b"wineserver")):
            pids.append(int(pid))
    return pids


def confine(prefix):
    """Leaves the prefix only drive C: and no link out of it."""
    devices = prefix / "dosdevices"
    for entry in devices.iterdir():
        if entry.name != "c:":
            entry.unlink()
    if os.readlink(devices / "c:") != "../drive_c":
        sys.exit("drive C: of the sweep prefix does not point into it")
    inside = str(prefix.resolve()) + "/"
    for path in sorted((prefix / "drive_c").rglob("*")):
        if path.is_symlink() and not (str(path.resolve()) + "/").startswith(inside):
            was_dir = path.is_dir()
            path.unlink()
            if was_dir:
                path.mkdir()


def make_template(source, target, exe_dir):
    if target.exists():
        shutil.rmtree(target)
    subprocess.run(["cp", "-a", str(source), str(target)], check=True)
    confine(target)
    drive_c = target / "drive_c"
    (drive_c / "korvex").mkdir()
    for exe in ("korvex.exe", "korvex_launch.exe"):
        shutil.copy2(exe_dir / exe, drive_c / "korvex" / exe)
    # The scratch folder the values' paths name, with something in it to find,
    # open, copy and delete.
    scratch = drive_c / "sweep"
    (scratch / "sub" / "deeper").mkdir(parents=True)
    (scratch / "1").write_text("one\r\n")
    (scratch / "a.txt").write_text("[1]\r\n1=1\r\n")
    (scratch / "sub" / "b.ini").write_text("[s]\r\nk=v\r\n")
    (drive_c / "scripts").mkdir()


class Sweep:
    def __init__(self, args, template, home, lists, message):
        self.args = args
        self.lists = lists
        self.message = message
        self.prefixes = [Prefix(template, home, i) for i in range(args.jobs)]
        self.free = list(self.prefixes)
        self.lock = threading.Lock()
        self.counts = dict.fromkeys(OUTCOMES, 0)
        self.findings = []
        self.not_built = []
        self.done = 0
        self.total = 0
        self.deadline = None

    def run_all(self, rows, values, cap):
        """Probes every built-in, then runs the calls of those that are built."""
        with concurrent.futures.ThreadPoolExecutor(len(self.prefixes)) as pool:
            list(pool.map(lambda p: p.start(), self.prefixes))
            print(f"probing {len(rows)} built-ins", flush=True)
            built = dict(zip((r[0] for r in rows), pool.map(self.probe, rows)))
            self.not_built = [r[0] for r in rows if built[r[0]] == "not built"]
            # First position of every built-in, then the second, and so on,
            # and within a position the built-ins of the language core last
            # (the native sweep covers them under the sanitizers): a sweep
            # cut short has touched as much as it could.
            core = core_builtins()
            jobs = sorted(((name, position, count, value)
                           for name, minimum, maximum in rows if built[name] == "built"
                           for position, count in shapes(minimum, maximum, cap) for value in values),
                          key=lambda job: (job[1], job[0] in core))
            self.total = len(jobs)
            print(f"{len(rows) - len(self.not_built)} built, {len(self.not_built)} not built; "
                  f"{len(jobs)} calls of {len(values)} values", flush=True)
            list(pool.map(self.call, jobs))
        return jobs

    def stop_now(self):
        self.deadline = 0

    def out_of_time(self):
        return self.deadline is not None and time.monotonic() > self.deadline

    def take(self):
        with self.lock:
            return self.free.pop()

    def give(self, prefix):
        with self.lock:
            self.free.append(prefix)

    def run_script(self, prefix, script, timeout):
        """Runs one script: (outcome, detail, output).

        korvex.exe runs straight under wine, which passes on only the low
        byte of its exit code: 0 is ok and 1 a script error (what the error
        reporters and failures end with). Anything else runs again through
        korvex_launch.exe, which records the full code, so that only the
        rare exits pay for a second Wine program."""
        tag = f"w{prefix.index}"
        scripts = prefix.drive_c / "scripts"
        (scripts / f"{tag}.kvx").write_text(script, encoding="utf-8-sig")
        command = ["C:\\korvex\\korvex.exe", "/ErrorStdOut", "/Korvex3ExecuteScript", f"C:\\scripts\\{tag}.kvx"]
        outcome, detail, code, output = self.run_wine(prefix, command, f"C:\\scripts\\{tag}.kvx", timeout)
        if outcome != "exit" or code in (0, 1):
            return self.classify(outcome, detail, code, output)
        record_path = scripts / f"{tag}.result"
        record_path.unlink(missing_ok=True)
        (scripts / f"{tag}.cmd").write_text(" ".join(f'"{c}"' if " " in c else c for c in command), encoding="utf-8")
        launcher = ["C:\\korvex\\korvex_launch.exe", f"C:\\scripts\\{tag}.result",
                    str(int(timeout * WALL_FACTOR * 1000)), f"C:\\scripts\\{tag}.cmd"]
        outcome, detail, _, output = self.run_wine(prefix, launcher, f"C:\\scripts\\{tag}.kvx", timeout + 10 / WALL_FACTOR)
        record = record_path.read_text(encoding="utf-8", errors="replace") if record_path.exists() else ""
        first = record.partition("\n")[0]
        if outcome == "exit" and first == "timeout":
            outcome, detail = "hang", f"no end within {timeout * WALL_FACTOR:g} s"
        elif outcome == "exit" and first.startswith("exit "):
            code = int(first[5:]) & 0xFFFFFFFF
        elif outcome == "exit":
            outcome, detail = "crash", f"low byte {code}, then no exit code recorded"
        return self.classify(outcome, detail, code, output)

    @staticmethod
    def classify(outcome, detail, code, output):
        if outcome != "exit":
            return outcome, detail, output
        if is_exception_code(code):
            return "crash", f"exit code 0x{code:08X}", output
        if code == 0:
            return "ok", "", output
        return "script error", f"exit code {code}: " + output.strip()[:200], output

    def run_wine(self, prefix, command, script_path, timeout):
        """One Wine program in the worker's prefix, its memory watched:
        ("exit", "", low byte or full code, output), ("hang", ...) or ("memory", ...)."""
        out_path = prefix.dir / "out"
        usage = {"peak": 0, "cpu": 0.0}
        finished = threading.Event()
        watcher = threading.Thread(target=watch, args=(script_path, usage, finished, timeout))
        watcher.start()
        code = None
        try:
            with open(out_path, "wb") as out:
                # Output goes to a file: a process that inherits the stream
                # and lives on must not hold the call open.
                code = subprocess.run(["wine"] + command, env=prefix.env, cwd=prefix.drive_c / "sweep",
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                      timeout=timeout * WALL_FACTOR).returncode
        except subprocess.TimeoutExpired:
            pass
        finally:
            finished.set()
            watcher.join()
        output = out_path.read_bytes().decode("cp936", errors="replace")
        if usage["peak"] > MEMORY_LIMIT:
            return "memory", f"resident memory passed {usage['peak'] >> 20} MB", None, output
        if usage["cpu"] > timeout:
            return "hang", f"more than {timeout:g} s of processor time", None, output
        if code is None:
            # The whole Wine session of the worker goes: start() after a hang
            # ends every process the call left behind.
            return "hang", f"no end within {timeout * WALL_FACTOR:g} s", None, output
        return "exit", "", code, output

    def probe(self, row):
        """One benign call: is the built-in there at all?"""
        name, minimum, _ = row
        if self.out_of_time():
            return "not probed"
        prefix = self.take()
        try:
            script = call_line(name, minimum, 0) + "\n"
            outcome, detail, output = self.run_script(prefix, script, self.args.timeout)
            if self.message in output:
                return "not built"
            if outcome in ("hang", "crash", "memory"):
                prefix.start()
            elif name in self.lists["@reset"]:
                prefix.refresh()
            return "built"
        finally:
            self.give(prefix)

    def call(self, job):
        name, position, count, value = job
        if self.out_of_time():
            return
        prefix = self.take()
        try:
            script = value["statement"] + "\n" + call_line(name, count, position) + "\n"
            outcome, detail, _ = self.run_script(prefix, script, self.args.timeout)
            if outcome == "hang" and name in self.lists["@waits"]:
                outcome = "waited"
            if outcome in ("hang", "waited", "crash", "memory"):
                prefix.start()
            elif name in self.lists["@reset"]:
                prefix.refresh()
        finally:
            self.give(prefix)
        with self.lock:
            self.counts[outcome] += 1
            self.done += 1
            if outcome in ("crash", "hang", "memory", "waited"):
                finding = (outcome, name, position, count, value["label"], detail, script)
                self.findings.append(finding)
                if outcome != "waited":
                    print_finding(finding)
            if self.done % 50 == 0 or self.done == self.total:
                figures = ", ".join(f"{k} {v}" for k, v in self.counts.items() if v)
                print(f"[{self.done}/{self.total}] {name}: {figures}", flush=True)


def watch(script_path, usage, finished, cpu_limit):
    """Polls the korvex.exe that runs `script_path`: its peak resident memory
    and the processor time it used. Past either limit it is killed, so a
    call that spins is caught by its own processor time, which a loaded
    machine does not stretch."""
    needle = script_path.encode()
    ticks = os.sysconf("SC_CLK_TCK")
    while not finished.wait(0.1):
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    cmdline = f.read()
                if needle not in cmdline or b"korvex.exe" not in cmdline:
                    continue
                with open(f"/proc/{pid}/status") as f:
                    status = f.read()
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rpartition(")")[2].split()
            except OSError:
                continue
            match = re.search(r"VmHWM:\s+(\d+) kB", status)
            if match:
                usage["peak"] = max(usage["peak"], int(match.group(1)) * 1024)
            # utime and stime, fields 14 and 15 of stat (11 and 12 after the name).
            usage["cpu"] = max(usage["cpu"], (int(fields[11]) + int(fields[12])) / ticks)
            if usage["peak"] > MEMORY_LIMIT or usage["cpu"] > cpu_limit:
                try:
                    os.kill(int(pid), 9)
                except OSError:
                    pass


def print_finding(finding):
    outcome, name, position, count, label, detail, script = finding
    print(f"{outcome.upper()}: {name} argument {position} of {count} = {label}: {detail}")
    for line in script.splitlines():
        print("    " + line)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe-dir", type=pathlib.Path, default=ROOT / "build/windows")
    parser.add_argument("--prefix-template", type=pathlib.Path, required=True,
                        help="a ready Wine prefix to copy (tools/wine_env.sh makes one)")
    parser.add_argument("--home", type=pathlib.Path, required=True, help="the sweep's own scratch folder")
    parser.add_argument("--values", type=pathlib.Path, default=ROOT / "tools/sweep_values.txt")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--quick", action="store_true",
                        help="only the values marked q, in the first three positions and the last")
    parser.add_argument("--minutes", type=float, help="start no call after this many minutes from the start; report what ran")
    parser.add_argument("names", nargs="*", help="only built-ins whose name contains one of these")
    args = parser.parse_args()

    values, lists = read_values(args.values)
    cap = MAX_SWEPT_POSITION
    if args.quick:
        values = [v for v in values if v["quick"]]
        cap = 3
    rows = [r for r in read_table() if r[0] not in lists["@skip"]]
    if args.names:
        rows = [r for r in rows if any(n.upper() in r[0] for n in args.names)]
    message = read_no_such_function_message()

    deadline = time.monotonic() + args.minutes * 60 if args.minutes else None
    template = args.home / "template"
    make_template(args.prefix_template, template, args.exe_dir)
    sweep = Sweep(args, template, args.home, lists, message)
    sweep.deadline = deadline
    # Stopped from outside, the sweep still ends its workers' Wine sessions:
    # their wineservers are persistent and would outlive it.
    signal.signal(signal.SIGTERM, lambda *_: sweep.stop_now())
    try:
        jobs = sweep.run_all(rows, values, cap)
    finally:
        for prefix in sweep.prefixes:
            prefix.stop()

    sweep.counts["not built"] = len(sweep.not_built)
    waited = [f for f in sweep.findings if f[0] == "waited"]
    print("\nwaited by design (time limit reached):")
    for _, name, position, count, label, _, _ in waited:
        print(f"    {name} argument {position} of {count} = {label}")
    print("\nnot built: " + " ".join(sweep.not_built))
    print("\nfindings:")
    for finding in sweep.findings:
        if finding[0] != "waited":
            print_finding(finding)
    print()
    if sweep.done < len(jobs) or not jobs:
        print(f"stopped early: {sweep.done} of {len(jobs)} calls ran")
    print(f"{'calls':<14}{sweep.done + len(sweep.not_built):>10}")
    for outcome in OUTCOMES:
        print(f"{outcome:<14}{sweep.counts[outcome]:>10}")
    bad = sweep.counts["crash"] + sweep.counts["hang"] + sweep.counts["memory"]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
