// What a progress display shows of a running transfer, alike in the window
// and on the command line.
#pragma once

#include <cstdint>
#include <string>

// Percentage of lines sent: the quotient in double precision, then times 100,
// truncated, as operators have always seen it (29 of 100 shows 28). An image
// without lines counts as wholly sent.
std::int32_t ProgressPercent(std::int32_t linesSent, std::int32_t totalLines);

// Minutes within the hour and seconds within the minute, "MM:SS".
std::u16string FormatMinutesSeconds(std::int64_t seconds);
