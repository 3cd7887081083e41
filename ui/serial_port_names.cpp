#include "serial_port_names.h"

#include <windows.h>

#include "win_text.h"

namespace {

class RegistryKey {
 public:
  RegistryKey(HKEY parent, const wchar_t* path) {
    if (RegOpenKeyExW(parent, path, 0, KEY_QUERY_VALUE, &m_key) != ERROR_SUCCESS) m_key = nullptr;
  }
  ~RegistryKey() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// n of "COMn" written as the port list writes it, or 0.
int PortNumber(const std::u16string& name) {
  if (name.size() < 4 || name.size() > 6) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((name[i] | 0x20) != u"com"[i]) return 0;
  }
  if (name[3] == u'0') return 0;
  int number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return 0;
    number = number * 10 + (name[i] - u'0');
  }
  return number;
}

}  // namespace

std::vector<std::u16string> ListSerialPorts() {
  std::vector<std::u16string> names;
  const RegistryKey key(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
  if (key.Get() == nullptr) return names;
  // A broken key that never reports its end still ends the walk.
  for (DWORD index = 0; index < 4096; ++index) {
    wchar_t valueName[256];
    DWORD nameLength = 256;
    wchar_t data[64] = {};
    DWORD dataSize = sizeof data - sizeof(wchar_t);  // room for a terminating zero
    DWORD type = 0;
    const LSTATUS status = RegEnumValueW(key.Get(), index, valueName, &nameLength, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;
    names.push_back(FromWide(data));
  }
  return names;
}

int StartingPortIndex(const std::vector<std::u16string>& names) {
  int lowest = 0;
  for (const std::u16string& name : names) {
    const int number = PortNumber(name);
    if (number >= 1 && number <= kPortCount && (lowest == 0 || number < lowest)) lowest = number;
  }
  return lowest - 1;
}
