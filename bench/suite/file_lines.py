# 200,000 lines written to a temporary file and read back one by one, in
# ten rounds.
import os
import tempfile
import time


def main():
    path = os.path.join(tempfile.gettempdir(), "korvex_bench_lines.txt")
    start = time.perf_counter()
    count = 0
    length = 0
    for _ in range(10):
        with open(path, "w") as out:
            for i in range(1, 200001):
                out.write("line " + str(i) + " of the benchmark file\n")
        with open(path) as source:
            for line in source:
                count += 1
                length += len(line.rstrip("\n"))
    elapsed = (time.perf_counter() - start) * 1000
    os.remove(path)
    print(count)
    print(length)
    print(f"time_ms={elapsed:.1f}")


main()
