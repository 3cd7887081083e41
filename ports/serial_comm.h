// The COM ports that exist on this PC as the system lists them, the values
// of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: for lintor-cli's port lister and
// the first selection of Lintor.exe's port list.
#pragma once

#include <string>
#include <vector>

struct SerialCommPort {
  std::wstring name;        // "COM7"
  std::wstring deviceName;  // the kernel's device, "\Device\Serial0"
};

// In the key's order, which is no particular one; empty when it lists none
// or cannot be read.
std::vector<SerialCommPort> SerialCommPorts();
