// What a batch's supervisor makes of its devices' updates: the progress
// lines between the processes, the rows on a terminal, the summary, the
// exit status and the JSON record.
#include "run_record.h"
#include "run_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "progress_lines.h"

namespace {

using namespace std::chrono_literals;

// What a stream written by the code under test holds.
class Captured {
 public:
  // tmpfile opens for both writing and reading, so the code under test and Take share this one
  // stream and its one position.
  Captured() : file_(std::tmpfile()) {}
  // Closing a tmpfile stream also deletes its file, so no test leaves anything behind.
  ~Captured() { std::fclose(file_); }
  std::FILE* File() { return file_; }
  // The text written since the last Take.
  std::string Take() {
    // A stream open for both ways needs a flush or a seek between writing and reading. ftell then
    // gives the end of what was written, which holds because each Take leaves the position at the
    // end.
    std::fflush(file_);
    const long end = std::ftell(file_);
    std::string text(static_cast<std::size_t>(end - taken_), '\0');
    // Reading starts where the last Take stopped: after takes of 18 and then 40 bytes in all, the
    // second returns the 22 bytes from offset 18.
    std::fseek(file_, taken_, SEEK_SET);
    const std::size_t got = std::fread(text.data(), 1, text.size(), file_);
    text.resize(got);
    taken_ = end;
    // The seek lets the stream go from reading back to writing; without it the next write after
    // the read would be undefined.
    std::fseek(file_, end, SEEK_SET);
    return text;
  }

 private:
  std::FILE* file_;
  // Offset up to which the text was already handed out; it moves forward with each Take, so a
  // second Take without a write between gives an empty string.
  long taken_ = 0;
};

// The total and both times are fixed, so two calls with the same arguments give equal snapshots;
// the tests use this to build the line they expect a writer to have sent.
UpdateSnapshot Snapshot(UpdatePhase phase, std::int32_t sent, std::int32_t step = 0,
                        std::int32_t line = 0) {
  UpdateSnapshot snapshot;
  snapshot.phase = phase;
  snapshot.step = step;
  snapshot.line = line;
  snapshot.linesSent = sent;
  snapshot.totalLines = 1282;
  snapshot.elapsed = 4321ms;
  snapshot.inPhase = 1200ms;
  return snapshot;
}

TEST(ProgressLines, EveryEventReadsBackAsWritten) {
  for (const UpdatePhase phase :
       {UpdatePhase::kIdle, UpdatePhase::kAttention, UpdatePhase::kDownloadMode,
        UpdatePhase::kErasing, UpdatePhase::kSending, UpdatePhase::kResending,
        UpdatePhase::kVerdict, UpdatePhase::kResetting, UpdatePhase::kEnded}) {
    // The six numbers that end up in the line (3, 9, 700, 1282, 4321, 1200) all differ, so two
    // fields swapped by either the writer or the parser would show.
    const UpdateSnapshot sent = Snapshot(phase, 700, 3, 9);
    const auto event = ParseProgressLine(PhaseLine(sent));
    // An assertion that ends the test, because the next lines dereference the optional.
    ASSERT_TRUE(event) << PhaseLine(sent);
    EXPECT_EQ(event->kind, ProgressEvent::Kind::kPhase);
    const UpdateSnapshot& got = event->snapshot;
    EXPECT_EQ(got.phase, phase) << PhaseLine(sent);
    EXPECT_EQ(std::vector<long long>({got.step, got.line, got.linesSent, got.totalLines,
                                      got.elapsed.count(), got.inPhase.count()}),
              std::vector<long long>({3, 9, 700, 1282, 4321, 1200}));
  }
  const auto hello = ParseProgressLine(HelloLine());
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->version, kProgressLinesVersion);

  // Texts keep their spaces; a line end inside one cannot split the line.
  const auto result = ParseProgressLine(ResultEventLine(13, "Update failed:\nSUM ERROR"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, ProgressEvent::Kind::kResult);
  EXPECT_EQ(result->status, 13);
  EXPECT_EQ(result->text, "Update failed: SUM ERROR");
  const auto log = ParseProgressLine(LogKeptLine("/tmp/logs/tty USB0/Lintor_Log.txt"));
  ASSERT_TRUE(log);
  EXPECT_EQ(log->kind, ProgressEvent::Kind::kLogKept);
  EXPECT_EQ(log->text, "/tmp/logs/tty USB0/Lintor_Log.txt");
  // The figures are the line count, then the median, the 95th percentile and the total in
  // microseconds. Here the total is the count times the median: 1282 * 15900 = 20383800.
  const auto answers = ParseProgressLine(AnswersLine({1282, 15'900, 16'100, 20'383'800}));
  ASSERT_TRUE(answers);
  EXPECT_EQ(answers->kind, ProgressEvent::Kind::kAnswers);
  EXPECT_EQ(std::vector<std::uint64_t>({answers->answers.lines, answers->answers.medianMicros,
                                        answers->answers.p95Micros, answers->answers.totalMicros}),
            std::vector<std::uint64_t>({1282, 15'900, 16'100, 20'383'800}));
  // The literal pins the order and the units on the pipe, which a round trip alone would not:
  // writer and parser could change together and still agree.
  EXPECT_EQ(AnswersLine({1282, 15'900, 16'100, 20'383'800}), "answers 1282 15900 16100 20383800");
  const auto error = ParseProgressLine(ErrorLine("cannot open /dev/ttyUSB0: no such port"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, ProgressEvent::Kind::kError);
  EXPECT_EQ(error->text, "cannot open /dev/ttyUSB0: no such port");
  const std::string digest = "505fc9fbfee3c2b06cf10929cb64c3609dc411c18f3f73eef545c06b649c6602";
  EXPECT_EQ(ImageLine(digest), "image " + digest);
  const auto image = ParseProgressLine("image " + digest);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, ProgressEvent::Kind::kImage);
  EXPECT_EQ(image->text, digest);
}

TEST(ProgressLines, WhatIsNotALineOfTheFormatIsPassedOver) {
  // The count of numbers must be exact: a phase line has six, so three and seven are both refused,
  // and answers takes four unsigned ones. Terminal output that strays into the pipe gives no event
  // either.
  for (const char* line :
       {"", "phase", "phase sending 1 2 3", "phase sending 1 2 3 4 5 6 7",
        "phase flying 0 0 0 0 0 0", "phase sending 0 0 x 0 0 0", "result", "result x text",
        "lintor-progress", "lintor-progress v2", "stats 1 2 3", "\x1b[2K[####----] 40%", "answers",
        "answers 1 2 3", "answers 1 2 3 4 5", "answers 1 -2 3 4", "answers 1 2 x 4",
        // A digest is 64 lower-case hex digits, nothing else.
        "image", "image abc",
        "image 505FC9FBFEE3C2B06CF10929CB64C3609DC411C18F3F73EEF545C06B649C6602"}) {
    EXPECT_FALSE(ParseProgressLine(line)) << '"' << line << '"';
  }
}

TEST(ProgressLines, TheWriterNamesTheFormatThenSendsOnlyChanges) {
  Captured pipe;
  ProgressLineWriter writer(pipe.File());
  // The constructor itself writes the format's name and version, so the line is there before any
  // progress is reported.
  EXPECT_EQ(pipe.Take(), "lintor-progress 1\n");
  UpdateSnapshot snapshot = Snapshot(UpdatePhase::kSending, 10);
  writer.Progress(snapshot);
  snapshot.elapsed += 100ms;  // time alone: the supervisor keeps its own
  writer.Progress(snapshot);
  // One line for two calls: the second snapshot differs from the first in elapsed time alone (4421
  // ms against 4321), so it is held back and the line carries the first time.
  EXPECT_EQ(pipe.Take(), PhaseLine(Snapshot(UpdatePhase::kSending, 10)) + "\n");
  snapshot.linesSent = 11;
  writer.Progress(snapshot);
  writer.Result(0, "Update complete; the device restarts.");
  // The line sent for 11 lines carries the elapsed time of that moment, 4421 ms, so the time that
  // was held back arrives with the next real change.
  EXPECT_EQ(pipe.Take(),
            PhaseLine(snapshot) + "\nresult 0 Update complete; the device restarts.\n");
}

TEST(RowScreen, RewritesOnlyTheRowsThatChanged) {
  Captured out;
  RowScreen screen(out.File());
  screen.Show({"/dev/ttyUSB0  starting", "/dev/ttyUSB1  starting"}, 30);
  // Each row is a return to column one, its text, a clear to the end of the line and a newline.
  // The cursor thus rests on the line below the last row, and the next Show counts its way up from
  // there.
  EXPECT_EQ(out.Take(),
            "\r/dev/ttyUSB0  starting\x1b[K\n"
            "\r/dev/ttyUSB1  starting\x1b[K\n");
  screen.Show({"/dev/ttyUSB0  starting", "/dev/ttyUSB1  [##--] 50%"}, 30);
  // Up two rows, past the first unchanged, the second rewritten and cleared.
  EXPECT_EQ(out.Take(), "\r\x1b[2A\n\r/dev/ttyUSB1  [##--] 50%\x1b[K\n");
  // Not even the cursor may move when all rows and the width are the same.
  screen.Show({"/dev/ttyUSB0  starting", "/dev/ttyUSB1  [##--] 50%"}, 30);
  EXPECT_EQ(out.Take(), "") << "nothing changed, nothing written";
  // A row wider than the terminal is cut one short of it, so none wraps,
  // and in its middle, so its end stays; a new row goes below the others.
  screen.Show({"/dev/ttyUSB0  starting", "/dev/ttyUSB1  [##--] 50%",
               "/dev/ttyUSB2  waiting for the device to answer"},
              30);
  // Width 30 leaves 29 columns: 13 characters of the start, three dots and 13 of the end. The
  // cursor goes up by the two rows drawn before, not the three wanted now, and passes both
  // unchanged rows with a newline each.
  EXPECT_EQ(out.Take(), "\r\x1b[2A\n\n\r/dev/ttyUSB2 ...ice to answer\x1b[K\n");
}

TEST(RowScreen, ANoteGoesAboveTheRowsWhichComeBackBelowIt) {
  Captured out;
  Captured err;
  RowScreen screen(out.File());
  const std::vector<std::string> rows = {"/dev/ttyUSB0  starting", "station: 0 done"};
  screen.Show(rows, 80);
  out.Take();
  // The note may go to another stream than the rows, so the move up appears on the rows' stream
  // and the text on the other. It takes the place of the first row, and the clear removes what
  // that row had beyond the note.
  screen.Above(err.File(), "lintor-cli: /dev/ttyUSB.log is no serial line");
  EXPECT_EQ(out.Take(), "\r\x1b[2A");  // up to where the first row was
  EXPECT_EQ(err.Take(), "\rlintor-cli: /dev/ttyUSB.log is no serial line\x1b[K\n");
  screen.Show(rows, 80);
  // After a note the screen counts as having no rows: the same rows are written in full, and
  // without a move up, which would overwrite the note.
  EXPECT_EQ(out.Take(),
            "\r/dev/ttyUSB0  starting\x1b[K\n"
            "\rstation: 0 done\x1b[K\n");
}

TEST(RowScreen, FollowsTheTerminalWhenItIsResized) {
  Captured out;
  RowScreen screen(out.File());
  const std::vector<std::string> rows = {"/dev/ttyUSB0  [####----] 50%", "/dev/ttyUSB1  starting"};
  screen.Show(rows, 40);
  out.Take();
  // Narrower: the rows drawn before may now take two lines each, or one;
  // going back up over them could land anywhere, so they are drawn afresh.
  screen.Show(rows, 20);
  // Width 20 leaves 19 columns: 8 characters, three dots and 8 more. There is no move up in front,
  // so the older rows stay where they are above.
  EXPECT_EQ(out.Take(),
            "\r/dev/tty...---] 50%\x1b[K\n"
            "\r/dev/tty...starting\x1b[K\n");
  // Wider: back up over the two rows and every row again, in full.
  screen.Show(rows, 60);
  // The width alone changed, yet both rows are written again, since what stands on the screen is
  // the shortened text.
  EXPECT_EQ(out.Take(),
            "\r\x1b[2A"
            "\r/dev/ttyUSB0  [####----] 50%\x1b[K\n"
            "\r/dev/ttyUSB1  starting\x1b[K\n");
  // A width that cannot be told counts as the classic 80 columns.
  screen.Show(rows, 0);
  out.Take();
  screen.Show(rows, 80);
  EXPECT_EQ(out.Take(), "") << "the same width, nothing changed, nothing written";
}

// A finished run that took 74 - 10 = 64 seconds on the steady clock, which the rows and the
// summary show as 01:04. The wall-clock times stay unset, so a test of the report must set its
// own.
DeviceRun Ended(const std::string& port, int status, const std::string& text,
                std::optional<std::string> log = std::nullopt) {
  DeviceRun run;
  run.port = port;
  run.finished = true;
  run.status = status;
  run.resultText = text;
  run.keptLog = std::move(log);
  run.startedSteady = std::chrono::steady_clock::time_point(10s);
  run.endedSteady = std::chrono::steady_clock::time_point(74s);
  return run;
}

TEST(BatchRuns, ExitStatusOfTheWhole) {
  const DeviceRun ok = Ended("A", 0, "ok");
  const DeviceRun sumError = Ended("B", 13, "SUM ERROR");
  const DeviceRun stopped = Ended("C", 130, "stopped");
  // 137 is 128 plus signal 9: a process ended by a signal is told in the same range as a stop, but
  // counts as a plain failure when the operator stopped nothing.
  const DeviceRun died = Ended("D", 137, "killed");
  struct Case {
    std::vector<DeviceRun> runs;
    int stopSignal;
    int status;
  };
  // The signal decides the status when a run ended by it: with signal 2, a run of status 130 makes
  // the whole 130, even beside another failure. Without such a run the signal is ignored and the
  // runs' own results decide.
  const Case cases[] = {
      {{ok, ok}, 0, kExitSuccess},
      {{}, 0, kExitSuccess},  // a station that updated nothing
      {{ok, sumError}, 0, kExitSomeFailed},
      {{ok, died}, 0, kExitSomeFailed},
      {{ok, stopped}, 2, 130},  // Ctrl-C passed to the updates
      {{sumError, stopped}, 2, 130},
      {{sumError}, 2, kExitSomeFailed},  // the signal came after it ended
      {{ok, ok}, 2, kExitSuccess},       // every update was done already
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BatchExitStatus(c.runs, c.stopSignal), c.status)
        << c.runs.size() << " runs, signal " << c.stopSignal;
  }
}

TEST(BatchRuns, SummaryTellsEachResultAndItsLog) {
  // The port column is as wide as the longest port, 13 characters for /dev/ttyUSB10, plus two
  // spaces, so the times and the log line start at column 15. The five lines are the heading, two
  // rows, one log and the count.
  const std::vector<std::string> lines =
      SummaryLines({Ended("/dev/ttyUSB0", 0, "Update complete; the device restarts."),
                    Ended("/dev/ttyUSB10", 13, "SUM ERROR", "/logs/ttyUSB10/Lintor_Log.txt")});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "PORT           TIME   RESULT");
  EXPECT_EQ(lines[1], "/dev/ttyUSB0   01:04  Update complete; the device restarts.");
  EXPECT_EQ(lines[2], "/dev/ttyUSB10  01:04  SUM ERROR");
  EXPECT_EQ(lines[3], "               log kept: /logs/ttyUSB10/Lintor_Log.txt");
  EXPECT_EQ(lines[4], "1 succeeded, 1 failed, of 2 updates");
}

TEST(BatchRuns, SummaryRowsFitAHundredColumnsKeepingTheirEnds) {
  const std::string result =
      "Update failed: the device reported a checksum error (SUM ERROR) at line 500: "
      "S32500013E4000...EF23FE1CAF8CFB9";
  const std::string log =
      "/srv/factory/line-7/lintor-logs/by-port/serial-by-id/usb-FTDI_FT232R_USB_UART_A50285BI-"
      "if00-port0/Lintor_Log.txt";
  const std::vector<std::string> lines = SummaryLines(
      {Ended("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", 13, result, log),
       Ended("COM3", 0, "Update complete; the device restarts.")});
  // Heading, two lines for the first result, its log, one row for COM3 and the count.
  ASSERT_EQ(lines.size(), 6u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 99u) << line;
  // The port's end names it, the time stays whole, the result goes on below
  // at a space, the log's path keeps its file.
  EXPECT_EQ(lines[1],
            "/dev/seria...-if00-port0  01:04  Update failed: the device reported a checksum error "
            "(SUM ERROR) at");
  EXPECT_EQ(lines[2],
            "                                 line 500: S32500013E4000...EF23FE1CAF8CFB9");
  // The log line is indented to the time column, 26, and its path is shortened in the middle to
  // fit the same 99 columns.
  EXPECT_EQ(lines[3].substr(0, 46), "                          log kept: /srv/facto") << lines[3];
  EXPECT_EQ(lines[3].substr(lines[3].size() - 26), "-if00-port0/Lintor_Log.txt") << lines[3];
  EXPECT_EQ(lines[4], "COM3                      01:04  Update complete; the device restarts.");
}

// A device whose answers came late: its row says how late, the summary what
// the slowest lost and what to change. Answers in time add nothing.
TEST(BatchRuns, LateAnswersAreToldInTheRowAndTheSummary) {
  DeviceRun late = Ended("/dev/ttyUSB0", 0, "Update complete; the device restarts.");
  late.answers = AnswerDelayFigures{1282, 15'900, 16'100, 20'383'800};
  DeviceRun later = Ended("/dev/ttyUSB1", 0, "Update complete; the device restarts.");
  // The same median and percentile as the run above but a larger total, 20.4 s against 20.3838 s,
  // so the total alone can decide which run is named as the slowest.
  later.answers = AnswerDelayFigures{1282, 15'900, 16'100, 20'400'000};
  DeviceRun prompt = Ended("/dev/ttyUSB2", 0, "Update complete; the device restarts.");
  prompt.answers = AnswerDelayFigures{1282, 4'000, 9'000, 5'128'000};  // at the line: in time
  // A device that failed at its first lines: too few to tell.
  DeviceRun failedEarly = Ended("/dev/ttyUSB3", 13, "SUM ERROR", "/logs/ttyUSB3/Lintor_Log.txt");
  failedEarly.answers = AnswerDelayFigures{31, 9'200, 9'500, 285'200};
  // The median is what the row shows: 15900 microseconds become 15.9 ms. The second argument is
  // the width of the port column, here the 12 characters of the name.
  EXPECT_EQ(RowText(late, 12, false),
            "/dev/ttyUSB0  done     01:04  Update complete; the device restarts.  "
            "(answers 15.9 ms late)");
  EXPECT_EQ(RowText(prompt, 12, false),
            "/dev/ttyUSB2  done     01:04  Update complete; the device restarts.");

  const std::vector<std::string> lines = SummaryLines({late, later, prompt});
  ASSERT_GT(lines.size(), 5u);
  // Heading and three rows come before the count at index 4, as no run kept a log; the note starts
  // right after it.
  EXPECT_EQ(lines[4], "3 succeeded, 0 failed, of 3 updates");
  // The note goes on below at spaces, as every line of the summary fits 99
  // columns.
  std::string note = lines[5];
  // Joining the wrapped lines with single spaces undoes the wrapping, so the sentence can be
  // compared whole wherever its breaks fall.
  for (std::size_t i = 5; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 99u) << lines[i];
    if (i > 5) note += " " + lines[i];
  }
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix: the advice after the colon is left open. The count is 2 of 3 because the prompt run is
  // left out.
  EXPECT_EQ(note.rfind("late answers on 2 of 3 updates; the slowest, /dev/ttyUSB1: the "
                       "device's answers came late: 15.9 ms after each line (median; 95th "
                       "percentile 16.1 ms), 20.4 s of this update in all. A USB-serial "
                       "adapter's latency timer holds the answers: ",
                       0),
            0u)
      << note;
  // Answers in time, or too few to tell, add nothing to the summary.
  DeviceRun promptUntold = prompt;
  promptUntold.answers.reset();
  DeviceRun failedEarlyUntold = failedEarly;
  failedEarlyUntold.answers.reset();
  // Comparing with the same runs stripped of their figures shows that nothing at all is added,
  // without spelling out the summary.
  EXPECT_EQ(SummaryLines({prompt, failedEarly}), SummaryLines({promptUntold, failedEarlyUntold}));
  EXPECT_EQ(RowText(failedEarly, 12, false), "/dev/ttyUSB3  FAILED   01:04  SUM ERROR");
  // One line more, 32 instead of 31, and the same 9.2 ms median is told.
  failedEarly.answers->lines = 32;
  EXPECT_EQ(RowText(failedEarly, 12, false),
            "/dev/ttyUSB3  FAILED   01:04  SUM ERROR  (answers 9.2 ms late)");
}

TEST(BatchRuns, RowsShowProgressThenTheResult) {
  DeviceRun run;
  run.port = "COM3";
  run.snapshot = Snapshot(UpdatePhase::kSending, 641);
  // 641 of 1282 lines is exactly half, so 10 of the bar's 20 cells are filled. The cut at 39
  // characters leaves out what follows the count.
  EXPECT_EQ(RowText(run, 6, true).substr(0, 39), "COM3    [##########----------] 50% 641/");
  run = Ended("COM3", 13, "SUM ERROR");
  EXPECT_EQ(RowText(run, 6, true), "COM3    FAILED   01:04  SUM ERROR");
}

TEST(BatchRuns, FolderNamesForPorts) {
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/ttyUSB0", "ttyUSB0"},
      {"COM3", "COM3_"},  // names Windows keeps for devices cannot be folders
      {"\\\\.\\COM12", "COM12"},
      {"/dev/nul.x", "nul.x_"},
      {"/dev/COMX", "COMX"},
      {"/dev/serial/by-id/usb-FTDI_A50285BI-if00", "serial_by-id_usb-FTDI_A50285BI-if00"},
      {"/tmp/run 1/tty", "_tmp_run_1_tty"},
      {"..", "port.."},
  };
  for (const auto& [port, folder] : cases) EXPECT_EQ(FolderNameForPort(port), folder) << port;
}

TEST(BatchRuns, PortPatternsAsTheShellHasThem) {
  // A pattern must cover the whole name, so COM1A fails COM1[0-9]. For "*ab?" on "abcabd", the
  // star first takes nothing and "ab?" covers "abc", which leaves "abd" over; only when the star
  // takes "abc" does the rest fit to the end.
  const struct {
    const char* name;
    const char* pattern;
    bool ignoreCase;
    bool matches;
  } cases[] = {
      {"COM12", "COM1[0-9]", false, true},
      {"COM1", "COM1[0-9]", false, false},
      {"COM1A", "COM1[0-9]", false, false},
      {"COM3", "COM*", false, true},
      {"com3", "COM*", true, true},
      {"com3", "COM*", false, false},
      {"COM3", "com[1-4]", true, true},
      {"COM7", "COM[!1-4]", false, true},
      {"COM2", "COM[!1-4]", false, false},
      {"/dev/ttyUSB0", "/dev/ttyUSB*", false, true},
      {"/dev/ttyACM0", "/dev/ttyUSB*", false, false},
      {"/dev/ttyUSB10", "/dev/ttyUSB?", false, false},
      {"/dev/ttyUSB1", "/dev/tty*1", false, true},
      {"/dev/ttyUSB12", "/dev/tty*1", false, false},
      {"abcabd", "*ab?", false, true},  // the '*' gives back what the end needs
      {"COM[", "COM[", false, true},    // a set without its end is the character itself
      {"", "*", false, true},
      {"COM3", "", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPortPattern(c.name, c.pattern, c.ignoreCase), c.matches)
        << c.name << " against " << c.pattern;
  }
}

TEST(BatchReport, OneJsonObjectWithEveryField) {
  DeviceRun run = Ended("/dev/ttyUSB0", 13, "Update failed: \"SUM ERROR\"",
                        "C:\\logs\\ttyUSB0\\Lintor_Log.txt");
  run.adapterSerial = "A50285BI";
  // The times are milliseconds since the epoch and are written in UTC with three decimals, so .042
  // must keep its leading zero.
  run.started = std::chrono::system_clock::time_point(1797416521042ms);
  run.ended = std::chrono::system_clock::time_point(1797416585999ms);
  run.imageSha256 = "ab12";
  // Quotes and backslashes in the values are escaped, while the Japanese file name goes through as
  // its own UTF-8 bytes.
  EXPECT_EQ(ReportLine(run, "/fw/ファーム.mot"),
            "{\"port\": \"/dev/ttyUSB0\", \"adapter_serial\": \"A50285BI\", "
            "\"image\": \"/fw/ファーム.mot\", \"image_sha256\": \"ab12\", "
            "\"started\": \"2026-12-16T10:22:01.042Z\", \"ended\": \"2026-12-16T10:23:05.999Z\", "
            "\"result_code\": 13, \"result\": \"Update failed: \\\"SUM ERROR\\\"\", "
            "\"log\": \"C:\\\\logs\\\\ttyUSB0\\\\Lintor_Log.txt\", "
            "\"answer_delay_ms\": null}");
  // A value that is not known is written as null and its key stays, so each record has the same
  // fields.
  run.adapterSerial.reset();
  run.keptLog.reset();
  run.imageSha256.reset();
  run.answers = AnswerDelayFigures{1282, 15'900, 16'040, 20'383'800};
  const std::string line = ReportLine(run, "fw.mot");
  EXPECT_NE(line.find("\"adapter_serial\": null"), std::string::npos);
  EXPECT_NE(line.find("\"image_sha256\": null"), std::string::npos);
  EXPECT_NE(line.find("\"log\": null, "), std::string::npos);
  // Microseconds become milliseconds with one decimal, so 16040 gives 16.0. The total is not part
  // of the record.
  EXPECT_NE(line.find("\"answer_delay_ms\": {\"median\": 15.9, \"p95\": 16.0, \"lines\": 1282}}"),
            std::string::npos)
      << line;
  // A control character with a short JSON escape gets that one; the others take the four-digit
  // form, as byte 1 does here.
  EXPECT_EQ(JsonString(std::string("a\tb\x01") + "\n"), "\"a\\tb\\u0001\\n\"");
}

}  // namespace
