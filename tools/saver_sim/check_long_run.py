#!/usr/bin/env python3
"""Runs saver-sim for many ticks and checks that every node's Direction and Up
are still unit length and orthogonal and that nothing is NaN."""
import json
import math
import subprocess
import sys
import time


def main():
    sim, ticks, rot = sys.argv[1], sys.argv[2], sys.argv[3]
    start = time.monotonic()
    out = subprocess.run([sim, "--ticks", ticks, "--rot", rot], check=True, capture_output=True, text=True).stdout
    seconds = time.monotonic() - start
    state = json.loads(out, parse_constant=lambda c: float(c))

    def numbers(o):
        if isinstance(o, dict):
            for v in o.values():
                yield from numbers(v)
        elif isinstance(o, list):
            for v in o:
                yield from numbers(v)
        elif isinstance(o, float):
            yield o

    bad = [x for x in numbers(state) if math.isnan(x)]
    worst_len = worst_dot = 0.0
    for node in state["nodes"].values():
        d, u = node["direction"], node["up"]
        worst_len = max(worst_len, abs(math.hypot(*d) - 1), abs(math.hypot(*u) - 1))
        worst_dot = max(worst_dot, abs(sum(a * b for a, b in zip(d, u))))
    print(f"rot {rot}: {state['ticks']} ticks in {seconds:.2f} s; worst |len-1| {worst_len:.3g}, "
          f"worst |D.U| {worst_dot:.3g}, NaN {len(bad)}")
    ok = state["ticks"] == int(ticks) and not bad and worst_len <= 1e-5 and worst_dot <= 1e-4
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
