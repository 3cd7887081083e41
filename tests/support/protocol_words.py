"""The protocol's words for the Python tests, read from the tables that
spell them by hand (tools/loader_model/device_words.h for the commands and
answers, tests/support/log_entries.h for the log entries), never from the
host's own header: by their C++ names, so that every test reads the same
spelling, and one unit test holds it against the host's."""

import os
import re

_HERE = os.path.dirname(os.path.abspath(__file__))
_TABLES = (os.path.join(_HERE, os.pardir, os.pardir, "tools", "loader_model", "device_words.h"),
           os.path.join(_HERE, "log_entries.h"))
_WORD = re.compile(r'inline constexpr char(?:16_t)? (k\w+)\[\] = u?"((?:[^"\\]|\\.)*)";')


def _read():
    words = {}
    for table in _TABLES:
        with open(table, encoding="utf-8") as header:
            for name, literal in _WORD.findall(header.read()):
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
