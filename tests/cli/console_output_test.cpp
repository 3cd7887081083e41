// On a terminal the status line stays last: a line written by another thread
// (the trace, a report) wipes it, goes above it, and the status comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console_output.h"
#include "log_trace.h"
#include "read_back.h"

namespace {

TEST(ConsoleOutput, OtherLinesGoAboveTheStatusLine) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    ConsoleOutput console(out, err, true, [] { return 20; });
    console.ShowStatus("50% 641/1282 lines  00:20");  // cut to the width, less one column
    console.ShowStatus("51%");
    console.Line(err, "trace");
    console.EndStatus();
    console.Line(out, "result");
  }
  EXPECT_EQ(ReadBack(out),
            "\r50% 641/1282 lines "       // 19 columns
            "\r51%                \r51%"  // the longer line wiped
            "\r   \r"                     // wiped for the trace
            "\r51%"                       // and back
            "\n"                          // ended: it stays
            "result\n");
  EXPECT_EQ(ReadBack(err), "trace\n");
  std::fclose(out);
  std::fclose(err);
}

TEST(ConsoleOutput, TheStatusLineFollowsTheTerminalsWidth) {
  std::FILE* out = std::tmpfile();
  int columns = 30;
  {
    ConsoleOutput console(out, out, true, [&columns] { return columns; });
    console.ShowStatus("50% 641/1282 lines  00:20");
    columns = 12;
    console.ShowStatus("51% 654/1282 lines  00:20");
    columns = 40;
    console.ShowStatus("52% 667/1282 lines  00:19");
  }
  EXPECT_EQ(ReadBack(out),
            "\r50% 641/1282 lines  00:20"
            // Narrower: the line drawn may have wrapped, so the status goes
            // on below it.
            "\n\r51% 654/128"
            // Wider: the whole line again, in place.
            "\r52% 667/1282 lines  00:19");
  std::fclose(out);
}

TEST(ConsoleOutput, OffATerminalThereIsNoStatusLine) {
  std::FILE* out = std::tmpfile();
  ConsoleOutput console(out, out, false);
  console.ShowStatus("50%");
  console.Line(out, "a line");
  console.EndStatus();
  EXPECT_EQ(ReadBack(out), "a line\n");
  std::fclose(out);
}

TEST(LogTrace, EntriesInTheLogsWords) {
  struct Case {
    std::u16string entry;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {u"****[SEND_DATA]****\n", {"****[SEND_DATA]****"}},
      {u"at\r", {"at\\r"}},  // the command's CR shows
      {u"OK\r\n", {"OK"}},   // the device's line end ends the line
      {u".", {"."}},         // an entry always ends its line
      {u"Sect Erase\r\nSect Write\r\n.", {"Sect Erase", "Sect Write", "."}},
      {u"\r\n", {""}},
      {u"a\x07"
       u"b\x7f",
       {"a\\x07b\\x7F"}},
      {u"\u00b5s", {"\xc2\xb5s"}},  // a byte of the code page comes through as text
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TraceLines(c.entry), c.lines);
}

}  // namespace
