# The Python side of bench/strings.cpp: the same string work, printed as
# "name milliseconds" lines for the C++ benchmark to show side by side.
import re
import time


def measure(name, times, work):
    start = time.perf_counter()
    for _ in range(times):
        work()
    print(f"{name} {(time.perf_counter() - start) * 1000:.1f}")


def build():
    text = ""
    for _ in range(100000):
        text += "abcdefghij"
    return text


start = time.perf_counter()
text = build()
print(f"build {(time.perf_counter() - start) * 1000:.1f}")
measure("replace_exact", 100, lambda: text.replace("cde", "XY"))
measure("replace_nocase", 100, lambda: re.sub("cde", "XY", text, flags=re.IGNORECASE))
measure("split", 100, lambda: text.split("j"))
measure("regexp", 100000, lambda: re.findall(r"(\w+)=(\w+)", "key=value; other=thing"))
measure("format", 100000, lambda: "%05d|%-8s|%.3f" % (42, "name", 3.14159))
