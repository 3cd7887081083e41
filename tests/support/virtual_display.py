"""An X display of its own for a Windows program's window under Wine: Xvfb
on a free display number, started and stopped by the PID it got.

Only the Python standard library (and Xvfb).
"""

import os
import select
import subprocess
import time
from typing import Tuple


def start_display(screen: str, seconds: float) -> Tuple[subprocess.Popen, str]:
    """Xvfb with one screen of `screen` ("1280x1024x24") and its DISPLAY
    value (":N"); raises RuntimeError when it does not come up in time."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The number comes as a line once Xvfb takes clients. It is read to its
    # end: Xvfb ends itself when the rest of the line cannot be written.
    text = b""
    deadline = time.monotonic() + seconds
    while not text.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
        chunk = os.read(read_end, 64) if ready else b""
        if not chunk:
            break
        text += chunk
    os.close(read_end)
    if not text.endswith(b"\n"):
        xvfb.kill()
        xvfb.wait()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + text.decode().strip()
