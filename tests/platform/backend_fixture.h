#pragma once
// A fresh data folder under the build tree with an embedded backend in it, and a wait for tasks.
#include "fixtures/remove_tree.h"
#include "platform/backend/embedded_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (std::filesystem::path(TWINPIX_BINARY_DIR) / "test-tmp" / "backend" /
            (std::string(info->test_suite_name()) + "." + info->name()))
               .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    backend_ = BackendServices{};
    RemoveTreeWhenFree(dir_);
  }
  static EmbeddedBackendOptions FastOptions() {
    EmbeddedBackendOptions options;
    options.fullSync = false;
    return options;
  }
  BackendServices& Open(EmbeddedBackendOptions options = {}) {
    options.fullSync = false;
    backend_ = OpenEmbeddedBackend(dir_, options);
    return backend_;
  }

  // Waits for the completion thread; the test's thread is not the main-thread queue's here.
  template <class T>
  static BackendTask<T> Wait(BackendTask<T> task) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(task.IsCompleted());
    return task;
  }

  std::string dir_;
  BackendServices backend_;
};
