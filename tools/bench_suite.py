#!/usr/bin/env python3
"""Runs the programs of bench/suite/ in Korvex, Python and Lua and compares them.

Each program prints its results, then a last line "time_ms=<number>": the
wall-clock time of its work alone, start-up excluded (Korvex TimerInit and
TimerDiff, Python time.perf_counter, Lua socket.gettime). Lua's os.clock is not
used: it counts processor time, which on a loaded machine leaves out the waits
that the other two clocks include. The result lines of the three must be
identical, or the run fails. Run inside the environment of tools/wine_env.sh
(tools/bench_suite.sh does that).
"""
import argparse
import math
import pathlib
import re
import subprocess
import sys
import tempfile

from run_script_tests import wine_path

SUITE = pathlib.Path(__file__).resolve().parent.parent / "bench" / "suite"
# The order of the table; programs added to the folder but not here come last.
ORDER = ["count_loop", "fib", "calls", "string_build", "string_ops", "bubble_sort",
         "array_2d", "regex", "switch_strings", "file_lines"]
LANGUAGES = ("korvex", "python", "lua")
TIME_LINE = re.compile(r"time_ms=([0-9]+(?:\.[0-9]+)?)")
TIMEOUT_S = 900


class ProgramFailed(Exception):
    pass


def command(language, name, exe):
    if language == "korvex":
        return ["wine", exe, "/ErrorStdOut", "/Korvex3ExecuteScript", wine_path(SUITE / f"{name}.kvx")]
    if language == "python":
        return [sys.executable, str(SUITE / f"{name}.py")]
    return ["lua5.4", str(SUITE / f"{name}.lua")]


def run(language, name, exe):
    """Returns (result lines, milliseconds) of one run of one program."""
    # Output goes to a file, not a pipe: Wine's desktop process inherits the
    # exe's standard output and lives on after it, and would hold a pipe open.
    with tempfile.TemporaryFile() as out:
        try:
            status = subprocess.run(command(language, name, exe), stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=TIMEOUT_S, cwd=SUITE).returncode
        except subprocess.TimeoutExpired:
            raise ProgramFailed(f"{name} ({language}) took longer than {TIMEOUT_S} s")
        out.seek(0)
        # korvex.exe writes in the ANSI code page, 936 under tools/wine_env.sh.
        text = out.read().decode("cp936" if language == "korvex" else "utf-8", errors="replace")
    lines = text.replace("\r\n", "\n").rstrip("\n").split("\n")
    found = TIME_LINE.fullmatch(lines[-1])
    if status != 0 or not found:
        raise ProgramFailed(f"{name} ({language}) exited with {status}, output:\n{text}")
    return lines[:-1], float(found.group(1))


def measure(name, exe, runs):
    """Returns the fastest time of each language, after checking the results."""
    results, best = {}, {}
    for _ in range(runs):
        # The three languages take turns, so that a change in the machine's
        # load falls on all of them alike.
        for language in LANGUAGES:
            lines, ms = run(language, name, exe)
            results.setdefault(language, lines)
            if lines != results[language]:
                raise ProgramFailed(f"{name} ({language}) printed other results in another run")
            best[language] = min(ms, best.get(language, ms))
    if not results["korvex"] == results["python"] == results["lua"]:
        shown = "\n".join(f"  {language}: {results[language]}" for language in LANGUAGES)
        raise ProgramFailed(f"{name}: the results differ\n{shown}")
    print(f"{name}: " + ", ".join(f"{language} {best[language]:.1f} ms" for language in LANGUAGES),
          file=sys.stderr, flush=True)
    return best


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="korvex.exe to run")
    parser.add_argument("--runs", type=int, default=1, help="runs of each program; the fastest counts")
    parser.add_argument("names", nargs="*", help="programs to run (default: all)")
    args = parser.parse_args()
    present = sorted(path.stem for path in SUITE.glob("*.kvx"))
    names = args.names or [n for n in ORDER if n in present] + [n for n in present if n not in ORDER]
    for name in names:
        missing = [f"{name}{suffix}" for suffix in (".kvx", ".py", ".lua") if not (SUITE / f"{name}{suffix}").exists()]
        if missing:
            parser.error("bench/suite has no " + ", ".join(missing))

    rows, failed = [], []
    for name in names:
        try:
            rows.append((name, measure(name, args.exe, max(1, args.runs))))
        except ProgramFailed as failure:
            print(f"FAILED: {failure}", file=sys.stderr, flush=True)
            failed.append(name)

    if rows:
        print("| program | korvex ms | python ms | lua ms | korvex/Python | korvex/Lua |")
        print("|---|---:|---:|---:|---:|---:|")
        for name, ms in rows:
            print(f"| {name} | {ms['korvex']:.1f} | {ms['python']:.1f} | {ms['lua']:.1f} "
                  f"| {ms['korvex'] / ms['python']:.2f} | {ms['korvex'] / ms['lua']:.2f} |")
        by_python = geometric_mean([ms["korvex"] / ms["python"] for _, ms in rows])
        by_lua = geometric_mean([ms["korvex"] / ms["lua"] for _, ms in rows])
        print(f"| **geometric mean** | | | | **{by_python:.2f}** | **{by_lua:.2f}** |")
    if failed:
        print("FAILED: " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
