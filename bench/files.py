# The Python side of bench/files.cpp: the same file work in the folder given
# as the argument, printed as "name milliseconds" lines.
import os
import sys
import time

LINES = 1000000
folder = sys.argv[1]


def measure(name, work):
    start = time.perf_counter()
    work()
    print(f"{name} {(time.perf_counter() - start) * 1000:.1f}")


def write_lines(path, encoding):
    with open(path, "w", encoding=encoding, newline="") as f:
        for i in range(LINES):
            f.write((str(1000000 + i) + ": the quick brown fox jumps over the lazy dog")[:49] + "\u00e9")
            f.write("\r\n")


def read_lines(path, encoding):
    units = 0
    with open(path, encoding=encoding, newline="") as f:
        for line in f:
            units += len(line.rstrip("\r\n"))
    assert units == LINES * 50


for name, encoding in (("ansi", "cp1252"), ("utf8", "utf-8")):
    path = os.path.join(folder, "py_" + name)
    measure("write_lines_" + name, lambda: write_lines(path, encoding))
    measure("read_lines_" + name, lambda: read_lines(path, encoding))
    os.remove(path)

whole = os.path.join(folder, "py_whole")
with open(whole, "wb") as f:
    f.write(b"x" * (100 * 1024 * 1024))
text = None


def read_whole():
    global text
    with open(whole, encoding="cp1252", newline="") as f:
        text = f.read()


def write_whole():
    with open(whole, "w", encoding="utf-8", newline="") as f:
        f.write(text)


measure("read_whole_100mb", read_whole)
measure("write_whole_100mb", write_whole)
os.remove(whole)
