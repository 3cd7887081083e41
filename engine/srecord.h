// One line of a Motorola S-record image judged the way a device's loader
// judges it. The image check of the command line and the simulated device
// both decide here, so they never disagree about what a loader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The loader's line buffer holds this many characters before the CR that ends
// a line; longer lines do not reach it whole.
constexpr std::size_t kLoaderLineMax = 253;  // characters

enum class RecordFault {
  kNone,
  kEmpty,          // nothing before the line end
  kTooLong,        // more than kLoaderLineMax characters
  kNoLeadingS,     // does not start with 'S'
  kUnknownType,    // S4, or no digit after the S
  kNotHex,         // a character other than a hex digit in the hex part
  kOddDigits,      // the hex part does not split into whole bytes
  kCountMismatch,  // the count field disagrees with the bytes on the line
  kTooShort,       // fewer bytes than the record type's address and checksum
  kBadChecksum,    // well formed, but the checksum does not match
};

enum class RecordKind { kHeader, kData, kCount, kTermination };

struct SRecord {
  char type = 0;  // the digit after the S
  RecordKind kind = RecordKind::kHeader;
  std::uint32_t address = 0;  // for S5 and S6: the count of data records
  std::vector<std::uint8_t> data;
};

struct RecordCheck {
  RecordFault fault = RecordFault::kNone;
  // Set when the fault is kNone or kBadChecksum: the record as written.
  SRecord record;
  // For kNotHex: the zero-based column of the first offending character.
  std::size_t column = 0;
  // For kBadChecksum: the checksum the record's bytes call for.
  std::uint8_t expectedChecksum = 0;
};

// Judges one line as stored, without its line end. Hex digits may be upper
// or lower case.
RecordCheck CheckRecord(std::string_view line);
// The same for a record's text alone, whatever its length.
RecordCheck CheckRecordText(std::string_view line);

// A short English description of a fault, for reports.
std::string DescribeFault(const RecordCheck& check, std::string_view line);
