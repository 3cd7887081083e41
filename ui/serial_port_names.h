// The COM ports that exist on this PC, for the port list's first selection.
#pragma once

#include <string>
#include <vector>

// The port list holds COM1 to COM256.
constexpr int kPortCount = 256;

// The names the system lists under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM
// ("COM1", "COM7", ...), in no particular order; empty when it lists none.
std::vector<std::u16string> ListSerialPorts();

// The port list's index (COM1 at 0) of the lowest COMn among `names` that
// the list holds, 1 <= n <= 256; -1 when there is none.
int StartingPortIndex(const std::vector<std::u16string>& names);
