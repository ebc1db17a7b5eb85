# A 2-D array filled row by row, then summed column by column.
import time


def main():
    start = time.perf_counter()
    rows = 1500
    columns = 1500
    grid = [[0] * columns for _ in range(rows)]
    for r in range(rows):
        for c in range(columns):
            grid[r][c] = r * 2 + c
    total = 0
    for c in range(columns):
        for r in range(rows):
            total += grid[r][c] * (c + 1)
    elapsed = (time.perf_counter() - start) * 1000
    print(grid[rows - 1][columns - 1])
    print(total)
    print(f"time_ms={elapsed:.1f}")


main()
