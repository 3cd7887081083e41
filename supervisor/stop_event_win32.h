// The event an update under a supervisor waits on for the operator's stops
// (Windows): named after the update's process, so that either side may make
// it first and both hold the same.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring UpdateStopEventName(DWORD pid) {
  return L"Local\\lintor-stop-" + std::to_wstring(pid);
}
