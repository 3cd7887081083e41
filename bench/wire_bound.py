"""The least time a whole update of an image can take on the serial line:
the wire time of every byte that has to cross before the next step can
begin, plus every pause the protocol prescribes, for a device that answers
at once and a host that takes no time of its own.

What crosses, in order (host > device, device > host):
  "at\\r" > ; pause 500 ms (one attention poll) ; < "OK\\r\\n" within it
  "!!download2cf\\r" > ; pause 400 ms (a 4 to 15 byte payload) ; < "UPDATE READY\\r\\n"
      within it ; pause 200 ms on "UPDATE READY"
  line 1 > ; < "Sect Erase\\r\\n" ; one erasing poll's 200 ms, within which
      < "Sect Write\\r\\n." ; pause 2000 ms on "Sect Write"
  every further line > ; < "."    (a line of 4 to 15 bytes with its CR: the
      400 ms pause instead, within which both cross)
  one verdict cycle of 1000 ms, within which < "DOWNLOAD SUCCESS\\r\\n"
  pause 1000 ms before the reset
  "at\\r" > ; 500 ms ; < "OK\\r\\n" within it
  "!!reset\\r" > ; 400 ms ; < "OK\\r\\n" within it
Bytes that cross within a pause are counted once, in the pause.

Unpaced (baud 0) bytes take no time: only the pauses remain.

"Sect Write" must come after the host's first erasing poll and within its
200 ms pause, as it does from a device that takes some milliseconds to
erase; one that sends it with "Sect Erase" lets a host that reads both at
once skip the erasing poll.
"""

import dataclasses
from typing import Iterator

BITS_PER_BYTE = 10             # 8N1: start bit, eight data bits, stop bit

ATTENTION = b"at\r"
DOWNLOAD = b"!!download2cf\r"
RESET = b"!!reset\r"
OK = b"OK\r\n"
UPDATE_READY = b"UPDATE READY\r\n"
SECT_ERASE = b"Sect Erase\r\n"
SECT_WRITE = b"Sect Write\r\n"
ACK = b"."
VERDICT = b"DOWNLOAD SUCCESS\r\n"

ATTENTION_POLL_S = 0.5         # the first poll of the attention handshake
SHORT_PAYLOAD_S = 0.4          # after a payload of 4 to 15 bytes
SHORT_PAYLOAD_BYTES = range(4, 16)
UPDATE_READY_S = 0.2
ERASING_POLL_S = 0.2           # after every poll while the device erases
SECT_WRITE_S = 2.0
VERDICT_CYCLE_S = 1.0
BEFORE_RESET_S = 1.0


@dataclasses.dataclass
class WireBound:
    lines: int
    short_lines: int           # lines that get the 400 ms pause
    host_bytes: int            # host > device, commands and image
    device_bytes: int          # device > host
    wire_s: float              # all those bytes one after another
    serial_wire_s: float       # those that do not cross within a pause
    pauses_s: float
    bound_s: float             # serial_wire_s + pauses_s


def image_lines(path: str) -> Iterator[bytes]:
    """The lines as the update reads them: LF or CR LF ends a line."""
    with open(path, "rb") as f:
        for line in f:
            line = line[:-1] if line.endswith(b"\n") else line
            yield line[:-1] if line.endswith(b"\r") else line


def wire_bound(path: str, baud: int) -> WireBound:
    """baud 0: an unpaced line."""
    bytes_per_s = baud / BITS_PER_BYTE if baud else float("inf")
    payloads = [len(line) + 1 for line in image_lines(path)]   # each line goes with a CR

    host = len(ATTENTION) + len(DOWNLOAD) + sum(payloads) + len(ATTENTION) + len(RESET)
    device = (len(OK) + len(UPDATE_READY) + len(SECT_ERASE) + len(SECT_WRITE) +
              len(ACK) * len(payloads) + len(VERDICT) + len(OK) + len(OK))

    pauses = ATTENTION_POLL_S + SHORT_PAYLOAD_S + UPDATE_READY_S
    serial = 0
    short = 0
    for number, payload in enumerate(payloads, start=1):
        if payload in SHORT_PAYLOAD_BYTES:
            short += 1
            pauses += SHORT_PAYLOAD_S
        elif number == 1:
            serial += payload
        else:
            serial += payload + len(ACK)
        if number == 1:
            # "Sect Erase" must arrive before the host starts its erasing polls.
            if payload not in SHORT_PAYLOAD_BYTES:
                serial += len(SECT_ERASE)
            pauses += ERASING_POLL_S + SECT_WRITE_S
    pauses += VERDICT_CYCLE_S + BEFORE_RESET_S + ATTENTION_POLL_S + SHORT_PAYLOAD_S

    return WireBound(lines=len(payloads), short_lines=short, host_bytes=host, device_bytes=device,
                     wire_s=(host + device) / bytes_per_s, serial_wire_s=serial / bytes_per_s,
                     pauses_s=pauses, bound_s=serial / bytes_per_s + pauses)
