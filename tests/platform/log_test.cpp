/*
 * Exercises the log through its outputs: in-memory captures, the console on stderr and a
 * size-bounded set of files. Tests log a few lines and read them back from one of these. The
 * console switch, console threshold and log file are set through static calls on Log, so a change
 * carries over to whatever logs next unless it is undone. A LogCapture gets lines from its
 * construction on, whatever the console shows.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

TEST(Log, CapturesFromSeveralThreadsIntoEveryLiveCapture) {
  Log::SetConsoleEnabled(false);
  LogCapture first;
  Log::Info("before second");
  LogCapture second;
  constexpr int kLines = 400;
  // The lambda can use kLines without capturing it because it is a constexpr read only as a value;
  // a non-const variable would not compile here.
  auto worker = [](LogLevel level, const char* text) {
    for (int i = 0; i < kLines; ++i) {
      if (level == LogLevel::Warning) {
        Log::Warning(text);
      } else {
        Log::Error(text);
      }
    }
  };
  std::thread a(worker, LogLevel::Warning, "from a");
  std::thread b(worker, LogLevel::Error, "from b");
  // Both threads must end before the counts are final, and the captures outlive them.
  a.join();
  b.join();
  Log::SetConsoleEnabled(true);

  EXPECT_EQ(first.Count("from a"), kLines);
  EXPECT_EQ(first.Count("from b"), kLines);
  // "from " is part of both texts, so Count has to match substrings and give 400 + 400 = 800.
  EXPECT_EQ(second.Count("from "), 2 * kLines);
  EXPECT_TRUE(first.Has(LogLevel::Info, "before second"));
  EXPECT_FALSE(second.Contains("before second"));
  EXPECT_TRUE(second.Has(LogLevel::Warning, "from a"));
  EXPECT_TRUE(second.Has(LogLevel::Error, "from b"));
  EXPECT_FALSE(second.Has(LogLevel::Info, "from a"));
  EXPECT_EQ(second.Lines().size(), static_cast<size_t>(2 * kLines));

  second.Clear();
  EXPECT_TRUE(second.Lines().empty());
  // Clearing second leaves first alone, which also holds the line logged before second existed:
  // 800 + 1 = 801.
  EXPECT_EQ(first.Lines().size(), static_cast<size_t>(2 * kLines + 1));
}

TEST(Log, TextIsNeverAFormatString) {
  LogCapture capture;
  Log::Info("id {} {0} {:>3} %s %n 100%");
  // The view ends after 8 characters with no terminator there, so a log that took it for a C
  // string would run on into "|ignored".
  Log::Error(std::string_view("cut here|ignored").substr(0, 8));
  EXPECT_TRUE(capture.Has(LogLevel::Info, "id {} {0} {:>3} %s %n 100%"));
  EXPECT_TRUE(capture.Has(LogLevel::Error, "cut here"));
}

TEST(Log, ThresholdNames) {
  const std::pair<const char*, LogThreshold> names[] = {
      {"trace", LogThreshold::Trace}, {"debug", LogThreshold::Debug},   {"info", LogThreshold::Info},
      {"warn", LogThreshold::Warning}, {"error", LogThreshold::Error}, {"off", LogThreshold::Off},
  };
  for (const auto& [name, threshold] : names) EXPECT_EQ(Log::ParseThreshold(name), threshold) << name;
  // Names match exactly: the word is "warn", not "warning", and other case or a trailing space is
  // enough to get nullopt.
  for (const char* bad : {"", "warning", "INFO", "verbose", "info "})
    EXPECT_EQ(Log::ParseThreshold(bad), std::nullopt) << '"' << bad << '"';
}

// What the console prints for one line at each level.
std::string ConsoleOf(LogThreshold threshold, bool toggleOffAndOn = false) {
  Log::SetConsoleThreshold(threshold);
  Log::SetConsoleEnabled(true);
  if (toggleOffAndOn) {
    Log::SetConsoleEnabled(false);
    Log::SetConsoleEnabled(true);
  }
  // The capture starts once the console settings are in place and covers just the three lines
  // below; GetCapturedStderr ends it.
  testing::internal::CaptureStderr();
  Log::Info("line at info");
  Log::Warning("line at warn");
  Log::Error("line at error");
  std::string err = testing::internal::GetCapturedStderr();
  // Leaves the console off and its threshold at Trace, so the setting under test does not reach
  // later lines.
  Log::SetConsoleEnabled(false);
  Log::SetConsoleThreshold(LogThreshold::Trace);
  return err;
}

TEST(Log, ConsoleShowsFromItsThresholdAndCapturesStillGetEveryLine) {
  struct Case {
    LogThreshold threshold;
    bool info, warn, error;
  };
  const Case cases[] = {{LogThreshold::Trace, true, true, true},    {LogThreshold::Info, true, true, true},
                        {LogThreshold::Warning, false, true, true}, {LogThreshold::Error, false, false, true},
                        {LogThreshold::Off, false, false, false}};
  for (const Case& c : cases) {
    LogCapture capture;
    const std::string err = ConsoleOf(c.threshold);
    EXPECT_EQ(err.find("line at info") != std::string::npos, c.info) << int(c.threshold) << err;
    EXPECT_EQ(err.find("line at warn") != std::string::npos, c.warn) << int(c.threshold) << err;
    EXPECT_EQ(err.find("line at error") != std::string::npos, c.error) << int(c.threshold) << err;
    // The capture lives for one case, so it holds just the three lines from ConsoleOf, even with
    // the console at Off.
    EXPECT_EQ(capture.Lines().size(), 3u);
  }
  // Quieting the console for a while (the renderer's start-up does) keeps its threshold.
  const std::string err = ConsoleOf(LogThreshold::Warning, true);
  EXPECT_EQ(err.find("line at info"), std::string::npos) << err;
  EXPECT_NE(err.find("line at warn"), std::string::npos) << err;
}

// A file that cannot be opened gives an empty string rather than an exception.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Log, FileTakesLinesFromItsThresholdAndStaysBounded) {
  namespace fs = std::filesystem;
  Log::SetConsoleEnabled(false);
  // The process id keeps test processes that run at once out of each other's folder; remove_all
  // clears what an earlier process with the same id left.
  const fs::path dir = fs::temp_directory_path() / ("twinpix_log_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "twinpix.log";

  constexpr std::size_t kBytes = 2048;
  std::string why;
  ASSERT_TRUE(Log::OpenFile(file.string(), kBytes, 3, LogThreshold::Info, &why)) << why;
  // With the "[info] " prefix and newline these lines take at least 28 to 30 bytes each, 8890 in
  // all. Three files of 2048 hold 6144, so the oldest lines have to be dropped.
  for (int i = 0; i < 300; ++i) Log::Info("filler line number " + std::to_string(i));
  Log::Warning("the last warning");
  Log::CloseFile();
  Log::Info("after the file closed");

  // Three files at most, none past the bound; the newest lines in twinpix.log.
  EXPECT_TRUE(fs::exists(dir / "twinpix.1.log"));
  EXPECT_TRUE(fs::exists(dir / "twinpix.2.log"));
  // The count of 3 includes twinpix.log itself, so the numbering ends at 2.
  EXPECT_FALSE(fs::exists(dir / "twinpix.3.log"));
  for (const char* name : {"twinpix.log", "twinpix.1.log", "twinpix.2.log"})
    EXPECT_LE(fs::file_size(dir / name), kBytes) << name;
  const std::string newest = ReadText(file);
  // The newline in the searched text checks that the line was stored to its end.
  EXPECT_NE(newest.find("[info] filler line number 299\n"), std::string::npos) << newest;
  EXPECT_NE(newest.find("[warning] the last warning\n"), std::string::npos) << newest;
  EXPECT_EQ(newest.find("after the file closed"), std::string::npos);

  // Opened again, it appends; a threshold above info leaves info out.
  ASSERT_TRUE(Log::OpenFile(file.string(), kBytes, 3, LogThreshold::Warning, &why)) << why;
  Log::Info("info left out");
  Log::Error("error kept");
  Log::CloseFile();
  const std::string again = ReadText(file);
  EXPECT_NE(again.find("the last warning"), std::string::npos);
  EXPECT_EQ(again.find("info left out"), std::string::npos);
  EXPECT_NE(again.find("[error] error kept"), std::string::npos);

  // A file that cannot be opened says why, and the log goes on without one.
  EXPECT_FALSE(Log::OpenFile(dir.string(), kBytes, 3, LogThreshold::Info, &why));
  EXPECT_FALSE(why.empty());
  LogCapture capture;
  Log::Info("still logged");
  EXPECT_TRUE(capture.Has(LogLevel::Info, "still logged"));
  fs::remove_all(dir);
}

}  // namespace
