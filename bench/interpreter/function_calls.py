# A user function called 1 million times.
import time


def add(a, b):
    return a + b


def main():
    total = 0
    for i in range(1, 1000001):
        total = add(total, i)


start = time.perf_counter()
main()
print(round((time.perf_counter() - start) * 1000))
