// The operator's last choices (the image, the report, the log folder),
// kept between runs under HKCU\Software\Lintor\Station. Lintor.exe keeps
// nothing; this key is the station window's alone. Tests keep theirs in
// memory.
#pragma once

#include <map>
#include <optional>
#include <string>

class RememberedChoices {
 public:
  virtual ~RememberedChoices() = default;
  virtual std::optional<std::u16string> Load(const std::u16string& name) = 0;
  virtual void Save(const std::u16string& name, const std::u16string& value) = 0;
};

// The registry of the user running the window.
RememberedChoices& UserRegistryChoices();

class MemoryChoices final : public RememberedChoices {
 public:
  std::optional<std::u16string> Load(const std::u16string& name) override {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void Save(const std::u16string& name, const std::u16string& value) override {
    values[name] = value;
  }
  std::map<std::u16string, std::u16string> values;
};
