// Reading the image: each byte one character, CR LF folded, Ctrl-Z the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "text.h"

namespace {

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::u16string> lines;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

std::u16string Chars(const std::string& bytes) {
  std::u16string text;
  for (const char b : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(b));
  return text;
}

// A CR that is the last byte of one read-ahead chunk and an LF that is the
// first of the next must still fold.
std::string CrLfAcrossChunk() { return std::string(64 * 1024 - 1, 'x') + "\r\nB"; }

const LineCase kLineCases[] = {
    {"CrLfPairsFoldAndLastLineNeedsNoEnd", "A\r\nB", {u"A", u"B"}},
    {"LfLfGivesEmptyLine", "A\n\nB\n", {u"A", u"", u"B"}},
    {"LoneCrStaysInTheText", "A\rB\r", {u"A\rB\r"}},
    {"CtrlZEndsTheFile",
     std::string("A\r\n\x1A"
                 "B\r\n"),
     {u"A"}},
    {"CtrlZMidLineKeepsTheStart",
     std::string("AB\x1A"
                 "C\n"),
     {u"AB"}},
    {"CrBeforeCrLf", "A\r\r\nB", {u"A\r", u"B"}},
    {"LongLineIsOneLine", std::string(300, 'S') + "\r\n", {std::u16string(300, u'S')}},
    {"HighByteIsSameCode", "\xE9\x80\xFF\n", {u"\u00E9\u0080\u00FF"}},
    {"ZeroByteIsACharacter", std::string("A\0B\n", 4), {std::u16string(u"A\0B", 3)}},
    {"EmptyFileHasNoLines", "", {}},
    {"LoneLfIsOneEmptyLine", "\n", {u""}},
    {"CrLfAcrossReadChunks", CrLfAcrossChunk(), {Chars(std::string(64 * 1024 - 1, 'x')), u"B"}},
};

class LineReaderTest : public EngineTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineReaderTest, ReadsTheLinesAndCountsThem) {
  const LineCase& c = GetParam();
  PrepareImage(c.bytes);
  EXPECT_EQ(updateContext.totalLines, static_cast<std::int32_t>(c.lines.size()));
  EXPECT_TRUE(updateContext.currentLine.empty()) << "the count leaves no line behind";

  std::vector<std::u16string> read;
  std::u16string line;
  while (updateContext.imageFile.ReadString(line)) read.push_back(line);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(read, c.lines);
  EXPECT_FALSE(updateContext.imageFile.ReadString(line)) << "the end stays the end";
}

INSTANTIATE_TEST_SUITE_P(Images, LineReaderTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
