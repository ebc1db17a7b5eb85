# A switch on strings: a list of words run through a chain of cases.
import time


def main():
    start = time.perf_counter()
    words = ["north", "south", "east", "west", "up", "down", "left", "right", "forward", "back"]
    score = 0
    other = 0
    for _ in range(1000000):
        for word in words:
            match word:
                case "north":
                    score += 1
                case "south":
                    score += 2
                case "east":
                    score += 3
                case "west":
                    score += 4
                case "up":
                    score += 5
                case "down":
                    score += 6
                case "left":
                    score += 7
                case "right":
                    score += 8
                case _:
                    other += 1
    elapsed = (time.perf_counter() - start) * 1000
    print(score)
    print(other)
    print(f"time_ms={elapsed:.1f}")


main()
