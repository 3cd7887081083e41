// Opening the image and creating the log at the start of an update.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_fixture.h"
#include "text.h"

namespace {

constexpr char kLogStart[] = "****[LOG START]****\r\n";

class PrepareFilesTest : public EngineTest {
 protected:
  std::u16string ImagePath() { return FromUtf8((scratch.Path() / "fw.mot").u8string()); }
  std::filesystem::path LogPath() { return scratch.Path() / "Lintor_Log.txt"; }
  bool Prepare(std::uint8_t chosen = 1) { return updateContext.PrepareFiles(ImagePath(), chosen); }
};

TEST_F(PrepareFilesTest, OpensCountsRewindsAndStartsTheLog) {
  WriteFileBytes(scratch.Path() / "fw.mot", "S00600004844521B\r\nS9030000FC\r\n");
  updateContext.linesAcked = 7;
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(updateContext.totalLines, 2);
  EXPECT_EQ(updateContext.linesAcked, 0) << "every update counts acknowledgements from 0";
  std::u16string first;
  ASSERT_TRUE(updateContext.imageFile.ReadString(first));
  EXPECT_EQ(first, u"S00600004844521B");
  EXPECT_EQ(LogContents(), kLogStart);
}

TEST_F(PrepareFilesTest, NothingChosenOpensNothingAndLeavesTheOldLog) {
  WriteFileBytes(scratch.Path() / "fw.mot", "S9030000FC\n");
  WriteFileBytes(LogPath(), "log of the last update");
  updateContext.totalLines = 5;
  EXPECT_FALSE(Prepare(0));
  EXPECT_EQ(updateContext.totalLines, 0);
  EXPECT_FALSE(updateContext.imageFile.IsOpen());
  EXPECT_FALSE(updateContext.logFile.IsOpen());
  EXPECT_EQ(ReadFileBytes(LogPath()), "log of the last update");
}

TEST_F(PrepareFilesTest, ImageThatCannotBeOpenedCreatesNoLog) {
  EXPECT_FALSE(Prepare()) << "missing image";
  std::filesystem::create_directory(scratch.Path() / "fw.mot");
  EXPECT_FALSE(Prepare()) << "a directory given as the image";
  EXPECT_FALSE(updateContext.imageFile.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(PrepareFilesTest, EmptyImageHasNoLinesAndALogWithItsFirstEntry) {
  WriteFileBytes(scratch.Path() / "fw.mot", "");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(updateContext.totalLines, 0);
  EXPECT_EQ(LogContents(), kLogStart);
}

TEST_F(PrepareFilesTest, LogThatCannotBeCreatedClosesTheImageAgain) {
  WriteFileBytes(scratch.Path() / "fw.mot", "S9030000FC\n");
  std::filesystem::create_directory(LogPath());  // a name that cannot become a file
  EXPECT_FALSE(Prepare());
  EXPECT_FALSE(updateContext.imageFile.IsOpen());
  EXPECT_FALSE(updateContext.logFile.IsOpen());

  std::filesystem::remove(LogPath());
  EXPECT_TRUE(Prepare()) << "a second attempt opens the image afresh";
  EXPECT_EQ(updateContext.totalLines, 1);
}

TEST_F(PrepareFilesTest, LogHeldByAnotherWriterIsNotTakenOver) {
  WriteFileBytes(scratch.Path() / "fw.mot", "S9030000FC\n");
  CStdioFile holder;
  ASSERT_TRUE(holder.Open(kLogFileName, CStdioFile::OpenMode::kCreateWrite));
  holder.WriteString(u"still writing\n");
  EXPECT_FALSE(Prepare());
  EXPECT_FALSE(updateContext.imageFile.IsOpen());
  holder.Close();
  EXPECT_EQ(ReadFileBytes(LogPath()), "still writing\r\n");
}

TEST_F(PrepareFilesTest, SecondUpdateStartsAFreshLog) {
  WriteFileBytes(scratch.Path() / "fw.mot", "S9030000FC\n");
  ASSERT_TRUE(Prepare());
  updateContext.Log(u"[END MOTDATA SEND]\n");
  updateContext.logFile.Close();
  updateContext.imageFile.Close();
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(LogContents(), kLogStart);
}

}  // namespace
