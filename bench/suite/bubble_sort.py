# Bubble sort of 3000 pseudo-random numbers, three times over.
import time


def main():
    start = time.perf_counter()
    size = 3000
    values = [0] * size
    seed = 1
    weighted = 0
    for _ in range(3):
        for i in range(size):
            seed = (seed * 75 + 74) % 65537
            values[i] = seed
        for last in range(size - 1, 0, -1):
            for j in range(last):
                if values[j] > values[j + 1]:
                    swap = values[j]
                    values[j] = values[j + 1]
                    values[j + 1] = swap
        for i in range(size):
            weighted += i * values[i]
    elapsed = (time.perf_counter() - start) * 1000
    print(values[0])
    print(values[size - 1])
    print(weighted)
    print(f"time_ms={elapsed:.1f}")


main()
