# Recursive Fibonacci: about 18 million calls.
import time


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def main():
    start = time.perf_counter()
    result = fib(34)
    elapsed = (time.perf_counter() - start) * 1000
    print(result)
    print(f"time_ms={elapsed:.1f}")


main()
