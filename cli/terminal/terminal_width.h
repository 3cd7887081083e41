// A terminal's width as the user resizes it, for output redrawn in place.
// A width that cannot be told counts as the classic 80 columns.
#pragma once

#include <cstddef>

class TerminalWidth {
 public:
  enum class Change { kSame, kNarrower, kWider };

  // Takes the width now (0: not known); the first call counts as wider.
  Change Follow(int columns) {
    const std::size_t now = columns > 0 ? static_cast<std::size_t>(columns) : kDefaultColumns;
    const Change change = now < columns_   ? Change::kNarrower
                          : now > columns_ ? Change::kWider
                                           : Change::kSame;
    columns_ = now;
    return change;
  }
  std::size_t Columns() const { return columns_; }

 private:
  static constexpr std::size_t kDefaultColumns = 80;
  std::size_t columns_ = 0;
};
