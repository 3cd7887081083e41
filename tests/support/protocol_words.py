"""The protocol's words for the Python tests, read from engine/protocol.h:
the commands, the answer tokens and the log entries, by their C++ names,
so that a changed word is changed in one place for every test."""

import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                       "engine", "protocol.h")
_WORD = re.compile(r'inline constexpr char(?:16_t)? (k\w+)\[\] = u?"((?:[^"\\]|\\.)*)";')


def _read():
    with open(_HEADER, encoding="utf-8") as header:
        text = header.read()
    words = {}
    for name, literal in _WORD.findall(text):
        words[name] = literal.encode("ascii").decode("unicode_escape")
    return words


WORDS = _read()


def entry(name):
    """A log entry as it stands on a line of the log: without its line end."""
    return WORDS[name].rstrip("\n")


def token(name):
    return WORDS[name]


def command(name):
    """A command as lintor-cli -v shows it: its CR spelled out."""
    return WORDS[name].replace("\r", "\\r")
