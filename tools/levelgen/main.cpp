// twinpix-levels: makes the level content (pictures and templates) and checks it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <thread>

#include "contact_sheet.h"
#include "content_builder.h"
#include "content_checker.h"
#include "level_planner.h"
#include "level_range.h"
#include "photo_levels.h"
#include "progress_bar.h"

using namespace levelgen;

int main(int argc, char** argv) {
  CLI::App app{"twinpix-levels: level pictures and templates"};
  app.require_subcommand(1);

  // generate
  auto* gen = app.add_subcommand("generate", "draw levels and write their templates");
  std::string out, templatesOut, categories = "Anime,Lifestyle", levels = "0-249", pictures, format = "jpg";
  uint64_t seed = ContentBuilder::kDefaultSeed;
  int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
  int quality = 90;
  bool templatesOnly = false, quiet = false;
  gen->add_option("--out", out, "content folder")->required();
  gen->add_option("--templates-out", templatesOut, "folder for {category}.json (default: --out)");
  gen->add_option("--categories", categories, "Anime,Lifestyle");
  gen->add_option("--levels", levels, "levels, e.g. 0-249 or 0-2,7");
  gen->add_option("--pictures", pictures, "levels to draw pictures for (default: all of --levels; none)");
  gen->add_flag("--templates-only", templatesOnly, "write templates, draw no pictures");
  gen->add_option("--seed", seed, "random seed");
  gen->add_option("--format", format, "jpg or png")->check(CLI::IsMember({"jpg", "png"}));
  gen->add_option("--quality", quality, "JPEG quality")->check(CLI::Range(1, 100));
  gen->add_option("--jobs", jobs, "threads")->check(CLI::Range(1, 256));
  gen->add_flag("--quiet", quiet, "no progress bar");

  // preview
  auto* prev = app.add_subcommand("preview", "contact sheet with the differences outlined");
  std::string prevDir, prevLevels = "0-7", prevCategories = "Anime,Lifestyle", prevOut = "sheet.png";
  int cellWidth = 400;
  prev->add_option("dir", prevDir, "content folder")->required();
  prev->add_option("--levels", prevLevels, "levels, e.g. 0-7");
  prev->add_option("--categories", prevCategories, "Anime,Lifestyle");
  prev->add_option("--out", prevOut, "PNG file to write");
  prev->add_option("--cell-width", cellWidth, "width of one picture on the sheet (default 400, overview 120)")->check(CLI::Range(40, 1280));
  bool overview = false;
  int perRow = 10;
  prev->add_flag("--overview", overview, "only the Originals, many to a row, with their scenes");
  prev->add_option("--per-row", perRow, "pictures to a row in the overview")->check(CLI::Range(1, 50));

  // from-photos
  auto* photos = app.add_subcommand("from-photos", "make levels from a folder of photos");
  PhotoOptions po;
  std::string photoFormat = "jpg";
  po.jobs = jobs;
  photos->add_option("--in", po.inDir, "folder of JPEG or PNG photos")->required();
  photos->add_option("--out", po.outDir, "content folder")->required();
  photos->add_option("--category", po.category, "category name (folder and template name)");
  photos->add_option("--first-level", po.firstIndex, "level index of the first photo")->check(CLI::NonNegativeNumber);
  photos->add_option("--seed", po.seed, "random seed");
  photos->add_option("--format", photoFormat, "jpg or png")->check(CLI::IsMember({"jpg", "png"}));
  photos->add_option("--quality", po.encode.jpegQuality, "JPEG quality")->check(CLI::Range(1, 100));
  photos->add_option("--jobs", po.jobs, "threads")->check(CLI::Range(1, 256));

  // check
  auto* check = app.add_subcommand("check", "verify a content folder against its templates");
  CheckOptions co;
  std::string checkCategories;
  co.jobs = jobs;
  check->add_option("dir", co.dir, "content folder")->required();
  check->add_option("--categories", checkCategories, "template files to check (default: all)");
  check->add_flag("--pixels", co.pixels, "also compare the pictures inside and outside the areas");
  check->add_flag("--variety", co.variety, "also measure how alike the layouts of the levels are");
  check->add_option("--jobs", co.jobs, "threads")->check(CLI::Range(1, 256));
  co.seed = ContentBuilder::kDefaultSeed;
  check->add_option("--seed", co.seed, "the seed the levels were made with (their scenes are composed again to check them)");
  bool noScenes = false;
  check->add_flag("--no-scenes", noScenes, "skip composing the scenes again (placement, framing, weather)");

  // describe: what a level is made of (for tuning)
  auto* desc = app.add_subcommand("describe", "print a level's scene and differences");
  std::string descCategory = "Anime";
  int descLevel = 0;
  desc->add_option("category", descCategory, "Anime or Lifestyle")->required();
  desc->add_option("level", descLevel, "level index")->required();
  desc->add_option("--seed", seed, "random seed");

  CLI11_PARSE(app, argc, argv);

  try {
    if (*gen) {
      GenerateOptions o;
      o.outDir = out;
      o.templatesDir = templatesOut;
      o.categories = LevelRange::ParseCategories(categories);
      o.levels = LevelRange::Parse(levels);
      o.pictureLevels = templatesOnly ? std::vector<int>{} : pictures.empty() ? o.levels : LevelRange::Parse(pictures);
      o.seed = seed;
      o.encode.format = format == "png" ? PictureFormat::Png : PictureFormat::Jpeg;
      o.encode.jpegQuality = quality;
      o.jobs = jobs;
      ProgressBar bar("levels", !quiet);
      ContentBuilder::Generate(o, [&](int d, int t) { bar.Update(d, t); });
      bar.Finish();
      return 0;
    }
    if (*photos) {
      po.encode.format = photoFormat == "png" ? PictureFormat::Png : PictureFormat::Jpeg;
      const int n = PhotoLevels::Run(po);
      std::fprintf(stderr, "twinpix-levels: %d levels made from photos\n", n);
      return n > 0 ? 0 : 1;
    }
    if (*check) {
      if (!checkCategories.empty()) {
        size_t start = 0;
        for (;;) {
          const size_t p = checkCategories.find(',', start);
          co.categories.push_back(checkCategories.substr(start, p == std::string::npos ? std::string::npos : p - start));
          if (p == std::string::npos) break;
          start = p + 1;
        }
      }
      co.scenes = !noScenes;
      for (const std::string& line : ContentChecker::Report(co)) std::printf("%s\n", line.c_str());
      const std::vector<std::string> problems = ContentChecker::Check(co);
      for (const std::string& line : problems) std::printf("%s\n", line.c_str());
      if (problems.empty()) std::printf("ok\n");
      return problems.empty() ? 0 : 1;
    }
    if (*desc) {
      const Style style = LevelRange::ParseCategories(descCategory).at(0);
      const LevelPlan plan = LevelPlanner::Plan(style, descLevel, seed);
      const Scene& scene = plan.original;
      int candidates = 0, spares = 0;
      for (const Item& it : scene.items) {
        candidates += it.candidate && !it.spare;
        spares += it.spare;
        std::printf("%-14s %6.0f %6.0f %5.0f x %-5.0f%s%s\n", Info(it.kind).name, it.x, it.y, it.w, it.h,
                    it.candidate ? " candidate" : "", it.spare ? " spare" : "");
      }
      for (const Footing& f : scene.footings)
        std::printf("surface %-8s %6.0f %6.0f %6.0f %6.0f\n", SurfaceNames(f.surface).c_str(), f.box.x0, f.box.y0, f.box.x1, f.box.y1);
      for (const std::string& p : scene.Problems()) std::printf("problem: %s\n", p.c_str());
      std::printf("theme %s: %zu items, %d candidates, %d spares\n", scene.theme.c_str(), scene.items.size(), candidates, spares);
      for (const Difference& d : plan.differences)
        std::printf("difference %d: %s %s, %s %d,%d %dx%d\n", d.index, DiffKindName(d.kind), Info(plan.original.items[size_t(d.item)].kind).name,
                    ShapeName(d.area.shape), d.area.x, d.area.y, d.area.w, d.area.h);
      return 0;
    }
    if (*prev) {
      PreviewOptions o;
      o.dir = prevDir;
      o.levels = LevelRange::Parse(prevLevels);
      o.categories = LevelRange::ParseCategories(prevCategories);
      o.out = prevOut;
      o.overview = overview;
      o.perRow = perRow;
      o.cellWidth = overview && prev->count("--cell-width") == 0 ? 120 : cellWidth;
      ContactSheet::Make(o);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "twinpix-levels: %s\n", e.what());
    return 1;
  }
  return 0;
}
