// The readable description of one guide database: every table as a list of rows.
//
// A `GuideDescription` mirrors the guide's tables row by row, in the order the rows are
// inserted, so a test can shape any variant it needs (rows grouped or split, ids missing from
// their tables, NULL in one language, optional tables or columns left out). Absent optionals
// are NULL in the file. `fromJson` reads the friendlier nested JSON form (places carry their
// cuisines, pictures, offers, promotions and menu) and flattens it into these tables.
// Thread contract: a value; build on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace guide {

using Text = std::optional<std::string>;
using Bytes = std::vector<uint8_t>;

struct Extra {
  std::string key{};
  Text val{};
};

struct State {
  int64_t id = 0;
  Text name{};
};

struct County {
  int64_t id = 0;
  int64_t state_id = 0;
  Text name{};
};

// A row of one of the six lookup tables.
struct LookupEntry {
  int64_t id = 0;
  Text name{};
  Text name_en{};
};

struct Restaurant {
  int64_t id = 0;
  int64_t county_id = 0;
  Text name{};
  Text search_name{};
  Text address{};
  Text phone{};  // numbers joined by ","
  std::optional<int64_t> price_rank_id{};
  std::optional<int64_t> oof = 0;
  Text oof_reason{};
  Text oof_reason_en{};
  // Absent: 1 when the description holds a menu (gallery pictures) for the place, else 0.
  std::optional<int64_t> has_menu{};
  std::optional<int64_t> has_gallery{};
  std::optional<double> latitud{};
  std::optional<double> longitud{};
  Text horario{};
  Text horario_en{};
  Text description{};
  Text description_en{};
  Text email{};
  std::optional<int64_t> rest_group_id{};
  Text profile_url{};  // the page's path on the maker's web site ("area/name"); written only
                       // when the guide has the column
};

// A row of restaurants_cuisines, restaurants_service_types, restaurants_payment_types or
// restaurants_place_options.
struct Link {
  int64_t restaurant_id = 0;
  int64_t other_id = 0;
};

struct ProfilePicture {
  int64_t restaurant_id = 0;
  std::optional<Bytes> data{};
};

struct GalleryPicture {
  int64_t id = 0;
  int64_t restaurant_id = 0;
  Text description{};
  Text description_en{};
  std::optional<Bytes> data{};
};

struct Offer {
  int64_t id = 0;
  int64_t restaurant_id = 0;
  Text name{};
  Text name_en{};
  Text description{};
  Text description_en{};
  std::optional<double> price{};
  Text valid_from{};  // "yyyy-MM-dd"
  Text valid_to{};    // "yyyy-MM-dd"
};

struct Promotion {
  int64_t id = 0;
  int64_t restaurant_id = 0;
  Text valid_to{};
  std::optional<Bytes> data{};
};

struct Campaign {
  int64_t id = 0;
  Text action{};
  Text action_value{};
  Text action_value_en{};
  std::optional<int64_t> position{};
  Text valid_to{};  // "yyyy-MM-dd"
};

struct CampaignPicture {
  int64_t id = 0;
  int64_t campaign_id = 0;
  std::string lang = "any";
  std::optional<Bytes> data{};
};

struct Menu {
  int64_t id = 0;
  int64_t restaurant_id = 0;
  Text description{};
  Text description_en{};
};

struct MenuEntry {
  int64_t id = 0;
  int64_t menu_id = 0;
  Text name{};
  Text name_en{};
  std::optional<double> price{};
  Text custom_category{};
  Text custom_category_en{};
};

struct GuideDescription {
  std::vector<Extra> extras{};
  std::vector<State> states{};
  std::vector<County> counties{};
  std::vector<LookupEntry> price_ranks{};
  std::vector<LookupEntry> cuisines{};
  std::vector<LookupEntry> restaurant_groups{};
  std::vector<LookupEntry> service_types{};
  std::vector<LookupEntry> place_options{};
  std::vector<LookupEntry> payment_options{};
  std::vector<Restaurant> restaurants{};
  std::vector<Link> restaurants_cuisines{};
  std::vector<Link> restaurants_service_types{};
  std::vector<Link> restaurants_payment_types{};
  std::vector<Link> restaurants_place_options{};
  std::vector<ProfilePicture> restaurants_profiles{};
  std::vector<GalleryPicture> gallery{};
  std::vector<Offer> offers{};
  std::vector<Promotion> restaurants_promoted{};
  std::vector<Campaign> app_campaigns{};
  std::vector<CampaignPicture> app_campaign_images{};
  std::vector<Menu> menu{};
  std::vector<MenuEntry> menu_entries{};

  // Shape of the file: the optional table `offers`, the optional table
  // `restaurants_promoted` and the optional column `restaurants.profile_url`.
  bool hasOffersTable = true;
  bool hasPromotionsTable = true;
  bool hasProfileUrlColumn = true;
  // Statements run after every row is written, in the same transaction (variants that the
  // tables cannot express, e.g. dropping a table).
  std::vector<std::string> extraStatements{};

  // The value of the first "version_date" extra, if any.
  std::optional<std::string> versionDate() const;
  // Replaces every "version_date" extra by one with the value (appended when none).
  void setVersionDate(const std::string& yyyymmdd);

  // Reads the JSON form (see resources/sample-guide.json and `zarbuto-guide --help`).
  // Throws std::runtime_error (with the JSON path) for a value of the wrong kind.
  static GuideDescription fromJson(const nlohmann::json& json);
  static GuideDescription fromJsonText(const std::string& text);
  static GuideDescription fromJsonFile(const std::string& path);
};

// The name prepared for name search: lower case, Spanish accents and marks folded to plain
// letters ("Doña Ángela 23" → "dona angela 23").
std::string searchNameFor(const std::string& name);

}  // namespace guide
