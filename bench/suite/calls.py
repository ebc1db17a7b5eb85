# Six million calls of a user function with three arguments.
import time


def mix(a, b, c):
    return a + b - c


def main():
    start = time.perf_counter()
    total = 0
    for i in range(1, 6000001):
        total = mix(total, i, 1)
    elapsed = (time.perf_counter() - start) * 1000
    print(total)
    print(f"time_ms={elapsed:.1f}")


main()
