// The image line reader (CStdioFile::ReadString) on arbitrary files: the
// lines read must be exactly those the text rules give (CR LF folds to LF, a
// lone CR stays, Ctrl-Z ends the file, a last line without LF counts, a line
// keeps at most its first 4096 bytes), and the count PrepareFiles makes must
// equal the lines a transfer reads.
//
// Input: a first byte; when its low four bits are all set the body is
// placed behind filler lines that end 1 to 16 bytes (its high four bits,
// plus one) short of the reader's 64 KiB refill, so line ends and CR LF
// pairs straddle two reads. Such runs cost more, so only one input in
// sixteen makes one. The image is a file in memory, made once; the log is a
// file in the scratch folder, which each run replaces as the earlier log it
// is (a log is never written through a link, and /proc/self/fd/N is one).
#include <sys/mman.h>
#include <unistd.h>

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

struct MemoryFile {
  explicit MemoryFile(const char* name) : fd(memfd_create(name, MFD_CLOEXEC)) {
    if (fd < 0) FuzzFailure("no memory file");
    // Opened again by this name, as the update opens a path.
    path = FromUtf8("/proc/self/fd/" + std::to_string(fd));
  }
  void Fill(const std::string& bytes) const {
    if (ftruncate(fd, 0) != 0 || (!bytes.empty() && pwrite(fd, bytes.data(), bytes.size(), 0) !=
                                                        static_cast<ssize_t>(bytes.size()))) {
      FuzzFailure("memory file not written");
    }
  }
  int fd;
  std::u16string path;
};

// The lines the text rules give for the bytes of a file.
std::vector<std::string> ExpectedLines(const std::string& file) {
  std::string text = file.substr(0, file.find('\x1A'));
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    folded += text[i];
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
  const ScratchScope scratch;
  VirtualClock clock;
  FreshUpdateRecord(clock);
  ScriptReader reader(data, size);
  const std::uint8_t config = reader.Byte();
  std::string file;
  if ((config & kStraddle) == kStraddle) {
    const std::size_t shortBy = 1 + (config >> 4);
    // Lines of 64 bytes; the last one runs on into the body.
    for (std::size_t at = 0; at < kRefill - shortBy; ++at) file += at % 64 == 63 ? '\n' : 'A';
  }
  file += reader.Take(size);
  image.Fill(file);

  UpdateContext& context = updateContext;
  // The reader's rules for any bytes: what the start would refuse is
  // counted and read all the same when sent as it is.
  context.refuseBadImage = false;
  context.logPath = u"Lintor_Log.txt";
  FUZZ_CHECK(context.PrepareFiles(image.path, 1));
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
