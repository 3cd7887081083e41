// The whole transfer on the wire: lines with their acknowledgements and
// resends, the verdict wait, the reset, and every way out.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "fake_loader.h"
#include "image_transfer.h"

namespace {

constexpr char kTermination[] = "S9030000FC";
const std::vector<std::string> kFiveLines = {
    "S00600004844521B", "S1130000285F245F2212226A000424290008237C2A", "S10700100001E8",
    "S1070020000000D8", kTermination};

std::string ImageOf(const std::vector<std::string>& lines) {
  std::string image;
  for (const auto& line : lines) image += line + "\r\n";
  return image;
}

// FakeLoader needs the port that SetUp makes; build it after SetUp.
class TransferTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    loader = std::make_unique<FakeLoader>(*port);
  }
  TransferResult Transfer(const std::vector<std::string>& lines) {
    PrepareImage(ImageOf(lines));
    return SendImage();
  }
  int SendsOf(const std::string& line) const {
    int n = 0;
    for (const auto& w : port->writes) n += w == line + "\r";
    return n;
  }
  std::unique_ptr<FakeLoader> loader;
};

TEST_F(TransferTest, EveryLineOnceThenVerdictThenReset) {
  EXPECT_EQ(Transfer(kFiveLines), TR_SUCCESS);
  std::vector<Bytes> expected;
  for (const auto& line : kFiveLines) expected.push_back(line + "\r");
  expected.push_back("at\r");
  expected.push_back("!!reset\r");
  EXPECT_EQ(port->writes, expected);
  EXPECT_EQ(updateContext.linesSent, 5);
  EXPECT_EQ(updateContext.linesAcked, 5);

  const std::string log = LogContents();
  EXPECT_EQ(log.rfind("****[LOG START]****\r\n****MOT_DATA_SEND***\r\n****[SEND_DATA]****\r\n"
                      "S00600004844521B\r\r\n", 0),
            0u);
  EXPECT_EQ(CountOf(log, "[WAIT 1SEC]\r\n"), 1u) << "success in the first cycle ends the wait";
  EXPECT_NE(log.find("[END MOTDATA SEND]\r\n[WAIT 1SEC]\r\n****[RECIEVE_DATA rcvbuf2]****\r\n"
                     "DOWNLOAD SUCCESS\r\r\n****[RECIEVE_DATA chkbuf2]****\r\nDOWNLOAD SUCCESS\r"
                     "[SEND_!!RESET]\r\n****[SEND_DATA]****\r\nat\r"),
            std::string::npos)
      << log;
}

struct AckCase {
  const char* name;
  std::map<int, std::string> answers;  // by send number
  std::int32_t ackedBeforeStart;
  std::vector<int> sendsPerLine;  // of kFiveLines
};

void PrintTo(const AckCase& c, std::ostream* os) { *os << c.name; }

const AckCase kAckCases[] = {
    {"OneDotEach", {}, 0, {1, 1, 1, 1, 1}},
    // The surplus dot is dropped; the next line goes out as usual.
    {"TwoDotsForOneLine", {{2, ".."}}, 0, {1, 1, 1, 1, 1}},
    // Line 2 is never acknowledged: ten sends, then the count is one behind
    // and line 3 needs two sends to catch up.
    {"LineNeverAcknowledged",
     {{2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}, {9, ""}, {10, ""}, {11, ""}},
     0,
     {1, 10, 2, 1, 1}},
    {"AnswerWithoutDotIsResent", {{2, "OK\r\n"}}, 0, {1, 2, 1, 1, 1}},
    // A dot that came with the download-mode answers lets the first line pass unsent.
    {"DotAheadOfTheFirstLine", {}, 1, {0, 1, 1, 1, 1}},
};

class AcknowledgementTest : public TransferTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(AcknowledgementTest, SendsEachLineUntilAcknowledged) {
  const AckCase& c = GetParam();
  loader->answerToSend = c.answers;
  PrepareImage(ImageOf(kFiveLines));
  updateContext.linesAcked = c.ackedBeforeStart;
  EXPECT_EQ(SendImage(), TR_SUCCESS);
  for (std::size_t i = 0; i < kFiveLines.size(); ++i) {
    EXPECT_EQ(SendsOf(kFiveLines[i]), c.sendsPerLine[i]) << "line " << i + 1;
  }
  EXPECT_EQ(updateContext.linesSent, 5);
}

INSTANTIATE_TEST_SUITE_P(Acknowledgements, AcknowledgementTest, ::testing::ValuesIn(kAckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, UnacknowledgedLineWaits10msAfterEachSend) {
  for (int send = 2; send <= 11; ++send) loader->answerToSend[send] = "";
  ASSERT_EQ(Transfer(kFiveLines), TR_SUCCESS);
  int resendPauses = 0;
  for (auto pause : clock.Pauses()) resendPauses += pause == 10;
  EXPECT_EQ(resendPauses, 10 + 1) << "ten for line 2, one for line 3's second send";
}

TEST_F(TransferTest, DeviceThatFallsSilentEndsTheStreamAfterTwoLines) {
  loader->silentFromSend = 3;
  EXPECT_EQ(Transfer(kFiveLines), TR_TIMEOUT);
  EXPECT_EQ(SendsOf(kFiveLines[2]), 10);
  EXPECT_EQ(SendsOf(kFiveLines[3]), 10);
  EXPECT_EQ(SendsOf(kFiveLines[4]), 0);
  const std::string log = LogContents();
  EXPECT_TRUE(EndsWith(log, "[INTERVAL OVER]\r\n[DEVICE SILENT]\r\n"));
  EXPECT_EQ(log.find("[END MOTDATA SEND]"), std::string::npos);
}

TEST_F(TransferTest, DeviceErrorsStopTheStreamAtOnce) {
  struct Case {
    std::string answer;
    TransferResult result;
  };
  const Case cases[] = {{"SUM ERROR\r\n", TR_SUM_ERROR},
                        {"ERROR\r\n", TR_ERROR},
                        {"Sect Erase\r\n", TR_ERASE_TIMEOUT}};
  for (const auto& c : cases) {
    port->writes.clear();
    loader->sends = 0;
    loader->answerToSend = {{3, c.answer}};
    EXPECT_EQ(Transfer(kFiveLines), c.result) << c.answer;
    EXPECT_EQ(port->writes.size(), 3u) << "lines 4 and 5 are never read";
    EXPECT_EQ(updateContext.linesSent, 3);
    const std::string log = LogContents();
    EXPECT_EQ(log.find("[END MOTDATA SEND]"), std::string::npos);
    EXPECT_EQ(log.find("[SEND_!!RESET]"), std::string::npos);
    updateContext.imageFile.Close();
  }
}

TEST_F(TransferTest, LinesGoOutAsStoredWithOneCr) {
  const std::string longLine = "S3" + std::string(598, 'A');  // beyond the loader's 253
  const std::string line253(253, 'B');
  ASSERT_EQ(Transfer({"", line253, longLine, std::string("\xE9\x01", 2), kTermination}),
            TR_SUCCESS);
  EXPECT_EQ(port->writes[0], "\r");
  EXPECT_EQ(port->writes[1].size(), 254u);
  EXPECT_EQ(port->writes[2], longLine + "\r");
  EXPECT_EQ(port->writes[3], std::string("\xE9\x01\r", 3));
  const std::string log = LogContents();
  EXPECT_NE(log.find("****[SEND_DATA]****\r\n\r\r\n"), std::string::npos) << "an empty line logs CR LF";
  EXPECT_NE(log.find(longLine + "\r\r\n"), std::string::npos);
}

TEST_F(TransferTest, EmptyImageGoesStraightToTheVerdict) {
  PrepareImage("");
  port->Deliver("DOWNLOAD SUCCESS\r\n");
  EXPECT_EQ(SendImage(), TR_SUCCESS);
  EXPECT_NE(LogContents().find("****MOT_DATA_SEND***\r\n[END MOTDATA SEND]\r\n[WAIT 1SEC]\r\n"),
            std::string::npos);
  EXPECT_EQ(port->writes, (std::vector<Bytes>{"at\r", "!!reset\r"}));
}

// --- The verdict ----------------------------------------------------------

struct VerdictCase {
  const char* name;
  std::string verdict;
  TransferResult result;
  std::size_t waitCycles;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

const VerdictCase kVerdicts[] = {
    {"Success", "DOWNLOAD SUCCESS\r\n", TR_SUCCESS, 1},
    {"Error", "DOWNLOAD ERROR\r\n", TR_DOWNLOAD_ERROR, 1},
    {"BothSuccessWins", "DOWNLOAD ERROR DOWNLOAD SUCCESS\r\n", TR_SUCCESS, 1},
    {"SuccessWithoutLineEndIsNotEnough", "DOWNLOAD SUCCESS", TR_NO_SUCCESS_REPLY, 10},
    {"Silence", "", TR_NO_SUCCESS_REPLY, 10},
    // A reply line without a verdict starts the ten cycles anew.
    {"OtherLineRestartsTheCount", "verifying\r\n", TR_NO_SUCCESS_REPLY, 1 + 10},
};

class VerdictTest : public TransferTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictTest, EndsTheWaitAsTheDeviceSays) {
  const VerdictCase& c = GetParam();
  loader->verdict = c.verdict;
  EXPECT_EQ(Transfer(kFiveLines), c.result);
  const std::string log = LogContents();
  EXPECT_EQ(CountOf(log, "[WAIT 1SEC]\r\n"), c.waitCycles);
  EXPECT_EQ(log.find("[SEND_!!RESET]") != std::string::npos, c.result == TR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, VerdictTest, ::testing::ValuesIn(kVerdicts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, ReplyLinesKeepTheWaitGoing) {
  loader->verdict = "";
  loader->onImageDone = [this] {
    for (int s = 5; s <= 40; s += 5) port->Deliver("still verifying\r\n", s * 1'000'000ull);
    port->Deliver("DOWNLOAD SUCCESS\r\n", 45'000'000);
  };
  EXPECT_EQ(Transfer(kFiveLines), TR_SUCCESS);
  EXPECT_GT(CountOf(LogContents(), "[WAIT 1SEC]\r\n"), 40u);
}

TEST_F(TransferTest, VerdictInsideTheLastLinesScanIsLost) {
  // A loader that answers before it has verified: its verdict arrives while
  // the last line's reply is still being scanned.
  loader->verdictAfterMicros = 0;
  EXPECT_EQ(Transfer(kFiveLines), TR_NO_SUCCESS_REPLY);
  loader->verdict = "DOWNLOAD ERROR\r\n";
  port->writes.clear();
  loader->sends = 0;
  EXPECT_EQ(Transfer(kFiveLines), TR_ERROR);
}

// --- The reset ------------------------------------------------------------

TEST_F(TransferTest, AttentionRefusedAfterSuccessIsAFailedReset) {
  loader->answerAttentionAfterImage = false;
  EXPECT_EQ(Transfer(kFiveLines), TR_RESET_FAILED);
  EXPECT_EQ(port->writes.back(), "at\r") << "!!reset is not sent";
  EXPECT_TRUE(EndsWith(LogContents(), "[INTERVAL OVER]\r\n[AT !!RESET SEND ERROR]\r\n"));
}

TEST_F(TransferTest, ResetAnsweredWithAnErrorStillSucceeds) {
  loader->resetAnswer = "SUM ERROR\r\n";
  EXPECT_EQ(Transfer(kFiveLines), TR_SUCCESS);
  EXPECT_EQ(port->writes.back(), "!!reset\r");
}

// --- A line that fails, and the operator ---------------------------------

TEST_F(TransferTest, PulledPortEndsTheTransferPromptly) {
  struct Case {
    const char* phase;
    std::uint64_t unplugAfterMicros;
    TransferResult result;
  };
  // kFiveLines streams in 0.8 s (two lines of 4 to 15 bytes wait 400 ms),
  // the verdict comes in the wait cycle that ends at 1.8 s, and the reset's
  // attention poll comes at 3.3 s.
  const Case cases[] = {{"streaming", 300'000, TR_PORT_LOST},
                        {"verdict wait", 1'200'000, TR_PORT_LOST},
                        {"reset", 3'000'000, TR_RESET_FAILED}};
  for (const auto& c : cases) {
    port->writes.clear();
    loader->sends = 0;
    PrepareImage(ImageOf(kFiveLines));
    const std::uint64_t start = clock.NowMicros();
    port->Unplug(c.unplugAfterMicros);
    EXPECT_EQ(SendImage(), c.result) << c.phase;
    EXPECT_LT(clock.NowMicros() - start, c.unplugAfterMicros + 1'100'000) << c.phase;
    EXPECT_NE(LogContents().find("[PORT LOST]\r\n"), std::string::npos) << c.phase;
    updateContext.imageFile.Close();
    port->Replug();
  }
}

#ifndef _WIN32
TEST_F(TransferTest, AReadErrorEndsTheTransferAndNoCutLineGoesOut) {
  PrepareImage(ImageOf(kFiveLines));
  // Two whole lines, then the third breaks off in the middle.
  ASSERT_TRUE(FailReadsAfter(scratch.Path() / "image.mot",
                             ImageOf({kFiveLines[0], kFiveLines[1]}) + "S1070"));
  EXPECT_EQ(SendImage(), TR_IMAGE_UNREADABLE);
  EXPECT_EQ(port->writes, (std::vector<Bytes>{kFiveLines[0] + "\r", kFiveLines[1] + "\r"}));
  EXPECT_TRUE(EndsWith(LogContents(), "[IMAGE READ ERROR]\r\n"));
}
#endif

TEST_F(TransferTest, CancelEndsTheTransferWithoutSuccess) {
  loader->answerToSend[2] = "";
  port->onWrite = [this, device = port->onWrite](const Bytes& written) {
    device(written);
    if (loader->sends == 2) updateContext.cancelRequested = true;
  };
  EXPECT_EQ(Transfer(kFiveLines), TR_CANCELLED);
  EXPECT_EQ(port->writes.size(), 2u);
}

}  // namespace
