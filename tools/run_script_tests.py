#!/usr/bin/env python3
"""End-to-end tests: runs each script case with the real korvex.exe under Wine.

A case is tests/scripts/<area>/<name>.kvx with:
  <name>.expected  the exact standard output (UTF-8; the exe writes code page 936),
                   with {script}, {dir}, {exe} and {exedir} standing for the Windows
                   paths of the script, its folder, korvex.exe and its folder
  <name>.exit      the expected 32-bit exit code (default 0)
  <name>.cmd       the parameter text, {script} standing for the script's Windows
                   path (default: /ErrorStdOut /Korvex3ExecuteScript {script})
  <name>.setup     a bash script run first, in the case's folder, with
                   KORVEX_EXE_DIR set to the folder of korvex.exe (Linux path)
                   and KORVEX_CASE_PIDS naming a file: processes whose ids it
                   writes there, one a line (a server it started), are ended
                   once the case has run
  <name>.dialog    the caption of a dialog box the case opens: the launcher records
                   the box's text, cancels it, and the text is appended to the
                   output as "[dialog]" followed by the text
  <name>.stdin     bytes written to the case's standard input through a Linux pipe,
                   which is then closed (default: no input, /dev/null)
  <name>.display   the case owns the display (focus, keyboard, mouse, what is on
                   screen): it runs alone, after the cases run side by side
Run inside the environment of tools/wine_env.sh. Ends with "N passed, N failed".
"""
import argparse
import concurrent.futures
import difflib
import os
import pathlib
import signal
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def wine_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def read_optional(path, default=None):
    try:
        return path.read_text(encoding="utf-8")
    except FileNotFoundError:
        return default


def normalise(text):
    return text.replace("\r\n", "\n")


def end_processes(pids_file):
    """Ends the processes a case's setup left running for the case."""
    for line in read_optional(pids_file, "").split():
        try:
            os.kill(int(line), signal.SIGTERM)
        except (ValueError, ProcessLookupError):
            pass
    pids_file.unlink(missing_ok=True)


def run_case(script, exe, launcher, timeout_s, scratch):
    stem = script.with_suffix("")
    cmd = read_optional(stem.with_suffix(".cmd"), "/ErrorStdOut /Korvex3ExecuteScript {script}").strip()
    params = cmd.replace("{script}", wine_path(script))
    expected_out = normalise(read_optional(stem.with_suffix(".expected"), ""))
    expected_exit = int(read_optional(stem.with_suffix(".exit"), "0").strip())
    caption = read_optional(stem.with_suffix(".dialog"))
    stdin_file = stem.with_suffix(".stdin")
    stdin_bytes = stdin_file.read_bytes() if stdin_file.exists() else None
    base = pathlib.Path(scratch) / str(abs(hash(str(script))))
    pids_file = base.with_suffix(".pids")
    setup = stem.with_suffix(".setup")
    if setup.exists():
        try:
            subprocess.run(["bash", str(setup)], cwd=script.parent, check=True, timeout=60,
                           env=dict(os.environ, KORVEX_EXE_DIR=str(pathlib.Path(exe).resolve().parent),
                                    KORVEX_CASE_PIDS=str(pids_file)))
        except Exception:
            end_processes(pids_file)
            raise
    result_file, command_file = base.with_suffix(".result"), base.with_suffix(".cmdline")
    command_file.write_text(f'"{wine_path(exe)}" {params}'.rstrip(), encoding="utf-8")

    args = ["wine", str(launcher), wine_path(result_file), str(int(timeout_s * 1000)), wine_path(command_file)]
    if caption is not None:
        args.append(caption.strip())
    # Output goes to files, not pipes: a process that inherited the stream and
    # lives on (Wine's services, a script's child) must not hold the case open.
    out_file, err_file = base.with_suffix(".out"), base.with_suffix(".err")
    try:
        with open(out_file, "wb") as out, open(err_file, "wb") as err:
            # Input is fed through a real pipe that closes once written, as a shell
            # pipe does (a file would behave differently).
            subprocess.run(args, input=stdin_bytes, stdin=None if stdin_bytes is not None else subprocess.DEVNULL,
                           stdout=out, stderr=err, timeout=timeout_s + 30, cwd=script.parent)
    finally:
        end_processes(pids_file)
    stdout, stderr = out_file.read_bytes(), err_file.read_bytes()
    output = normalise(stdout.decode("cp936", errors="replace"))
    record = result_file.read_text(encoding="utf-8", errors="replace") if result_file.exists() else ""
    first, _, rest = record.partition("\n")
    if rest.startswith("dialog\n"):
        output += "[dialog]\n" + normalise(rest[len("dialog\n"):])
    # Paths depend on where the clone lives: expected files name them by placeholder.
    for path, name in ((script, "{script}"), (exe, "{exe}"), (pathlib.Path(exe).parent, "{exedir}"),
                       (script.parent, "{dir}")):
        output = output.replace(wine_path(path), name)
    problems = []
    if first == "timeout":
        problems.append(f"timed out after {timeout_s} s")
    elif not first.startswith("exit "):
        problems.append("no exit code recorded: " + stderr.decode(errors="replace").strip()[-500:])
    else:
        code = int(first[5:])
        if code != expected_exit:
            problems.append(f"exit code {code}, expected {expected_exit}")
    if output != expected_out:
        diff = difflib.unified_diff(expected_out.splitlines(True), output.splitlines(True),
                                    "expected", "actual")
        problems.append("output differs:\n" + "".join(diff))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", default=ROOT / "build/windows/korvex.exe")
    parser.add_argument("--launcher", default=ROOT / "build/windows/korvex_launch.exe")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("filters", nargs="*", help="run only cases whose path contains one of these")
    args = parser.parse_args()

    cases = sorted((ROOT / "tests/scripts").rglob("*.kvx"))
    if args.filters:
        cases = [c for c in cases if any(f in str(c) for f in args.filters)]
    passed = failed = 0

    def attempt(case, scratch):
        try:
            return run_case(case, args.exe, args.launcher, args.timeout, scratch)
        except Exception as error:  # a broken case must not hide the others
            return [f"runner error: {error!r}"]

    def report(label, case, problems):
        print(f"{label} {case.relative_to(ROOT / 'tests/scripts')}")
        for p in problems:
            print("    " + p.replace("\n", "\n    "))

    with tempfile.TemporaryDirectory() as scratch:
        shared = [c for c in cases if not c.with_suffix(".display").exists()]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = dict(zip(shared, pool.map(lambda c: attempt(c, scratch), shared)))
        for case in cases:
            if case not in results:
                results[case] = attempt(case, scratch)
        # Wine on a loaded machine now and then loses a race no Windows run
        # would: a failed case runs once more, alone, and a pass then is
        # reported as FLAKY (with the first failure) but counted as passed.
        for case in cases:
            problems = results[case]
            if not problems:
                passed += 1
            elif not attempt(case, scratch):
                passed += 1
                report("FLAKY (passed when run again alone)", case, problems)
            else:
                failed += 1
                report("FAIL", case, problems)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
