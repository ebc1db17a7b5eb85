# A counting loop of 10 million iterations.
import time


def main():
    count = 0
    for i in range(1, 10000001):
        count += 1


start = time.perf_counter()
main()
print(round((time.perf_counter() - start) * 1000))
