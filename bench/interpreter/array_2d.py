# Nested loops over a 500 x 500 array: fill it, then sum it.
import time


def main():
    grid = [[""] * 500 for _ in range(500)]
    for row in range(500):
        for column in range(500):
            grid[row][column] = row * column
    total = 0
    for row in range(500):
        for column in range(500):
            total += grid[row][column]


start = time.perf_counter()
main()
print(round((time.perf_counter() - start) * 1000))
