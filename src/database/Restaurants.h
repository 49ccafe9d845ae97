// The database object: the one object through which every screen, the update checker and the
// downloader read the guide.
//
// It finds the newest guide file in Documents, verifies and keys it, opens it read-only, loads
// the provinces, municipalities and lookup tables, answers every query (briefs, card data,
// pictures, offers, campaigns, menus, filters, text and name search), keeps the side index
// "fts.db" in Caches current, applies pending patches and reloads after updates. Queries report
// no errors: without an open guide each answers its empty result.
//
// Thread contract: any thread. One exclusion (a recursive mutex) guards every field; every
// operation that touches a field holds it for its whole length, so open, reload (with the
// patch it applies and the side-index rebuild) run as one step and readers see either the old
// or the new guide, never a mix. Statements run on a connection's serial queue inside that
// exclusion, never the other way round; loadPlaceTable alone runs its one read outside the
// exclusion, on the connection it took inside it, and keeps its table only when no other guide
// came in meanwhile. "RestaurantsDidReload" is posted through the main queue. Nothing that
// holds the exclusion waits for the main thread.
// Ownership: one instance per process lives in the slot shared() for the rest of the process;
// create() makes a free instance (tests). The object holds its patch delegate strongly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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
  // verified it, already keyed, so opening the candidate derives the key only once.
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
  // Verifies a downloaded file and compares its date with the guide in use.
  VerificationResult verifyDownloaded(const std::string& path) const;
  // Opens the newest candidate that passes the probe (applying a pending patch first); older
  // files are deleted only once it is open, unless "dev-keep-old-dbs" is set. Sets ready.
  void open();
  // As open, but the guide chosen must also pass "PRAGMA quick_check" even when it is the only
  // one: a file a person copies in may be incomplete or damaged inside.
  void openCheckedThroughout();
  // Whether a file of Documents with this name is a candidate guide file: "zarbuto…" ending in
  // ".db", or any name ending in ".zbq" (letters in any case).
  static bool isCandidateName(std::string_view name);
  // Clears ready and every data cache, opens again and, when ready, posts
  // "RestaurantsDidReload" through the main queue.
  void reload();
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
  // `versionDate`; true when a patched guide was installed and a reload is queued.
  bool applyPatches(platform::NSDate versionDate, const std::string& path);
  // The two "yyyyMMdd" dates at the end of a patch name ("…(from)-(to).db"), or ("", "").
  static std::pair<std::string, std::string> dateRange(std::string_view name);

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
  // Promotions of the province's places, in a new random order each call.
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
  // Opens the side index, rebuilding it when its version differs from the guide's or `force`.
  void openSearchIndex(bool force);
  // Places whose index text holds every typed word as a word prefix.
  IdSet fullTextSearch(std::string_view text);
  // (identifier, initial) of the places with a search name, by initial, closeness to the term
  // and search name (by search name alone without a term); equal keys by identifier.
  std::vector<std::pair<int64_t, std::string>> searchByName(const IdSet& ids,
                                                            std::string_view term);
  // Reads the places and the offers of the guide in use into the place table (PlaceTable.h,
  // OfferTable.h) when it has none: from then on until the next reload, restaurantIds,
  // searchByName and offers answer from memory, with the same answers. Takes a moment on a
  // large guide (one read of every place and offer and the preparation of the names), during
  // which the other queries go on: call it off the main thread. Nothing without a guide, or
  // when one was installed meanwhile.
  void loadPlaceTable();
  bool hasPlaceTable() const;

  // --- Test inspection -----------------------------------------------------------------------
  // Blocks run on the guide connection by this object's queries (not the lookup-table loads).
  uint64_t guideBlockCount() const { return guideBlocks_.load(); }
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
  struct Guide;
  struct NameEntry;
  struct SearchNameEntry;

  // Runs a block on the guide connection (counted). REQUIRES: mutex_ held, dbq_ present.
  void inGuide(const std::function<void(platform::Database&)>& block) const;
  // Opens a guide file read-only and keys it; the version date and the keyed connection when
  // the date can be read (the connection is absent otherwise).
  std::pair<std::optional<platform::NSDate>, std::shared_ptr<platform::DatabaseQueue>> openKeyed(
      const std::string& path) const;
  // True when the probe yields a row on a keyed connection.
  bool passesProbe(platform::DatabaseQueue& queue) const;
  // True when "PRAGMA quick_check" answers "ok" on a keyed connection.
  bool passesQuickCheck(platform::DatabaseQueue& queue) const;
  // Version date, probe and "PRAGMA quick_check" of a patched copy, on the keyed connection
  // that wrote it (after the commit); the version date when all three pass.
  std::optional<platform::NSDate> checkPatchedCopy(platform::DatabaseQueue& copy) const;
  bool loadGuide(Guide& guide) const;
  void openCandidates(bool checkThroughout);
  void loadMaps(Guide& guide) const;
  void loadCuisines(Guide& guide) const;
  void nameProvinces(Guide& guide) const;
  void install(Guide guide);
  void clearDataCaches();
  void buildSearchIndex(const std::shared_ptr<platform::DatabaseQueue>& fts,
                        const std::string& versionText);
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

  // Constant after construction.
  const std::string dbkey_;

  mutable std::recursive_mutex mutex_;
  mutable std::atomic<uint64_t> guideBlocks_{0};

  // Guarded by mutex_: the guide in use.
  std::shared_ptr<platform::DatabaseQueue> dbq_;
  std::shared_ptr<platform::DatabaseQueue> fts_dbq_;
  std::map<int64_t, std::shared_ptr<const Province>> provinces_;
  std::unordered_map<int64_t, int64_t> munToProv_;
  std::unordered_map<int64_t, int64_t> ridToMun_;
  std::unordered_map<int64_t, std::vector<int64_t>> restCuisines_;  // sorted, unique
  PlaceCuisines placeCuisines_;                                     // the same, flat
  std::string databasePath_;
  std::optional<platform::NSDate> databaseVersionDate_;
  std::shared_ptr<PatchDelegate> patchDelegate_;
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
  std::unordered_map<int64_t, Brief> briefCache_;
  LruPictureCache profileImageCache_{256};
  FifoPictureCache galleryImageCache_{11};
  FifoPictureCache adImageCache_{10};
  FifoPictureCache promoImageCache_{12};
  std::unordered_map<int64_t, std::unique_ptr<SearchNameEntry>> searchNameCache_;
  std::unordered_map<int64_t, std::unique_ptr<NameEntry>> nameCache_;
  // Guarded by mutex_: the place table of the guide in use (none until loaded), and the count
  // of data-cache clearings (each install and reload), which tells a table read before one.
  std::shared_ptr<const PlaceTable> placeTable_;
  uint64_t generation_ = 0;
};
