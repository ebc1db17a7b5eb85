# A string of 1 MB (524,288 UTF-16 units) built by 32,768 concatenations.
import time


def main():
    text = ""
    for i in range(32768):
        text += "0123456789abcdef"


start = time.perf_counter()
main()
print(round((time.perf_counter() - start) * 1000))
