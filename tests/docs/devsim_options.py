#!/usr/bin/env python3
"""devsim's page (docs/devsim.md) names the options devsim has: its option
table and `devsim --help` list the same options, and devsim knows each one
the table names.

  devsim_options.py DEVSIM PAGE
"""

import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z-]*")


def help_options(devsim):
    """The options `devsim --help` lists: the names at the start of its
    indented option lines, not those its descriptions mention."""
    text = subprocess.run([devsim, "--help"], capture_output=True, text=True, timeout=10,
                          check=True).stdout
    names = set()
    for line in text.splitlines():
        if line.startswith("  --"):
            names.update(OPTION.findall(re.split(r"\s{2,}", line.strip())[0]))
    return names


def page_options(page):
    """The options in the first cells of the page's table headed Option."""
    names = set()
    in_table = False
    with open(page, encoding="utf-8") as f:
        for line in f:
            if line.startswith("| Option |"):
                in_table = True
            elif in_table and line.startswith("|"):
                names.update(OPTION.findall(re.split(r"(?<!\\)\|", line)[1]))
            elif in_table:
                break
    return names


def unknown_to_devsim(devsim, name):
    """Whether devsim refuses NAME as an unknown option. The --wine-prefix
    without --com before it makes every run end in a usage error, so no
    device starts; only the error's words differ."""
    run = subprocess.run([devsim, "--wine-prefix", "/nonexistent", name],
                         capture_output=True, text=True, timeout=10)
    return run.returncode != 0 and "unknown option" in run.stderr


def main():
    devsim, page = sys.argv[1], sys.argv[2]
    listed = help_options(devsim)
    documented = page_options(page)
    failures = []
    if not documented:
        failures.append("%s has no option table" % page)
    for name in sorted(listed - documented):
        failures.append("%s is in devsim --help but not in %s" % (name, page))
    for name in sorted(documented - listed):
        failures.append("%s is in %s but not in devsim --help" % (name, page))
    for name in sorted(documented):
        if unknown_to_devsim(devsim, name):
            failures.append("devsim does not know %s, which %s names" % (name, page))
    if unknown_to_devsim(devsim, "--no-such-option") is False:
        failures.append("devsim took --no-such-option: the check of known options cannot fail")
    for line in failures:
        print(line)
    print("%d options in the page, %d in devsim --help, %d problems"
          % (len(documented), len(listed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
