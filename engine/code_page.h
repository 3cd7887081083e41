// Device bytes become log text through the host's ANSI code page, as the
// Windows program sees them. At most `limit` bytes are looked at, and the
// text stops at the first zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::u16string AnsiBytesToText(const std::uint8_t* bytes, std::size_t limit);
