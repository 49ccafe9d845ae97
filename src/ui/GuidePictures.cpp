#include "ui/GuidePictures.h"

#include <map>
#include <mutex>

#include "core/ScreenWork.h"
#include "core/SerialWorkQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIKitErrors.h"

namespace {

// One queue for every screen's pictures; made on first use and never released.
SerialWorkQueue& pictureQueue() {
  static SerialWorkQueue queue;
  return queue;
}

}  // namespace

// The loads of one GuidePictures: for each target, the number of its latest load.
struct GuidePictures::State {
  std::mutex mutex;
  std::map<const void*, uint64_t> latest;  // guarded by mutex
  uint64_t loads = 0;                      // main thread only

  bool isLatest(const void* target, uint64_t load) {
    std::lock_guard lock(mutex);
    const auto it = latest.find(target);
    return it != latest.end() && it->second == load;
  }
  // Whether the load is the target's latest; if so, the target has no load left.
  bool takeIfLatest(const void* target, uint64_t load) {
    std::lock_guard lock(mutex);
    const auto it = latest.find(target);
    if (it == latest.end() || it->second != load) return false;
    latest.erase(it);
    return true;
  }
};

GuidePictures::Make GuidePictures::decoding(std::function<std::vector<uint8_t>()> read) {
  return [read = std::move(read)]() -> Picture {
    const std::vector<uint8_t> bytes = read();
    return bytes.empty() ? nullptr : platform::UIImage::imageWithData(bytes);
  };
}

GuidePictures::Picture GuidePictures::withScale(const Picture& picture, double scale) {
  if (!picture) return nullptr;
  return platform::UIImage::imageWithCGImage(picture->CGImage(), scale);
}

GuidePictures::GuidePictures() : state_(std::make_shared<State>()) {}

GuidePictures::~GuidePictures() {
  forgetAll();
}

void GuidePictures::forgetAll() {
  std::lock_guard lock(state_->mutex);
  state_->latest.clear();
}

void GuidePictures::load(const std::shared_ptr<const void>& target, Make make, Show show) {
  platform::requireMainThread("GuidePictures::load");
  const void* key = target.get();
  const uint64_t load = ++state_->loads;
  {
    std::lock_guard lock(state_->mutex);
    state_->latest[key] = load;
  }
  std::weak_ptr<const void> weakTarget = target;
  // The picture is on its way until it is shown or dropped.
  pictureQueue().async([state = state_, key, load, weakTarget, make = std::move(make),
                        show = std::move(show),
                        work = ScreenWork::begin(ScreenWork::kPicture)]() mutable {
    if (!state->isLatest(key, load)) return;
    Picture picture = make();
    platform::mainQueue().async(
        [state, key, load, weakTarget, work, picture = std::move(picture), show = std::move(show)] {
          if (!state->takeIfLatest(key, load) || weakTarget.expired()) return;
          show(picture);
        });
  });
}

void GuidePictures::loadInto(const std::shared_ptr<platform::UIImageView>& view, Make make,
                             Prepare prepare) {
  view->setImage(nullptr);
  std::weak_ptr<platform::UIImageView> weakView = view;
  load(view, std::move(make), [weakView, prepare = std::move(prepare)](Picture picture) {
    auto shown = weakView.lock();
    if (!shown) return;
    shown->setImage(prepare ? prepare(std::move(picture), *shown) : std::move(picture));
  });
}
