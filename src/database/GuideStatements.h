// The statements the app runs on a guide, in one place: each reader of the guide takes its text
// from here, and so does the judge of what a guide costs (GuideCost.h), which runs the same
// statements on a guide before the app takes it. A statement that changes here changes for both.
//
// Texts name the columns they read; "?" marks an argument the reader binds. Statements that
// take lists of identifiers write them as numbers (never text from outside). The language
// columns are the plain ones for "es" and the "_en" ones for every other language
// (restaurants_detail::languageColumn), except the campaigns' value, whose suffix is "_en" for
// a language that begins with "en" (Restaurants::campaignQuery).
// Thread contract: constants and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace guide_statements {

// The column of a language pair the language reads: the plain one for "es", the "_en" one for
// every other language.
std::string languageColumn(const std::string& lang, std::string_view column);

// --- At launch: the maps of a guide (Restaurants::loadMaps, nameProvinces, loadGuide) ----------
inline constexpr const char* kCounties = "SELECT id,state_id,name FROM counties";
inline constexpr const char* kStateIds = "SELECT id FROM states";
inline constexpr const char* kStateNames = "SELECT id,name FROM states";
inline constexpr const char* kPlaceCounties = "SELECT id,county_id FROM restaurants";
inline constexpr const char* kOfferPlaces = "SELECT restaurant_id FROM offers";
inline constexpr const char* kPromotions = "SELECT id,restaurant_id FROM restaurants_promoted";
inline constexpr const char* kVersionDate = "SELECT val FROM extras WHERE key = 'version_date'";
inline constexpr const char* kVersionLabel =
    "SELECT key,val FROM extras WHERE key = 'db_version' OR key = 'version_date'";
inline constexpr const char* kExpiryDate = "SELECT val FROM extras WHERE key = 'expire_date'";
inline constexpr const char* kPhoneNumber = "SELECT val FROM extras WHERE key = 'phone_number'";

// --- In the background after launch: every place's cuisines, the place table with its offers
// (Restaurants::install, loadPlaceTable) -----------------------------------------------------
inline constexpr const char* kPlaceCuisines =
    "SELECT restaurant_id,cuisine_id FROM restaurants_cuisines";
inline constexpr const char* kPlaceTable =
    "SELECT id,county_id,price_rank_id,IFNULL(oof,0) != 1,search_name,name,latitud,"
    "longitud FROM restaurants";
inline constexpr const char* kOffersInOrder =
    "SELECT restaurant_id, name, name_en, description, description_en, price, valid_from, "
    "valid_to FROM offers ORDER BY rowid";

// The names of a lookup table (LocalizableTable): "price_ranks", "cuisines", …
std::string lookupNames(std::string_view table);
// The lookup tables a guide has.
inline constexpr const char* kLookupTables[] = {"price_ranks",       "cuisines",
                                                "restaurant_groups", "service_types",
                                                "place_options",     "payment_options"};

// --- The map before the place table is loaded ---------------------------------------------------
inline constexpr const char* kLocations =
    "SELECT id,latitud,longitud FROM restaurants WHERE latitud IS NOT NULL AND longitud IS "
    "NOT NULL";

// --- The lists before the place table is loaded -------------------------------------------------
// The places of the municipalities, of the price ranks when any are given, in service only when
// `hideClosed` (Restaurants::restaurantIds).
template <typename Ids, typename Prices>
std::string filteredPlaces(const Ids& municipalities, const Prices& prices, bool hideClosed);
// The names of the places (Restaurants::searchByNameWithStatements).
template <typename Ids>
std::string placeNames(const Ids& ids);
// The offers of one place (one argument, its identifier) or of the places of `municipalities`
// (that many arguments, their identifiers), with their places' names, in the language
// (Restaurants::offers).
std::string offers(const std::string& lang, bool ofOnePlace, size_t municipalities);

// --- Discover, the card and the more-information screen: the campaigns ------------------------
// Arguments: the day ("yyyy-MM-dd") and the language (Restaurants::campaignQuery).
std::string campaigns(const std::string& lang);

// --- The card and the screens it opens: one place (argument: its identifier) -------------------
inline constexpr const char* kBriefCuisines =
    "SELECT DISTINCT cuisine_id FROM restaurants_cuisines WHERE restaurant_id = ? ORDER BY "
    "cuisine_id";
inline constexpr const char* kBrief =
    "SELECT name,oof,address,phone FROM restaurants WHERE id = ? LIMIT 1";
inline constexpr const char* kPhones = "SELECT phone FROM restaurants WHERE id = ?";
inline constexpr const char* kCuisines =
    "SELECT cuisine_id FROM restaurants_cuisines WHERE restaurant_id = ?";
inline constexpr const char* kOfferCount = "SELECT count(*) FROM offers WHERE restaurant_id = ?";
std::string info(const std::string& lang);
std::string moreInfo(bool hasWebsite);
inline constexpr const char* kServiceTypes =
    "SELECT service_type_id FROM restaurants_service_types WHERE restaurant_id = ?";
inline constexpr const char* kPaymentTypes =
    "SELECT payment_type_id FROM restaurants_payment_types WHERE restaurant_id = ?";
inline constexpr const char* kPlaceOptions =
    "SELECT place_option_id FROM restaurants_place_options WHERE restaurant_id = ?";
std::string menu(const std::string& lang);
// Argument: the menu's identifier.
std::string menuEntries(const std::string& lang);
inline constexpr const char* kGalleryIds = "SELECT id FROM gallery WHERE restaurant_id = ?";
inline constexpr const char* kProfilePicture =
    "SELECT data FROM restaurants_profiles WHERE restaurant_id = ? LIMIT 1";

// --- Pictures and captions by their own identifiers (argument: the identifier) -----------------
inline constexpr const char* kGalleryPicture = "SELECT data FROM gallery WHERE id = ? LIMIT 1";
inline constexpr const char* kCampaignPicture = "SELECT data FROM app_campaign_images WHERE id=?";
inline constexpr const char* kPromotionPicture =
    "SELECT data FROM restaurants_promoted WHERE id == ? LIMIT 1";
std::string galleryCaption(const std::string& lang);

// --- Templates ----------------------------------------------------------------------------------

template <typename Ids>
void appendIds(std::string& sql, const Ids& ids) {
  bool first = true;
  for (int64_t id : ids) {
    if (!first) sql += ',';
    first = false;
    sql += std::to_string(id);
  }
}

template <typename Ids, typename Prices>
std::string filteredPlaces(const Ids& municipalities, const Prices& prices, bool hideClosed) {
  std::string sql = "SELECT id FROM restaurants WHERE (county_id IN (";
  appendIds(sql, municipalities);
  sql += "))";
  if (!prices.empty()) {
    sql += " AND (price_rank_id IN (";
    appendIds(sql, prices);
    sql += "))";
  }
  // A place whose oof is NULL is in service, as every reader of oof takes it.
  if (hideClosed) sql += " AND IFNULL(oof,0) != 1";
  return sql;
}

template <typename Ids>
std::string placeNames(const Ids& ids) {
  std::string sql = "SELECT id,search_name,name FROM restaurants WHERE (id IN (";
  appendIds(sql, ids);
  sql += "))";
  return sql;
}

}  // namespace guide_statements
