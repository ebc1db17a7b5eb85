# Splitting, replacing and searching a line of words.
import time


def main():
    start = time.perf_counter()
    line = "alpha,beta,gamma,delta,epsilon,zeta,eta,theta,iota,kappa"
    fields = 0
    length = 0
    found = 0
    for i in range(1, 1200001):
        parts = line.split(",")
        fields += len(parts)
        replaced = line.replace("eta", "ETA")
        length += len(replaced)
        found += replaced.find(parts[i % 10]) + 1
    elapsed = (time.perf_counter() - start) * 1000
    print(fields)
    print(length)
    print(found)
    print(f"time_ms={elapsed:.1f}")


main()
