# A regular expression matched against a set of lines in a loop.
import re
import time


def main():
    lines = []
    for k in range(100):
        if k % 5 == 0:
            lines.append(f"user{k} anonymous")
        else:
            lines.append(f"user{k} id={k * 7} ok")
    start = time.perf_counter()
    pattern = re.compile(r"id=(\d+)")
    matched = 0
    total = 0
    for _ in range(20000):
        for line in lines:
            found = pattern.search(line)
            if found:
                matched += 1
                total += int(found.group(1))
    elapsed = (time.perf_counter() - start) * 1000
    print(matched)
    print(total)
    print(f"time_ms={elapsed:.1f}")


main()
