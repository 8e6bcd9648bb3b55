/*
 * Turns a request for categories and levels into jobs, runs them on several threads, and gathers
 * the results into one template file per category. Each job plans a level, stores its template in
 * its own slot and, where asked, draws and writes both pictures. Template files are written only
 * after all jobs have succeeded, so a failed run can leave new pictures but no new templates. Each
 * file goes through WriteFileAtomically, while ParallelFor carries the first failure back to the
 * caller.
 */
#include "content_builder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "level_planner.h"

namespace fs = std::filesystem;

namespace levelgen {

void ParallelFor(int n, int jobs, const std::function<void(int)>& fn) {
  // There are never more threads than items. With n = 0 this gives one job, whose worker returns
  // at once.
  jobs = std::clamp(jobs, 1, std::max(1, n));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  std::exception_ptr error;
  auto worker = [&] {
    for (;;) {
      // After a failure no new item is started, but calls already running are left to finish.
      if (failed.load()) return;
      const int i = next.fetch_add(1);
      if (i >= n) return;
      try {
        fn(i);
      } catch (...) {
        // Several workers can fail together; the lock and the test below keep the first exception
        // stored.
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::current_exception();
        failed.store(true);
      }
    }
  };
  std::vector<std::thread> threads;
  // Counting starts at 1 because the calling thread works too.
  for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
  worker();
  for (auto& t : threads) t.join();
  // Rethrowing waits until the threads are joined, since they use this function's local variables.
  if (error) std::rethrow_exception(error);
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string tmp = path + ".part";
  {
    // The inner block closes the stream before the rename. The temporary file sits beside the
    // target, so the rename stays within one folder.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + tmp);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + tmp);
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) throw std::runtime_error("cannot write " + path + ": " + ec.message());
}

std::string ContentBuilder::PicturePath(const std::string& dir, Style category, bool copy,
                                        int index, PictureFormat f) {
  return (fs::path(dir) / StyleName(category) / (copy ? "Copy" : "Original") /
          (std::to_string(index) + "." + PictureExtension(f)))
      .string();
}

LevelTemplate ContentBuilder::TemplateOf(const LevelPlan& plan) {
  LevelTemplate t;
  t.index = plan.index;
  t.scene = plan.original.theme;
  t.width = plan.width;
  t.height = plan.height;
  t.timeLimit = plan.timeLimit;
  t.differences = plan.Areas();
  return t;
}

std::vector<CategoryTemplates> ContentBuilder::Generate(const GenerateOptions& o,
                                                        const ProgressFn& progress) {
  std::vector<int> levels = o.levels;
  // Sorting serves both the removal of repeats and the binary search below: 3, 1, 3 becomes 1, 3.
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  const std::set<int> withPictures(o.pictureLevels.begin(), o.pictureLevels.end());
  for (int l : withPictures)
    if (!std::binary_search(levels.begin(), levels.end(), l))
      throw std::invalid_argument("pictures asked for level " + std::to_string(l) + ", which is not generated");

  const std::string templatesDir = o.templatesDir.empty() ? o.outDir : o.templatesDir;
  fs::create_directories(templatesDir);
  for (Style c : o.categories)
    if (!withPictures.empty())
      for (const char* type : {"Original", "Copy"}) fs::create_directories(fs::path(o.outDir) / StyleName(c) / type);

  struct Job {
    Style category;
    int level;
  };
  std::vector<Job> jobs;
  // Levels with pictures first: they take longest, so they should not be left for the end.
  for (int pass = 0; pass < 2; ++pass)
    for (Style c : o.categories)
      for (int l : levels)
        if ((withPictures.count(l) > 0) == (pass == 0)) jobs.push_back({c, l});

  // Sized in advance with one slot per job, so workers can store results without a lock.
  std::vector<LevelTemplate> results(jobs.size());
  std::atomic<int> done{0};
  std::mutex progressMutex;
  ParallelFor(int(jobs.size()), o.jobs, [&](int j) {
    const Job& job = jobs[size_t(j)];
    const LevelPlan plan = LevelPlanner::Plan(job.category, job.level, o.seed);
    results[size_t(j)] = TemplateOf(plan);
    if (withPictures.count(job.level)) {
      const LevelPictures pics = LevelGenerator::Draw(plan);
      WriteFileAtomically(PicturePath(o.outDir, job.category, false, job.level, o.encode.format),
                          EncodePicture(pics.original, o.encode));
      WriteFileAtomically(PicturePath(o.outDir, job.category, true, job.level, o.encode.format),
                          EncodePicture(pics.copy, o.encode));
    }
    // Each count from 1 to the total is reported once, but calls may arrive out of numeric order
    // because the count is taken before the lock.
    const int n = done.fetch_add(1) + 1;
    if (progress) {
      std::lock_guard<std::mutex> lock(progressMutex);
      progress(n, int(jobs.size()));
    }
  });

  std::vector<CategoryTemplates> out;
  for (Style c : o.categories) {
    CategoryTemplates t;
    t.category = StyleName(c);
    for (size_t j = 0; j < jobs.size(); ++j)
      if (jobs[j].category == c) t.levels.push_back(results[j]);
    // Jobs with pictures ran first, so the levels must be put back in index order. With levels 0
    // to 3 and a picture for 2, they arrive as 2, 0, 1, 3.
    std::sort(t.levels.begin(), t.levels.end(),
              [](const LevelTemplate& a, const LevelTemplate& b) { return a.index < b.index; });
    const std::string path = (fs::path(templatesDir) / (t.category + ".json")).string();
    const std::string text = TemplateFile::ToJson(t);
    WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace levelgen
