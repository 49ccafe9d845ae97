// Benchmarks of the update engine against a local static web server (python3 -m http.server):
// a 200 MB guide downloaded by the URL session the downloader uses, beside the curl program
// fetching the same file in the same run, with the process's resident memory watched during
// the download; the downloader's whole-guide update (lookup, download, verification,
// installation) against the same baseline; and a patch of 10,000 statements taken through the
// downloader (lookup, archive, unpacking, application, reload) beside the bare engine applying
// the same statements. See README.md here.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "BenchGuides.h"
#include "ChildRun.h"
#include "DatabaseBaselines.h"
#include "RatioReporter.h"
#include "StaticServer.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/NSURLSession.h"
#include "updates/Downloader.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr const char* kArchivePassword = "b3nch-Arch1ve";
constexpr int kGuidePlaces = 2000;
constexpr size_t kGuidePictureBytes = 39'000;  // about 200 MB in all
constexpr int kPatchStatements = 10'000;

// Resident memory without trimming the heap (cheap enough to sample every few milliseconds).
int64_t residentNow() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// The 200 MB guide (dated kPatchedDate), cached beside the database benchmarks' guides.
std::string largeGuide() {
  const fs::path folder = cacheFolder();
  fs::create_directories(folder);
  const std::string path = (folder / "guide-200MB-seed7.db").string();
  if (fs::exists(path) && fs::file_size(path) > 150'000'000) {
    RawDatabase db(path, SQLITE_OPEN_READONLY, kBenchGuideKey);
    std::string version;
    db.query("SELECT val FROM extras WHERE key = 'version_date'", {},
             [&](sqlite3_stmt* row) { version = std::string(textColumn(row, 0)); });
    if (version == kPatchedDate) return path;
  }
  std::fprintf(stderr, "Building the 200 MB guide in %s ...\n", path.c_str());
  guide::SyntheticOptions options;
  options.places = kGuidePlaces;
  options.seed = kSeed;
  options.pictureBytes = kGuidePictureBytes;
  options.versionDate = kPatchedDate;
  std::string error;
  if (!guide::buildSyntheticGuide(options, path, std::string(kBenchGuideKey), &error)) {
    throw std::runtime_error("cannot build the 200 MB guide: " + error);
  }
  return path;
}

// The 10,000 statements: place updates over the 1,000-place guide, then the new date.
std::vector<std::string> largePatch() {
  std::vector<std::string> statements;
  for (int i = 1; i < kPatchStatements; ++i) {
    statements.push_back("UPDATE restaurants SET phone = '+53 7 8" + std::to_string(100000 + i) +
                         "', oof = 0 WHERE id = " + std::to_string(1 + i % 1000));
  }
  statements.push_back(std::string("UPDATE extras SET val = '") + kPatchedDate +
                       "' WHERE key = 'version_date'");
  return statements;
}

// The served folder, the server, and the containers of the run.
struct Fixture {
  RunFolder run;
  std::string site = run.path() + "/site";
  std::string guide = largeGuide();
  int64_t guideBytes = static_cast<int64_t>(fs::file_size(guide));
  std::string smallGuide = cachedGuide(1000);
  std::string patchFile = run.path() + "/" + guide::patchFileName(kVersionDate, kPatchedDate);
  std::unique_ptr<StaticServer> server;

  Fixture() {
    if (!guide::buildPatch(largePatch(), patchFile)) throw std::runtime_error("no patch");
    std::string error;
    if (!guide::publishUpdateFolder(guide, site, "http://127.0.0.1:1", {patchFile},
                                    std::string(kBenchGuideKey), std::string(kArchivePassword),
                                    nullptr, &error)) {
      throw std::runtime_error(error);
    }
    server = std::make_unique<StaticServer>(site);
    // The update info names the guide on the server that now serves it.
    std::ofstream(site + "/ios/last.txt")
        << kPatchedDate << "|" << server->url() << "/ios/zarbuto-" << kPatchedDate << ".db\n";
    setenv("ZARBUTO_UPDATE_SERVER_HOST", server->url().c_str(), 1);
  }
  std::string guideURL() const {
    return server->url() + "/ios/zarbuto-" + std::string(kPatchedDate) + ".db";
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Ends the program (every session, the shared objects) as a restart does, keeping the clock
// real.
void restartProgram() {
  platform::resetForTests();
  platform::useRealClock();
}

// --- The 200 MB guide ---------------------------------------------------------------------------

// Waits for the end of one download, sampling resident memory meanwhile. Like the downloader,
// it moves the downloaded file away (to `keep`), so the session has nothing left to delete.
class DownloadWatch final : public platform::NSURLSessionDelegate {
 public:
  explicit DownloadWatch(std::string keep) : keep_(std::move(keep)) {}
  void didFinishDownloadingToURL(platform::NSURLSession&, platform::NSURLSessionTask&,
                                 const std::string& location) override {
    size_ = static_cast<int64_t>(fs::file_size(location));
    fs::rename(location, keep_);
  }
  void didCompleteWithError(platform::NSURLSession&, platform::NSURLSessionTask&,
                            const std::optional<platform::NSError>& error) override {
    std::lock_guard lock(mutex_);
    failed_ = error.has_value();
    done_ = true;
    changed_.notify_all();
  }
  // Waits; the growth of resident memory over `before` at its highest.
  int64_t wait(int64_t before) {
    int64_t peak = before;
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return done_; })) {
      peak = std::max(peak, residentNow());
    }
    return peak - before;
  }
  bool ok(int64_t expected) const { return !failed_ && size_ == expected; }

 private:
  const std::string keep_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool failed_ = false;
  std::atomic<int64_t> size_{0};
};

void BM_GuideDownload(benchmark::State& state) {
  Fixture& f = fixture();
  Home home{f.run.path() + "/download", ""};
  home.enter();
  int64_t growth = 0;
  int iteration = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string kept = f.run.path() + "/downloaded.db";
    auto watch = std::make_shared<DownloadWatch>(kept);
    auto session = platform::NSURLSession::sessionWithConfiguration(
        platform::NSURLSessionConfiguration::backgroundSessionConfigurationWithIdentifier(
            "bench.download." + std::to_string(++iteration)),
        watch);
    auto task = session->downloadTaskWithURL(*platform::NSURL::URLWithString(f.guideURL()));
    malloc_trim(0);
    const int64_t before = residentNow();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    state.ResumeTiming();
    task->resume();
    growth = std::max(growth, watch->wait(before));
    state.PauseTiming();
    cpu += cpuSeconds(RUSAGE_SELF) - cpuBefore;
    session->invalidateAndCancel();
    fs::remove(kept);
    if (!watch->ok(f.guideBytes)) {
      state.SkipWithError("the download failed");
      break;
    }
    state.ResumeTiming();
  }
  restartProgram();  // ends the sessions
  state.SetBytesProcessed(state.iterations() * f.guideBytes);
  state.counters["rss_growth_MiB"] = megabytes(growth);
  state.counters["process_cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
}

void BM_GuideDownload_Baseline(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string out = f.run.path() + "/curl.db";
  double cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const int status = runProgram({"curl", "-s", "-o", out, f.guideURL()});
    state.PauseTiming();
    cpu += cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    std::error_code ignored;
    if (status != 0 || static_cast<int64_t>(fs::file_size(out, ignored)) != f.guideBytes) {
      state.SkipWithError("curl failed");
      break;
    }
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * f.guideBytes);
  state.counters["process_cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
}

// A screen's view of the downloader: waits for the final report.
class FinalReport final : public DownloaderDelegate {
 public:
  void downloadDidFinishWithError(const platform::NSError& e) override { end(e.toString()); }
  void downloadProgress(int64_t, int64_t) override {}
  void downloadDidComplete() override { end("complete"); }
  void downloadingPatch() override {}
  void patchStarted() override {}
  void patchProgress(int64_t, int64_t) override {}
  void patchSuceeded() override { end("patched"); }
  void patchFailed(const std::string& message) override { end(message); }
  void downloadUpToDate() override { end("up to date"); }
  std::string outcome;

 private:
  void end(std::string text) { outcome = std::move(text); }
};

std::string runUpdate(const std::shared_ptr<FinalReport>& report) {
  report->outcome.clear();
  Downloader::shared()->setDelegate(report);
  Downloader::shared()->checkForUpdate();
  platform::runMainLoopUntil([&] { return !report->outcome.empty(); }, 120);
  return report->outcome;
}

void BM_GuideDownload_Downloader(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string root = f.run.path() + "/update";
  auto report = std::make_shared<FinalReport>();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root);
    Home{root, ""}.enter();
    state.ResumeTiming();
    const std::string outcome = runUpdate(report);
    state.PauseTiming();
    restartProgram();  // the next iteration starts afresh
    if (outcome != "complete") {
      state.SkipWithError(("the update ended with " + outcome).c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * f.guideBytes);
}

// --- The patch of 10,000 statements -------------------------------------------------------------

void BM_PatchUpdate(benchmark::State& state) {
  Fixture& f = fixture();
  auto report = std::make_shared<FinalReport>();
  for (auto _ : state) {
    state.PauseTiming();
    const Home home = makeHome(f.run.path() + "/patch", f.smallGuide);
    home.enter();
    if (!Restaurants::shared()->ready()) {
      state.SkipWithError("the guide does not open");
      break;
    }
    state.ResumeTiming();
    const std::string outcome = runUpdate(report);
    state.PauseTiming();
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    restartProgram();
    fs::remove_all(home.root);
    if (outcome != "patched") {
      state.SkipWithError(("the update ended with " + outcome).c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["statements"] = kPatchStatements;
}

void BM_PatchUpdate_Baseline(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    const Home home = makeHome(f.run.path() + "/patch-baseline", f.smallGuide);
    const std::string pending = home.root + "/" + fs::path(f.patchFile).filename().string();
    fs::copy_file(f.patchFile, pending);  // the application removes the patch it applied
    state.ResumeTiming();
    const bool applied = baseline::applyPatch(home, pending);
    state.PauseTiming();
    fs::remove_all(home.root);
    if (!applied) {
      state.SkipWithError("the bare patch failed");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["statements"] = kPatchStatements;
}

}  // namespace

BENCHMARK(BM_GuideDownload)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GuideDownload_Baseline)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_GuideDownload_Downloader)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_PatchUpdate)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PatchUpdate_Baseline)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv) {
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  setenv("ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword, 1);
  platform::makeCurrentThreadMain();
  platform::useRealClock();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(benchmark::ConsoleReporter::OO_None, 1.2);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  platform::resetForTests();
  return 0;
}
