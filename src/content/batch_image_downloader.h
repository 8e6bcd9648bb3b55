#pragma once
// Walks the level range once per run and asks the image source for every level's pictures, so
// later levels open without waiting.
#include <string>

#include "platform/core/object.h"

class BatchImageDownloader : public Behaviour {
 public:
  std::string progressKey = "progressI";
  int levelCount = 250;
  int batchSize = 20;
  int Progress = 1;
  int currentBatchSize = 0;

  BatchImageDownloader();
  void Start() override;
  void Walk();
  // Logs how far this run's walk got.
  void OnApplicationQuit() override;

  // Pictures the walk asked for in this run.
  int Requested() const { return requested_; }

 private:
  int requested_ = 0;
};
