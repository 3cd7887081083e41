#!/usr/bin/env python3
"""The rows behind a USB-serial adapter alone, natively and under Wine, one
run side by side, on a small image: no adapter, a 16 ms latency timer, the
same with devsim's model of the event character, a 1 ms timer. Prints the
seconds and the ratio to no adapter; the full benchmark (run.py) has the same rows on its larger image.

  bench/adapter_rows.py --linux build/linux [--mingw build/mingw] [--size KIB]

Takes the programs of the given build directories (lintor-cli, devsim,
lintor-cli.exe), so it needs no benchmark build of its own.
"""

import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing beside the sources in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402

RECORD = 16  # data bytes a line: the image of many short lines that feels the timer most


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linux", required=True, help="native build directory")
    parser.add_argument("--mingw", help="Windows cross build directory (rows under Wine)")
    parser.add_argument("--size", type=int, default=8, help="image size in KiB (default 8)")
    parser.add_argument("--rounds", type=int, default=3,
                        help="updates per row, the rows taking turns; the median counts "
                             "(default 3)")
    parser.add_argument("--work", help="scratch directory")
    args = parser.parse_args()
    linux = os.path.abspath(args.linux)
    tools = run.Tools(cli=os.path.join(linux, "cli", "lintor-cli"), bench="",
                      devsim=os.path.join(linux, "tools", "devsim", "devsim"),
                      cli_exe=os.path.join(os.path.abspath(args.mingw), "cli", "lintor-cli.exe")
                      if args.mingw else None, bench_exe=None)
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="lintor-adapter-"))
    image = run.make_image(work, args.size * run.KIB, RECORD)
    bound = run.wire_bound(image, run.BAUD)
    paced = ["--baud", str(run.BAUD)] + run.DEVSIM_AT_ONCE
    platforms = ["native"] + (["wine"] if args.mingw else [])
    prefix = run.LazyWinePrefix(os.path.join(work, "wineprefix"))
    print("image: %d KiB, %d lines; wire bound %.2f s" % (args.size, bound.lines, bound.bound_s))
    walls = {}
    try:
        # The rows take turns, so that the rest of the machine weighs on each alike.
        for _ in range(args.rounds):
            for label, bridge in run.ADAPTER_ROWS:
                for name in platforms:
                    wine = prefix.get() if name == "wine" else None
                    row = run.update(tools, work, "adapter-%s-%s" % (label, name), image,
                                     paced + bridge, wine)
                    walls.setdefault((label, name), []).append(row["wall_s"])
                    print("  %-11s %-6s %.2f s" % (label, name, row["wall_s"]), flush=True)
    finally:
        prefix.close()
    medians = {key: run.median(values) for key, values in walls.items()}
    print("\n| adapter | platform | update (s), median of %d | x no adapter |" % args.rounds)
    print("|---|---|---:|---:|")
    for label, _ in run.ADAPTER_ROWS:
        for name in platforms:
            wall = medians[(label, name)]
            print("| %s | %s | %.2f | %.3f |" % (label, name, wall,
                                                 wall / medians[("0ms", name)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
