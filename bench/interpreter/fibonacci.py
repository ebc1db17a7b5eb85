# Recursive Fibonacci of 25: about 250,000 calls.
import time


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


start = time.perf_counter()
fib(25)
print(round((time.perf_counter() - start) * 1000))
