// Benchmarks of the map and the card's header: building the map's pins from a guide, and
// blurring a header picture. Each runs beside a baseline (see README.md):
// - BM_MapPins/N: the pins of a guide as the map builds them: the database object's coordinate
//   rows (Restaurants::locations) and the pins made from them on a new map view
//   (MapViewWrapper::placePins: sorted south first, one pin per place, the dictionary by place).
//   The rows come from the place table, which the search screen loads off the main thread when
//   the app starts. BM_MapPins_Statement/N: the same with the rows read by the coordinate
//   statement (no place table loaded yet). Baseline: that statement through the bare engine,
//   rows into a vector, sorted by latitude.
// - BM_HeaderBlur/640: the blur of a 640 x 640 picture as the card makes it (a Core Image image
//   of the bitmap, clamped, "CIGaussianBlur" of radius 3, rendered over the picture's extent),
//   a separable kernel. Baseline: the same Gaussian applied as one two-dimensional kernel
//   (19 x 19 taps) with clamped edges on the same pixels.
// With --answers it times instead the map's answers in the zarbuto program of this build,
// through pipes on the real clock (MapAnswers.h):
//   map_bench --answers [--sizes 50000,200000] [--runs 3] [--program PATH]
// (another build of the program, an earlier version say, with --program).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchGuides.h"
#include "MapAnswers.h"
#include "RatioReporter.h"
#include "database/Restaurants.h"
#include "map/MapViewWrapper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/CoreImage.h"

namespace {

using namespace bench;

constexpr int kSizes[] = {1000, 10000, 50000};
constexpr int kPictureSide = 640;

// One data container per guide size, with two database objects open on it: one with its place
// table loaded, one without.
struct PinsFixture {
  RunFolder folder;
  Home home;
  std::shared_ptr<Restaurants> loaded;
  std::shared_ptr<Restaurants> statement;
  explicit PinsFixture(int places) : home(makeHome(folder.path(), cachedGuide(places))) {
    home.enter();
    loaded = Restaurants::create();
    loaded->loadPlaceTable();
    statement = Restaurants::create();
  }
};

std::map<int, std::unique_ptr<PinsFixture>>& fixtures() {
  static std::map<int, std::unique_ptr<PinsFixture>> all;
  return all;
}

PinsFixture& fixture(int places) {
  auto& slot = fixtures()[places];
  if (!slot) slot = std::make_unique<PinsFixture>(places);
  slot->home.enter();
  return *slot;
}

void placePins(benchmark::State& state, Restaurants& restaurants) {
  size_t pins = 0;
  for (auto _ : state) {
    auto map = std::make_shared<platform::SKMapView>();
    std::unordered_map<int64_t, platform::SKAnnotation> annotations;
    MapViewWrapper::placePins(*map, restaurants.locations(), annotations);
    pins = map->annotationCount();
    benchmark::DoNotOptimize(annotations);
  }
  state.counters["pins"] = double(pins);
}

void pinsObject(benchmark::State& state) {
  placePins(state, *fixture(int(state.range(0))).loaded);
}

void pinsStatement(benchmark::State& state) {
  placePins(state, *fixture(int(state.range(0))).statement);
}

void pinsBaseline(benchmark::State& state) {
  PinsFixture& f = fixture(int(state.range(0)));
  RawDatabase db(f.home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
  // The key derivation happens at the first read, outside the timing.
  db.query("SELECT count(*) FROM extras", {}, [](sqlite3_stmt*) {});
  for (auto _ : state) {
    std::vector<Location> rows;
    db.query(
        "SELECT id,latitud,longitud FROM restaurants WHERE latitud IS NOT NULL AND longitud IS "
        "NOT NULL",
        {}, [&](sqlite3_stmt* row) {
          rows.push_back({sqlite3_column_double(row, 1), sqlite3_column_double(row, 2),
                          sqlite3_column_int64(row, 0)});
        });
    std::sort(rows.begin(), rows.end(), MapViewWrapper::coordinateLess);
    benchmark::DoNotOptimize(rows);
  }
}

// A picture with some structure: colour bands and a diagonal.
std::shared_ptr<const platform::CGImage> headerPicture(int side) {
  std::vector<uint8_t> rgba;
  rgba.reserve(size_t(side) * size_t(side) * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const uint8_t band = uint8_t((x / 40) * 16);
      rgba.insert(rgba.end(), {band, uint8_t(y % 256), uint8_t(x == y ? 255 : 60), 255});
    }
  }
  return platform::CGImage::make(side, side, std::move(rgba));
}

void blurObject(benchmark::State& state) {
  auto source = headerPicture(int(state.range(0)));
  auto context = platform::CIContext::contextWithOptions();
  for (auto _ : state) {
    auto image = *platform::CIImage::imageWithCGImage(source);
    auto blurred = image.imageByClampingToExtent().imageByApplyingFilter("CIGaussianBlur",
                                                                         {{"inputRadius", 3}});
    auto out = context->createCGImage(blurred, image.extent());
    benchmark::DoNotOptimize(out);
  }
}

void blurBaseline(benchmark::State& state) {
  auto source = headerPicture(int(state.range(0)));
  const int w = source->width(), h = source->height();
  const std::vector<float> k1 = platform::gaussianKernel(3);
  const int r = int(k1.size() / 2);
  for (auto _ : state) {
    const platform::FloatPixels in = platform::FloatPixels::fromRGBA(w, h, source->rgba());
    platform::FloatPixels out{w, h, std::vector<float>(in.rgba.size())};
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float sum[4] = {0, 0, 0, 0};
        for (int dy = -r; dy <= r; ++dy) {
          const int sy = std::clamp(y + dy, 0, h - 1);
          for (int dx = -r; dx <= r; ++dx) {
            const int sx = std::clamp(x + dx, 0, w - 1);
            const float weight = k1[size_t(dy + r)] * k1[size_t(dx + r)];
            const float* p = in.rgba.data() + (size_t(sy) * size_t(w) + size_t(sx)) * 4;
            for (int c = 0; c < 4; ++c) sum[c] += weight * p[c];
          }
        }
        std::copy_n(sum, 4, out.rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4);
      }
    }
    auto bitmap = platform::CGImage::make(w, h, out.toRGBA());
    benchmark::DoNotOptimize(bitmap);
  }
}

void registerAll() {
  for (int n : kSizes) {
    benchmark::RegisterBenchmark("BM_MapPins", pinsObject)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MapPins_Statement", pinsStatement)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MapPins_Baseline", pinsBaseline)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_HeaderBlur", blurObject)
      ->Arg(kPictureSide)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_HeaderBlur_Baseline", blurBaseline)
      ->Arg(kPictureSide)
      ->Unit(benchmark::kMillisecond);
}

// map_bench --answers [--sizes N,N…] [--runs R] [--program PATH]
int answers(int argc, char** argv) {
  std::vector<int> sizes = {50000, 200000};
  int runs = 3;
  std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zarbuto").string();
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (const std::string& size : commaSeparated(argv[++i])) sizes.push_back(std::stoi(size));
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s --answers [--sizes N,N…] [--runs R] [--program PATH]\n",
                   argv[0]);
      return 2;
    }
  }
  try {
    return map_answers::run(program, sizes, runs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "map_bench: %s\n", error.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  if (argc > 1 && std::string(argv[1]) == "--answers") return answers(argc, argv);
  platform::makeCurrentThreadMain();
  if (const int status = runBenchmarks(argc, argv, 1.3, registerAll); status != 0) return status;
  fixtures().clear();
  platform::resetForTests();
  return 0;
}
