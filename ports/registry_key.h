// An open registry key that closes itself, and the text values read from it.
#pragma once

#include <windows.h>

#include <string>

class RegistryKey {
 public:
  RegistryKey(HKEY parent, const wchar_t* path) {
    if (RegOpenKeyExW(parent, path, 0, KEY_QUERY_VALUE, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  // Takes a key opened elsewhere (SetupDiOpenDevRegKey gives INVALID_HANDLE_VALUE for none).
  explicit RegistryKey(HKEY key) : key_(key == INVALID_HANDLE_VALUE ? nullptr : key) {}
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY Get() const { return key_; }

  // The text value `name`; empty when the key or the value is missing or not text.
  std::wstring Text(const wchar_t* name) const {
    wchar_t data[256] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (key_ == nullptr ||
        RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
      return {};
    }
    return data;
  }

 private:
  HKEY key_ = nullptr;
};
