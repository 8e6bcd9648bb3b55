#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Log, CapturesFromSeveralThreadsIntoEveryLiveCapture) {
  Log::SetConsoleEnabled(false);
  LogCapture first;
  Log::Info("before second");
  LogCapture second;
  constexpr int kLines = 400;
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
  a.join();
  b.join();
  Log::SetConsoleEnabled(true);

  EXPECT_EQ(first.Count("from a"), kLines);
  EXPECT_EQ(first.Count("from b"), kLines);
  EXPECT_EQ(second.Count("from "), 2 * kLines);
  EXPECT_TRUE(first.Has(LogLevel::Info, "before second"));
  EXPECT_FALSE(second.Contains("before second"));
  EXPECT_TRUE(second.Has(LogLevel::Warning, "from a"));
  EXPECT_TRUE(second.Has(LogLevel::Error, "from b"));
  EXPECT_FALSE(second.Has(LogLevel::Info, "from a"));
  EXPECT_EQ(second.Lines().size(), static_cast<size_t>(2 * kLines));

  second.Clear();
  EXPECT_TRUE(second.Lines().empty());
  EXPECT_EQ(first.Lines().size(), static_cast<size_t>(2 * kLines + 1));
}

TEST(Log, TextIsNeverAFormatString) {
  LogCapture capture;
  Log::Info("id {} {0} {:>3} %s %n 100%");
  Log::Error(std::string_view("cut here|ignored").substr(0, 8));
  EXPECT_TRUE(capture.Has(LogLevel::Info, "id {} {0} {:>3} %s %n 100%"));
  EXPECT_TRUE(capture.Has(LogLevel::Error, "cut here"));
}

}  // namespace
