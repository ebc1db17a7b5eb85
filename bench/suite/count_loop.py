# A counting loop with integer arithmetic.
import time


def main():
    start = time.perf_counter()
    total = 0
    for i in range(1, 15000001):
        total = total + i * 3 - 2
    elapsed = (time.perf_counter() - start) * 1000
    print(total)
    print(f"time_ms={elapsed:.1f}")


main()
