#include "ui/GuidePictures.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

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

// The latest load of each target that has a load on its way, whichever GuidePictures made it.
// A target is known by its address only while a load for it is on its way: every load ends
// (shown, superseded or dropped) and takes its entry with it, so an address that a new object
// reuses later starts afresh.
// Thread contract: any thread (takes its lock).
class Loads final {
 public:
  // A new load for the target, which supersedes the one on its way.
  uint64_t start(const void* target) {
    std::lock_guard lock(mutex_);
    latest_[target] = ++count_;
    return count_;
  }
  void cancel(const void* target) {
    std::lock_guard lock(mutex_);
    latest_.erase(target);
  }
  bool isLatest(const void* target, uint64_t load) const {
    std::lock_guard lock(mutex_);
    const auto it = latest_.find(target);
    return it != latest_.end() && it->second == load;
  }
  // Ends the load: whether it was the target's latest.
  bool end(const void* target, uint64_t load) {
    std::lock_guard lock(mutex_);
    const auto it = latest_.find(target);
    if (it == latest_.end() || it->second != load) return false;
    latest_.erase(it);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<const void*, uint64_t> latest_;  // guarded by mutex_
  uint64_t count_ = 0;                                // guarded by mutex_
};

Loads& loads() {
  static Loads all;
  return all;
}

}  // namespace

// What one GuidePictures shows: only loads made since its last forgetAll().
struct GuidePictures::State {
  std::atomic<uint64_t> generation{0};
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
  ++state_->generation;
}

void GuidePictures::cancel(const std::shared_ptr<const void>& target) {
  platform::requireMainThread("GuidePictures::cancel");
  loads().cancel(target.get());
}

void GuidePictures::setInto(const std::shared_ptr<platform::UIImageView>& view, Picture picture) {
  cancel(view);
  view->setImage(std::move(picture));
}

GuidePictures::OnScreen GuidePictures::inWindow(
    const std::shared_ptr<const platform::UIView>& view) {
  return [weak = std::weak_ptr<const platform::UIView>(view)] {
    const auto shown = weak.lock();
    return shown && shown->window() != nullptr;
  };
}

void GuidePictures::load(const std::shared_ptr<const void>& target, Make make, Show show,
                         OnScreen onScreen) {
  platform::requireMainThread("GuidePictures::load");
  const void* key = target.get();
  const uint64_t load = loads().start(key);
  const uint64_t generation = state_->generation;
  std::weak_ptr<const void> weakTarget = target;
  // The picture is on its way until it is shown or dropped.
  pictureQueue().async([state = state_, key, load, generation, weakTarget, make = std::move(make),
                        show = std::move(show),
                        work = ScreenWork::begin(ScreenWork::kPicture,
                                                 std::move(onScreen))]() mutable {
    if (state->generation != generation || weakTarget.expired() || !loads().isLatest(key, load)) {
      loads().end(key, load);
      return;
    }
    Picture picture = make();
    platform::mainQueue().async([state, key, load, generation, weakTarget, work,
                                 picture = std::move(picture), show = std::move(show)] {
      const bool latest = loads().end(key, load);
      if (!latest || state->generation != generation || weakTarget.expired()) return;
      show(picture);
    });
  });
}

void GuidePictures::loadInto(const std::shared_ptr<platform::UIImageView>& view, Make make,
                             Prepare prepare) {
  view->setImage(nullptr);
  std::weak_ptr<platform::UIImageView> weakView = view;
  load(
      view, std::move(make),
      [weakView, prepare = std::move(prepare)](Picture picture) {
        auto shown = weakView.lock();
        if (!shown) return;
        shown->setImage(prepare ? prepare(std::move(picture), *shown) : std::move(picture));
      },
      inWindow(view));
}
