// The database object: the shared slot, creation, state, language, caches and the phone number.
#include "database/Restaurants.h"

#include "core/SharedQueue.h"
#include "database/DateFormatters.h"
#include "database/RestaurantsInternal.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"

namespace restaurants_detail {

// Posting through the main queue's async call means a caller that holds the exclusion never waits
// for the main thread, and observers always get the notification on the main thread.
void postDidReload() {
  platform::mainQueue().async(
      [] { platform::NSNotificationCenter::defaultCenter().post(kDidReloadNotification); });
}

}  // namespace restaurants_detail

void Restaurants::BackgroundWork::run(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    // The count rises before the task is queued, so a waitUntilIdle that runs right after run
    // already sees the task and cannot return before it starts.
    ++running_;
  }
  sharedOperationQueue().addOperation([this, fn = std::move(fn)] {
    fn();
    std::lock_guard lock(mutex_);
    // Only the last task to end wakes the waiters; tasks ending while others still run leave them
    // asleep.
    if (--running_ == 0) idle_.notify_all();
  });
}

void Restaurants::BackgroundWork::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  // The predicate returns at once when nothing is running and absorbs spurious wakeups.
  idle_.wait(lock, [&] { return running_ == 0; });
}

std::shared_ptr<Restaurants> Restaurants::shared() {
  // The downloader and the database object hold each other for the life of the process; a test
  // reset breaks that cycle.
  static platform::SharedSlot<Restaurants> slot(
      [] {
        // The first object of the process: nothing of an earlier run's work goes on.
        removeLeftovers();
        // The slot runs this factory only when it is empty, so the leftovers go before the first
        // guide opens.
        return create();
      },
      [](Restaurants& r) { r.setPatchDelegate(nullptr); });
  return slot.get();
}

std::shared_ptr<Restaurants> Restaurants::create() {
  // open is called only after make_shared has given the object an owner, because the work it
  // reaches (retire) calls shared_from_this, which the constructor could not use.
  auto restaurants = std::make_shared<Restaurants>(Private{});
  restaurants->open();
  return restaurants;
}

Restaurants::Restaurants(Private)
    : dbkey_(platform::deploymentSetting("GuideKey")),
      background_(std::make_unique<BackgroundWork>()),
      lang_(platform::Localization::shared().currentLanguage()) {
  // The lookup tables start with language "" and no connection until a guide opens.
}

// Work in the background holds the object, so none is left when it goes.
Restaurants::~Restaurants() = default;

void Restaurants::waitForBackgroundWork() {
  background_->waitUntilIdle();
}

std::string Restaurants::VerificationResult::toString() const {
  // Only ok and outdated carry a date; a missing date gives empty parentheses, for example "ok()".
  auto withDate = [&](const char* name) {
    return std::string(name) + "(" + (date ? dateFormatterA().stringFromDate(*date) : "") + ")";
  };
  switch (kind) {
    case Kind::ok:
      return withDate("ok");
    case Kind::outdated:
      return withDate("outdated");
    case Kind::noVersionDate:
      return "noVersionDate";
    case Kind::cipherError:
      return "cipherError";
    case Kind::openError:
      return "openError";
    case Kind::unknownError:
      return "unknownError";
  }
  // Reached only for a kind value outside the enumeration.
  return "unknownError";
}

bool Restaurants::ready() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

std::string Restaurants::lang() const {
  std::lock_guard lock(mutex_);
  return lang_;
}

void Restaurants::setLang(std::string code) {
  std::lock_guard lock(mutex_);
  // The language is stored before attachTables, which reads it; the recursive exclusion lets
  // attachTables take it again.
  lang_ = std::move(code);
  attachTables();
  briefCache_.clear();
}

std::optional<platform::NSDate> Restaurants::databaseVersionDate() const {
  std::lock_guard lock(mutex_);
  return databaseVersionDate_;
}

std::string Restaurants::databasePath() const {
  std::lock_guard lock(mutex_);
  return databasePath_;
}

void Restaurants::setPatchDelegate(std::shared_ptr<PatchDelegate> delegate) {
  std::unique_lock lock(mutex_);
  // The swap leaves the old delegate in the parameter, which is destroyed after the unlock.
  std::swap(patchDelegate_, delegate);
  lock.unlock();
  // The previous delegate is let go outside the exclusion.
}

std::shared_ptr<PatchDelegate> Restaurants::patchDelegate() const {
  std::lock_guard lock(mutex_);
  return patchDelegate_;
}

int64_t Restaurants::pricePolicy() const {
  std::lock_guard lock(mutex_);
  return pricePolicy_;
}

void Restaurants::setPricePolicy(int64_t policy) {
  std::lock_guard lock(mutex_);
  pricePolicy_ = policy;
}

bool Restaurants::hasSearchIndex() const {
  std::lock_guard lock(mutex_);
  // valid() is checked first because wait_for on an empty future is undefined; a zero wait polls
  // without blocking. A build still running counts as an index, since fullTextSearch waits for it.
  const bool building = indexBuild_.valid() &&
                        indexBuild_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  return fts_dbq_ != nullptr || building;
}

void Restaurants::clearCaches() {
  std::lock_guard lock(mutex_);
  promoImageCache_.clear();
  adImageCache_.clear();
}

void Restaurants::clearDataCaches(Retired& retired) {
  std::lock_guard lock(mutex_);
  clearCaches();
  // Each cache is replaced by an empty one with the same bound, and the old contents go into
  // `retired`, so freeing a large cache can happen in retire, off the main thread.
  retired.keep(std::exchange(briefCache_, LruCache<int64_t, Brief>(briefCache_.bound())));
  retired.keep(std::exchange(profileImageCache_, LruPictureCache(profileImageCache_.bound())));
  galleryImageCache_.clear();
  retired.keep(std::exchange(searchNameCache_, {}));
  retired.keep(std::exchange(nameCache_, {}));
  retired.keep(std::exchange(placeTable_, nullptr));
  // Forgetting the load under way lets the next loadPlaceTable start one for the new guide instead
  // of waiting on the old one.
  placeTableLoad_ = {};
  retired.keep(std::exchange(workerReader_, nullptr));
  // The generation tells work begun before this clearing that its results belong to a replaced
  // guide.
  ++generation_;
}

void Restaurants::retire(Retired retired) {
  if (!platform::isMainThread()) {
    retired.release();
    return;
  }
  // `self` keeps the object alive until the pieces are freed. The pieces sit in a shared_ptr so
  // the lambda stays copyable, as std::function requires.
  background_->run([self = shared_from_this(),
                    pieces = std::make_shared<Retired>(std::move(retired))] { pieces->release(); });
}

void Restaurants::Retired::supersede(const std::string& path) {
  // The file's identity is taken now, so release deletes only this same file and keeps a new file
  // later written under the same path.
  files_.emplace_back(path, platform::NSFileManager::defaultManager().fileIdentity(path));
}

void Restaurants::Retired::release() {
  // What is held goes before any file is deleted, so nothing kept here still refers to a file when
  // it is removed.
  held_.clear();
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  for (const auto& [path, identity] : files_) {
    if (files.fileIdentity(path) == identity) files.removeItem(path);
  }
  files_.clear();
}

std::string Restaurants::phoneNumber() {
  std::lock_guard lock(mutex_);
  if (!dbq_) return "";
  std::string number;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(guide_statements::kPhoneNumber);
    if (!rows) return;
    while (rows->next()) number = rows->stringForColumn("val").value_or("");
  });
  return number;
}

void Restaurants::inGuide(const std::function<void(platform::Database&)>& block) const {
  // The count rises before the block runs and is read by guideBlockCount in tests.
  guideBlocks_.fetch_add(1);
  dbq_->inDatabase(block);
}

Restaurants::CacheSizes Restaurants::cacheSizes() const {
  std::lock_guard lock(mutex_);
  CacheSizes sizes;
  sizes.briefs = briefCache_.size();
  // The picture caches report their size as the number of their keys.
  sizes.profiles = profileImageCache_.keys().size();
  sizes.gallery = galleryImageCache_.keys().size();
  sizes.ads = adImageCache_.keys().size();
  sizes.promos = promoImageCache_.keys().size();
  sizes.searchNames = searchNameCache_.size();
  sizes.names = nameCache_.size();
  return sizes;
}

std::vector<int64_t> Restaurants::galleryCacheKeys() const {
  std::lock_guard lock(mutex_);
  return galleryImageCache_.keys();
}

std::vector<int64_t> Restaurants::adCacheKeys() const {
  std::lock_guard lock(mutex_);
  return adImageCache_.keys();
}

std::vector<int64_t> Restaurants::promoCacheKeys() const {
  std::lock_guard lock(mutex_);
  return promoImageCache_.keys();
}

std::vector<int64_t> Restaurants::profileCacheKeys() const {
  std::lock_guard lock(mutex_);
  return profileImageCache_.keys();
}
