// The image line reader (CStdioFile::ReadString) on arbitrary files: the
// lines read must be exactly those the text rules give (CR LF folds to LF, a
// lone CR stays, Ctrl-Z ends the file, a last line without LF counts, a line
// keeps at most its first 4096 bytes), and the count PrepareFiles makes must
// equal the lines a transfer reads.
//
// Input: a first byte; when its low four bits are all set the body is
// placed behind filler lines so that it starts 1 to 16 bytes (the byte's
// high four bits, plus one) short of the reader's 64 KiB refill, so line
// ends and CR LF pairs straddle two reads. Such runs cost more, so only one
// input in sixteen makes one. The image is a file in memory, made once; the
// log is a file in the scratch folder, which each run replaces as the
// earlier log it is (a log is never written through a link, and
// /proc/self/fd/N is one).
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text.h"
#include "update_context.h"

namespace {

constexpr std::size_t kRefill = 64 * 1024;  // the reader's chunk, bytes
constexpr std::size_t kLineMax = 4096;      // bytes of a line that are read
constexpr std::uint8_t kStraddle = 0x0F;

// The bytes in front of a body that straddles the refill: one line far
// longer than a line may be, which the reader passes over at its quickest,
// then the start (48 to 63 bytes) of the line that runs on into the body.
const std::string& Filler() {
  static const std::string filler = [] {
    std::string bytes(kRefill, 'A');
    bytes[kRefill - 65] = '\n';
    return bytes;
  }();
  return filler;
}

// The lines the text rules give for the bytes of a file.
std::vector<std::string> ExpectedLines(const std::string& file) {
  const std::size_t text = std::min(file.find('\x1A'), file.size());
  // Kept from run to run: a straddling file is large enough that a fresh
  // copy is mapped and unmapped by the system each time.
  static std::string folded;
  folded.clear();
  // Every CR that an LF follows goes; the rest of the text stays as it is.
  for (std::size_t from = 0;;) {
    const std::size_t pair = file.find("\r\n", from);
    if (pair == std::string::npos || pair + 1 >= text) {
      folded.append(file, from, text - from);
      break;
    }
    folded.append(file, from, pair - from);
    from = pair + 1;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = folded.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(folded.substr(start, std::min(end - start, kLineMax)));
  }
  if (start < folded.size()) lines.push_back(folded.substr(start, kLineMax));
  return lines;
}

std::string AsBytes(const std::u16string& line) {
  std::string bytes;
  for (const char16_t c : line) {
    FUZZ_CHECK(c <= 0xFF);
    bytes += static_cast<char>(c);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MemoryFile image("image.mot");
  static const std::u16string logPath = ScratchPath16(kLogName);
  VirtualClock clock;
  const RecordReset reset;
  FreshUpdateRecord(clock);
  ScriptReader reader(data, size);
  const std::uint8_t config = reader.Byte();
  static std::string file;  // kept from run to run, as above
  file.clear();
  if ((config & kStraddle) == kStraddle) file.assign(Filler(), 0, kRefill - 1 - (config >> 4));
  file += reader.Take(size);
  image.Fill(file);

  UpdateContext& context = updateContext;
  // The reader's rules for any bytes: what the start would refuse is
  // counted and read all the same when sent as it is.
  context.refuseBadImage = false;
  context.logPath = logPath;
  FUZZ_CHECK(context.PrepareFiles(image.Path(), 1));
  const std::vector<std::string> expected = ExpectedLines(file);
  FUZZ_CHECK(context.totalLines == static_cast<std::int32_t>(expected.size()));

  // Read again as the transfer does, after the count rewound the file.
  std::size_t read = 0;
  while (context.imageFile.ReadString(context.currentLine)) {
    FUZZ_CHECK(read < expected.size());
    FUZZ_CHECK(AsBytes(context.currentLine) == expected[read]);
    ++read;
  }
  FUZZ_CHECK(read == expected.size());
  FUZZ_CHECK(context.currentLine.empty());
  FUZZ_CHECK(!context.imageFile.ReadString(context.currentLine));
  FUZZ_CHECK(!context.imageFile.ReadFailed());
  context.imageFile.Close();
  context.logFile.Close();
  return 0;
}
