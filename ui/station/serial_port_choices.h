// The COM ports present, as the batch list shows them: the name and what
// is known of the adapter behind it. The window asks again every second,
// so the list follows ports as they come and go.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PortChoice {
  std::string name;         // COM3
  std::string description;  // vendor, product and serial number where known
};

using PortChoiceLister = std::function<std::vector<PortChoice>()>;

std::vector<PortChoice> SystemPortChoices();
