// The database object: the one object through which every screen, the update checker and the
// downloader read the guide.
//
// It finds the newest guide file in Documents, verifies and keys it, opens it read-only, loads
// the provinces, municipalities and lookup tables, answers every query (briefs, card data,
// pictures, offers, campaigns, menus, filters, text and name search), keeps the side index
// "fts.db" in Caches current, applies pending patches and reloads after updates. Queries report
// no errors: without an open guide each answers its empty result.
//
// Thread contract: any thread. One exclusion (a recursive mutex) guards the object's state:
// every operation that reads or writes a field holds it, briefly. Changes of guide (open,
// reload, prepareReload, applyPatches) are serialised by a second mutex, always taken before
// the exclusion: each prepares its guide outside the exclusion (the files' checks, the patch,
// the maps, the side index) and puts it in place inside it, in one step, so queries go on
// meanwhile and readers see either the old or the new guide, never a mix. A patch is never
// applied on the main thread: an open there that finds one pending opens the guide in use and
// leaves the patch to a worker (afterPatchLeft waits for it). Statements of the screens run on
// the guide connection's serial queue; bulk reads (the place table, the side index, name search
// from workers) run on read connections of their own, so the screens' statements never wait
// behind them. Side-index builds run on a thread of the object; a text search waits for the
// build of the guide in use.
// Once the app is ending (AppEnding.h) the object's work in the background stops at its next
// check: patches, side-index builds and place-table reads.
// "RestaurantsDidReload" is posted through the main queue. Nothing that holds the exclusion
// waits for the main thread or for a change of guide.
// Ownership: one instance per process lives in the slot shared() for the rest of the process;
// create() makes a free instance (tests). The object holds its patch delegate strongly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/Filters.h"
#include "database/IdSet.h"
#include "database/LocalizableTable.h"
#include "database/Menu.h"
#include "database/PatchDelegate.h"
#include "database/PictureCache.h"
#include "database/PlaceCuisines.h"
#include "database/PlaceMunicipalities.h"
#include "database/PlaceTable.h"
#include "database/Province.h"
#include "database/ValueTypes.h"
#include "platform/foundation/Clock.h"
#include "platform/services/Database.h"

class Restaurants final : public std::enable_shared_from_this<Restaurants> {
 public:
  // The outcome of verifying a downloaded guide file; the date is the file's version date.
  struct VerificationResult {
    enum class Kind { ok, outdated, noVersionDate, cipherError, openError, unknownError };
    Kind kind = Kind::unknownError;
    std::optional<platform::NSDate> date;  // with ok and outdated

    static VerificationResult ok(platform::NSDate d) { return {Kind::ok, d}; }
    static VerificationResult outdated(platform::NSDate d) { return {Kind::outdated, d}; }
    static VerificationResult noVersionDate() { return {Kind::noVersionDate, std::nullopt}; }
    static VerificationResult cipherError() { return {Kind::cipherError, std::nullopt}; }
    static VerificationResult openError() { return {Kind::openError, std::nullopt}; }
    // "ok(20170301)", "outdated(20170301)", "noVersionDate", "cipherError", "openError", …
    std::string toString() const;
    bool operator==(const VerificationResult&) const = default;
  };

  // A candidate guide file: its full path and version date, and the read-only connection that
  // verified it, already keyed, so opening the candidate derives the key only once (null when
  // the file was verified by an earlier look, unchanged since).
  struct Candidate {
    std::string path;
    platform::NSDate date;
    std::shared_ptr<platform::DatabaseQueue> connection;
    bool operator==(const Candidate& other) const {
      return path == other.path && date == other.date;
    }
  };

  // The shared instance, created (and so opened) on first use. Any thread.
  static std::shared_ptr<Restaurants> shared();
  // A new instance outside the slot: runs creation, which opens the newest guide.
  static std::shared_ptr<Restaurants> create();
  // Removes what a run of the app cut short left of the database object's work: working copies
  // and patch files in Application Support (all but the pending patch), a side index prepared
  // for a guide that never came (Caches); a side index half built is kept for its build to go
  // on with (SearchIndex.h). The shared object does this once, before it opens the guide; no
  // work of the database object may be running.
  static void removeLeftovers();

  Restaurants(const Restaurants&) = delete;
  Restaurants& operator=(const Restaurants&) = delete;
  ~Restaurants();

  // --- State ------------------------------------------------------------------------------
  // A guide is open and loaded.
  bool ready() const;
  // The current language code; "es" selects the Spanish columns, anything else English.
  std::string lang() const;
  // Stores the language, reloads the lookup tables and province names in it and drops the
  // briefs (they carry cuisine names). Called by the settings screen.
  void setLang(std::string code);
  std::optional<platform::NSDate> databaseVersionDate() const;
  // Full path of the guide file in use; empty when none.
  std::string databasePath() const;
  // Receives patch progress and outcome; held strongly, never cleared.
  void setPatchDelegate(std::shared_ptr<PatchDelegate> delegate);
  std::shared_ptr<PatchDelegate> patchDelegate() const;
  // Set by the price filter screen; read by nothing here.
  int64_t pricePolicy() const;
  void setPricePolicy(int64_t policy);
  // True once the side index has been opened (searches can be answered).
  bool hasSearchIndex() const;
  // Empties the campaign and promotion picture caches.
  void clearCaches();
  // The number that receives SMS subscriptions; "" when none.
  std::string phoneNumber();

  // --- Files, opening and reloading ----------------------------------------------------------
  // Documents + "/zarbuto-<yyyyMMdd>.db"; "" when there is no Documents folder.
  std::string databaseFileName(platform::NSDate date) const;
  // The candidate files of Documents that verify, newest first (equal dates in name order).
  std::vector<Candidate> findDatabaseFiles() const;
  // The version date of a guide file that opens with the key, or nothing.
  std::optional<platform::NSDate> verify(const std::string& path) const;
  // Why a file that does not verify cannot be read: `incomplete` when it reads with the key
  // but is shorter than its header says or damaged, and also when it is empty or ends inside a
  // page; `notAGuide` when it is whole pages that do not read with the key (another key, or no
  // guide at all).
  enum class Unreadable { incomplete, notAGuide };
  Unreadable whyUnreadable(const std::string& path) const;
  // Verifies a downloaded file and compares its date with the guide in use. A file that holds
  // anything but a table of the shape the app's statements read under the name of a table the
  // app reads (GuideSchema.h) is not opened as a guide: `openError`, with a console line that
  // says why.
  VerificationResult verifyDownloaded(const std::string& path) const;
  // Opens the newest candidate that passes the probe (applying a pending patch first, off the
  // main thread); older files are deleted only once it is open, unless "dev-keep-old-dbs" is set.
  // Sets ready. Without a pending patch, a guide the last prepareReload made ready is put in
  // place at once.
  void open();
  // As open, but the guide chosen must also pass "PRAGMA quick_check" even when it is the only
  // one: a file a person copies in may be incomplete or damaged inside.
  void openCheckedThroughout();
  // Whether a file of Documents with this name is a candidate guide file: "zarbuto…" ending in
  // ".db", or any name ending in ".zbq" (letters in any case).
  static bool isCandidateName(std::string_view name);
  // Opens again and, when a guide is ready, clears every data cache, puts it in place and posts
  // "RestaurantsDidReload" through the main queue; when none is, clears ready and the caches
  // (the guide in use stays). While a patch found pending is applied (off the main thread), the
  // guide in use stays ready; the reload that opens the patched guide is queued on the main
  // queue.
  void reload();
  // Off the main thread: does the slow part of the next open or reload ahead of it (the newest
  // file's checks, its tables and its side index), so that an open or reload on the main thread
  // that finds the same files in Documents only puts the prepared guide in place. Nothing when
  // the newest file is the guide in use.
  // REQUIRES: not the main thread.
  void prepareReload();
  // Deletes the guide file in use; everything else stays until the next reload or launch.
  void removeDatabase();
  // db_version + "." + version_date from extras; "" without a guide.
  std::string databaseVersion();
  // True unless extras holds an "expire_date" whose day starts after now.
  bool hasExpired();

  // --- Lookup tables and geography -----------------------------------------------------------
  // Gives the lookup tables the current language and connection and reads the province names.
  void attachTables();
  std::map<int64_t, std::shared_ptr<const Province>> provinces() const;
  std::shared_ptr<const Province> province(int64_t id) const;
  // The names of the cuisine and price-rank tables in the current language (loaded on demand).
  std::map<int64_t, std::string> cuisineNames();
  std::map<int64_t, std::string> priceRankNames();
  // The cuisine identifiers of a place (sorted).
  std::vector<int64_t> cuisinesOf(int64_t rid) const;

  // --- Patches -------------------------------------------------------------------------------
  // Applies the pending patch ("patch-available") to a copy of the guide at `path`, dated
  // `versionDate` (PatchApplier.h); true when a patched guide was installed in Documents, made
  // ready to open, and a reload is queued on the main queue.
  // REQUIRES: not the main thread.
  bool applyPatches(platform::NSDate versionDate, const std::string& path);
  // The two "yyyyMMdd" dates at the end of a patch name ("…(from)-(to).db"), or ("", "").
  static std::pair<std::string, std::string> dateRange(std::string_view name);
  // Runs `fn` on the main thread once no pending patch that an open on the main thread left to a
  // worker (the launch's, when a run ended while applying one) is still being applied: at once
  // when none is, else after the reload that puts its result in place (or once it ended without
  // one). Until then the guide in use is about to be replaced: its version date and path are no
  // ground for an update to decide on, and a patch handed over meanwhile would take the place of
  // the one being applied. REQUIRES: main thread.
  void afterPatchLeft(std::function<void()> fn);

  // --- Place details -------------------------------------------------------------------------
  std::optional<int64_t> provinceOfMunicipality(int64_t municipality) const;
  std::optional<int64_t> provinceOfRestaurant(int64_t rid) const;
  // Cached per identifier; an identifier without a row gives (and caches) an empty brief.
  std::optional<Brief> brief(int64_t rid);
  // The places with both coordinates, by ascending identifier; from the place table once it is
  // loaded.
  std::vector<Location> locations();
  std::vector<std::string> phones(int64_t rid);
  std::optional<RestaurantInfo> info(int64_t rid);

  // --- Pictures (raw bytes; empty means no picture) ------------------------------------------
  PictureData profileImage(int64_t rid);
  PictureData galleryImage(int64_t galleryId);
  std::string galleryImageDescription(int64_t galleryId);
  std::vector<int64_t> galleryImageIds(int64_t rid);
  PictureData adImage(int64_t imageId);
  PictureData promoImage(int64_t promoId);

  // --- Offers, promotions, campaigns ---------------------------------------------------------
  bool provinceHasOffers(int64_t provinceId) const;
  bool provinceHasPromos(int64_t provinceId) const;
  // Offers of the province's places (rid -1; none when the province has no offers flag) or of
  // one place wherever it lies, ordered by place.
  std::vector<Oferta> offers(int64_t provinceId, int64_t rid);
  // Promotions of the province's places, in a new random order each call. Read with the guide's
  // maps when it opens (off the main thread for a reload), so a call asks nothing of the guide.
  std::vector<Promo> promos(int64_t provinceId);
  // One Ad per current campaign, by position, each with one of its pictures chosen at random.
  std::vector<Ad> campaignQuery();
  // One current campaign chosen at random.
  std::optional<Ad> ads();

  // --- More information and menu -------------------------------------------------------------
  MoreInfo moreInfo(int64_t rid);
  std::shared_ptr<Menu> menu(int64_t rid);

  // --- Filters and search --------------------------------------------------------------------
  IdSet restaurantIds(const Filters& filters, bool hideClosed);
  // Opens the side index; when its version differs from the guide's, or `force`, it is built
  // again on the object's index thread, apart, and put in place when whole.
  void openSearchIndex(bool force);
  // Places whose index text holds every typed word as a word prefix. Waits for a build of the
  // guide in use that is under way. REQUIRES: not the main thread while a build runs.
  IdSet fullTextSearch(std::string_view text);
  // (identifier, initial) of the places with a search name, by initial, closeness to the term
  // and search name (by search name alone without a term); equal keys by identifier.
  std::vector<std::pair<int64_t, std::string>> searchByName(const IdSet& ids,
                                                            std::string_view term);
  // Reads the places and the offers of the guide in use into the place table (PlaceTable.h,
  // OfferTable.h) when it has none: from then on until the next reload, searchByName, offers
  // and locations answer from memory, with the same answers. Takes a moment on a large guide
  // (one read of every place and offer, on a read connection of its own, and the preparation of
  // the names), during which the other queries go on. One table per guide: a call while another
  // loads it waits for that load. Nothing without a guide, when one was installed meanwhile, or
  // once the app is ending (AppEnding.h: the read stops at the next place).
  // REQUIRES: not the main thread.
  void loadPlaceTable();
  bool hasPlaceTable() const;
  // The place table of the guide in use, or nullptr when it is not loaded (yet).
  std::shared_ptr<const PlaceTable> placeTable() const;

  // --- Test inspection -----------------------------------------------------------------------
  // Blocks run on the guide connection by this object's queries (not the lookup-table loads).
  uint64_t guideBlockCount() const { return guideBlocks_.load(); }
  // Waits until the side-index builds and the patches left to workers that were started so far
  // have ended. REQUIRES: not called from the work it waits for.
  void waitForBackgroundWork();
  struct CacheSizes {
    size_t briefs = 0, profiles = 0, gallery = 0, ads = 0, promos = 0, searchNames = 0, names = 0;
    bool operator==(const CacheSizes&) const = default;
  };
  CacheSizes cacheSizes() const;
  // Bytes held by the place table's offers; 0 without them.
  size_t offerTableBytes() const;
  std::vector<int64_t> galleryCacheKeys() const;
  std::vector<int64_t> adCacheKeys() const;
  std::vector<int64_t> promoCacheKeys() const;
  std::vector<int64_t> profileCacheKeys() const;

  struct Private {};
  explicit Restaurants(Private);

 private:
  // A promotion and its place, as the guide's table of promotions holds them.
  struct PromotedPlace {
    int64_t promoId = 0;
    int64_t rid = 0;
  };
  struct Guide;
  struct Opening;
  struct Prepared;
  struct NameEntry;
  struct SearchNameEntry;
  class BackgroundWork;
  class Retired;

  // Runs a block on the guide connection (counted). REQUIRES: mutex_ held, dbq_ present.
  void inGuide(const std::function<void(platform::Database&)>& block) const;
  // Opens a guide file read-only and keys it; the version date and the keyed connection when
  // the date can be read (the connection is absent otherwise).
  std::pair<std::optional<platform::NSDate>, std::shared_ptr<platform::DatabaseQueue>> openKeyed(
      const std::string& path) const;
  // A new read-only connection to a guide file, keyed (one key derivation); nullptr when it
  // cannot be opened. For bulk reads off the main thread.
  std::shared_ptr<platform::DatabaseQueue> openReader(const std::string& path) const;
  // Runs a block (counted) on the read connection the workers' bulk statements share for the
  // guide of `generation` at `path`: `known` when there is one, else one opened now (kept while
  // that guide is in use). When none can be opened, on the guide connection under the
  // exclusion, if a guide is open. REQUIRES: mutex_ not held.
  void inWorkerReader(uint64_t generation, const std::string& path,
                      std::shared_ptr<platform::DatabaseQueue> known,
                      const std::function<void(platform::Database&)>& block) const;
  // True when the probe yields a row on a keyed connection and every object under the name of
  // a table the app reads is a table of the shape its statements read (GuideSchema.h): a view
  // there would run its own query at each read, a table without rowid or with identifiers of a
  // text type would show nothing. A file refused so is passed over and kept, as one that fails
  // the probe is.
  bool passesProbe(platform::DatabaseQueue& queue) const;
  // True when "PRAGMA quick_check" answers "ok" on a keyed connection.
  bool passesQuickCheck(platform::DatabaseQueue& queue) const;
  // True when what the guide holds and costs is within what any guide may (GuideCheck.h's
  // judgeContent: GuideBounds.h, GuideCost.h); the console says why not. A file refused so is
  // passed over and kept.
  bool withinBounds(platform::DatabaseQueue& queue) const;

  // --- Changes of guide (RestaurantsFiles.cpp). REQUIRES: changeMutex_ held, mutex_ not.
  // The candidates of Documents, newest first; files verified before (same identity) are not
  // opened again.
  std::vector<Candidate> listCandidates() const;
  // Finds the guide an open would put in place: the prepared one when it is still the newest,
  // else the newest candidate that passes its checks, with its maps loaded. A pending patch is
  // applied first when `patchHere` (then a reload is queued and nothing is to be put in place),
  // else left to a worker.
  Opening findGuide(bool checkThroughout, bool patchHere);
  // Puts the guide found in place (in one step under the exclusion), gives up the older files
  // and opens or builds its side index. What the guide before leaves is freed, and the older
  // files deleted, off the main thread (retire).
  void installOpening(Opening opening);
  void openLocked(bool checkThroughout);
  // Loads the maps and the version of an opened guide (its cuisines are read when first needed).
  bool loadGuide(Guide& guide) const;
  void loadMaps(Guide& guide) const;
  void nameProvinces(Guide& guide) const;
  // Both set aside in `retired` what they replace. REQUIRES: mutex_ held.
  void install(Guide guide, Retired& retired);
  void clearDataCaches(Retired& retired);
  // Frees what a change of guide set aside: on a worker when called on the main thread (freeing
  // a large guide's place table and maps, closing its connections and deleting its file take
  // tens of milliseconds), else at once. REQUIRES: mutex_ not held.
  void retire(Retired retired);
  // prepareReload's work.
  void prepareLocked();
  // applyPatches' work: on success, the patched guide is prepared (prepareLocked) before the
  // reload is queued.
  bool applyPatchesLocked(platform::NSDate versionDate, const std::string& path);
  // Applies a patch left pending by an open on the main thread.
  void applyDeferredPatch();
  // A patch left to a worker has been dealt with: the calls waiting for it (afterPatchLeft) are
  // queued on the main queue once none is left.
  void patchLeftEnded();
  // Whether the file passed the checks throughout ("PRAGMA quick_check" and a guide's bounds) as
  // it is now (recorded by this process or an earlier one), and the record of a pass.
  bool recordedChecked(const std::string& path) const;
  void recordChecked(const std::string& path) const;

  // --- Side index (RestaurantsSearch.cpp).
  // Builds the side index of the guide in use into `path` on a worker; searches wait for it.
  // REQUIRES: mutex_ held.
  void buildIndexInBackground(const std::string& path, const std::string& versionText);
  // Builds the side index of an opened guide apart (for a guide prepared ahead of its install).
  std::optional<std::string> buildPreparedIndex(Guide& guide) const;

  template <typename T>
  std::vector<T> queryList(
      int64_t rid,
      const std::function<void(platform::Database&, int64_t, std::vector<T>&)>& reader) const;
  PictureData fifoPicture(FifoPictureCache& cache, int64_t key, const char* sql);
  // The place table of the guide in use, or nullptr.
  std::shared_ptr<const PlaceTable> currentPlaceTable() const;
  // offers(provinceId, rid) answered from the table's offers (held: the exclusion).
  std::vector<Oferta> offersInMemory(const PlaceTable& table, int64_t provinceId,
                                     int64_t rid) const;
  // searchByName through statements, on a read connection of the guide in use.
  std::vector<std::pair<int64_t, std::string>> searchByNameWithStatements(const IdSet& ids,
                                                                          std::string_view term);

  // Constant after construction.
  const std::string dbkey_;
  const std::unique_ptr<BackgroundWork> background_;

  // One side-index build at a time (they write the same files).
  mutable std::mutex indexBuildMutex_;
  // Serialises the changes of guide; taken before mutex_, never while holding it.
  mutable std::mutex changeMutex_;
  mutable std::recursive_mutex mutex_;
  mutable std::atomic<uint64_t> guideBlocks_{0};

  // Guarded by changeMutex_: what the checks of files found (by path, valid while the file keeps
  // its identity), and a guide prepared ahead of its open.
  struct KnownFile;
  mutable std::map<std::string, KnownFile> knownFiles_;
  std::unique_ptr<Prepared> prepared_;

  // Guarded by mutex_: the guide in use.
  std::shared_ptr<platform::DatabaseQueue> dbq_;
  std::shared_ptr<platform::DatabaseQueue> fts_dbq_;
  std::map<int64_t, std::shared_ptr<const Province>> provinces_;
  std::unordered_map<int64_t, int64_t> munToProv_;
  PlaceMunicipalities ridToMun_;
  // The guide's promotions by the province of their place, each list by promotion.
  std::unordered_map<int64_t, std::vector<PromotedPlace>> promoted_;
  // Each place's cuisines, sorted, unique: read from the guide in use when first needed.
  std::shared_ptr<const LazyPlaceCuisines> placeCuisines_;
  // The cuisines of the guide in use, read first when need be; mutex_ held.
  const PlaceCuisines& placeCuisinesLocked() const;
  std::string databasePath_;
  std::optional<platform::NSDate> databaseVersionDate_;
  std::shared_ptr<PatchDelegate> patchDelegate_;
  // The patches left to workers by opens on the main thread and not yet dealt with, and what
  // waits for them (afterPatchLeft).
  int patchesLeft_ = 0;
  std::vector<std::function<void()>> afterPatchLeft_;
  int64_t pricePolicy_ = 0;
  bool ready_ = false;
  std::string lang_ = "en";

  // Guarded by mutex_: the six lookup tables.
  LocalizableTable price_ranks_{"price_ranks"};
  LocalizableTable cuisines_{"cuisines"};
  LocalizableTable restaurant_groups_{"restaurant_groups"};
  LocalizableTable service_types_{"service_types"};
  LocalizableTable place_options_{"place_options"};
  LocalizableTable payment_options_{"payment_options"};

  // Guarded by mutex_: the data caches.
  LruCache<int64_t, Brief> briefCache_{4096};
  LruPictureCache profileImageCache_{256};
  FifoPictureCache galleryImageCache_{11};
  FifoPictureCache adImageCache_{10};
  FifoPictureCache promoImageCache_{12};
  std::unordered_map<int64_t, std::shared_ptr<const SearchNameEntry>> searchNameCache_;
  std::unordered_map<int64_t, std::shared_ptr<const NameEntry>> nameCache_;
  // Guarded by mutex_: the place table of the guide in use (none until loaded) and its load under
  // way; the side-index build under way for the guide in use; the count of data-cache clearings
  // (each install and reload), which tells work begun before one.
  std::shared_ptr<const PlaceTable> placeTable_;
  std::shared_future<void> placeTableLoad_;
  uint64_t placeTableLoadGeneration_ = 0;
  std::shared_future<void> indexBuild_;
  // The shared read connection of workers' bulk statements (name search, the filter before the
  // place table), opened when first needed.
  mutable std::shared_ptr<platform::DatabaseQueue> workerReader_;
  uint64_t generation_ = 0;
};
