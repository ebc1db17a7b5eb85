# A long string built by appending a piece with a number at each step.
import time


def main():
    start = time.perf_counter()
    text = ""
    for i in range(1, 4000001):
        text += "item " + str(i) + ";"
    elapsed = (time.perf_counter() - start) * 1000
    print(len(text))
    print(text[-30:])
    print(f"time_ms={elapsed:.1f}")


main()
