// Reading the JSON form of a guide description.
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "guide/GuideDescription.h"
#include "guide/InputFile.h"
#include "guide/Picture.h"

namespace guide {

namespace {

using nlohmann::json;

// Every reader error goes through here, so messages read "path: what", such as
// "$.restaurants[2].phones: expected texts". The path shows "[]" where the index is not tracked.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what);
}

// Rejects anything that is not an object, then any key outside `keys`, so a misspelt key fails
// instead of being ignored. The first unknown key in the object's iteration order is the one
// reported.
void onlyKeys(const json& object, const std::string& path,
              std::initializer_list<const char*> keys) {
  if (!object.is_object()) fail(path, "expected an object");
  const std::set<std::string> allowed(keys.begin(), keys.end());
  for (const auto& [key, ignored] : object.items()) {
    if (!allowed.contains(key)) fail(path, "unknown key \"" + key + "\"");
  }
}

const json& array(const json& value, const std::string& path) {
  if (!value.is_array()) fail(path, "expected an array");
  return value;
}

// A missing key and a null value both give nullopt, so the row gets NULL. Any other value that is
// not a string fails with the key's path.
Text text(const json& object, const char* key, const std::string& path) {
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  if (!object.at(key).is_string()) fail(path + "." + key, "expected a text or null");
  return object.at(key).get<std::string>();
}

// is_number_integer accepts signed and unsigned JSON integers but not 2.0. As with text, a missing
// key or a null value gives nullopt.
std::optional<int64_t> integer(const json& object, const char* key, const std::string& path) {
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  if (!object.at(key).is_number_integer()) fail(path + "." + key, "expected an integer or null");
  return object.at(key).get<int64_t>();
}

// Unlike integer, an explicit null fails the same way a missing key does.
int64_t requiredInteger(const json& object, const char* key, const std::string& path) {
  const auto value = integer(object, key, path);
  if (!value) fail(path + "." + key, "required integer missing");
  return *value;
}

// Any JSON number is accepted, so an integer price such as 12 reads as 12.0.
std::optional<double> real(const json& object, const char* key, const std::string& path) {
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  if (!object.at(key).is_number()) fail(path + "." + key, "expected a number or null");
  return object.at(key).get<double>();
}

// A missing key gives no ids, but a null value fails in array: only absence is optional here.
std::vector<int64_t> integers(const json& object, const char* key, const std::string& path) {
  std::vector<int64_t> out;
  if (!object.contains(key)) return out;
  for (const auto& item : array(object.at(key), path + "." + key)) {
    if (!item.is_number_integer()) fail(path + "." + key, "expected integers");
    out.push_back(item.get<int64_t>());
  }
  return out;
}

// A missing key gives the fallback. Null is not a boolean, so it fails.
bool flag(const json& object, const char* key, bool fallback, const std::string& path) {
  if (!object.contains(key)) return fallback;
  if (!object.at(key).is_boolean()) fail(path + "." + key, "expected true or false");
  return object.at(key).get<bool>();
}

// Gives every row without an id the next free one of its table.
class Ids {
 public:
  // A given id is kept as written and lifts next_ past it; a missing id takes next_. With ids 5,
  // none, 3, none the rows get 5, 6, 3, 7. An id given twice is not detected.
  int64_t take(const json& object, const std::string& path) {
    const auto given = integer(object, "id", path);
    const int64_t id = given ? *given : next_;
    next_ = std::max(next_, id + 1);
    return id;
  }

 private:
  // Starts at 1, so a table whose rows give no ids numbers them 1, 2, 3 in document order.
  int64_t next_ = 1;
};

// Builds one GuideDescription from a parsed document. It keeps one id counter for each table whose
// rows may leave out their id, and one picture counter shared by the whole document.
class Reader {
 public:
  // Sections are read in this fixed order, not the document's. Provinces' rows come before the
  // "states" and "counties" rows, and restaurants before campaigns, which decides each picture's
  // seed.
  GuideDescription read(const json& root) {
    onlyKeys(root, "$",
             {"extras", "provinces", "states", "counties", "price_ranks", "cuisines",
              "restaurant_groups", "service_types", "place_options", "payment_options",
              "restaurants", "campaigns", "options", "statements"});
    if (root.contains("extras")) readExtras(root.at("extras"));
    if (root.contains("provinces")) readProvinces(root.at("provinces"));
    if (root.contains("states")) {
      for (const auto& s : array(root.at("states"), "$.states")) {
        onlyKeys(s, "$.states[]", {"id", "name"});
        d_.states.push_back(
            {requiredInteger(s, "id", "$.states[]"), text(s, "name", "$.states[]")});
      }
    }
    if (root.contains("counties")) {
      for (const auto& c : array(root.at("counties"), "$.counties")) {
        const std::string path = "$.counties[]";
        onlyKeys(c, path, {"id", "state_id", "name"});
        d_.counties.push_back({requiredInteger(c, "id", path), requiredInteger(c, "state_id", path),
                               text(c, "name", path)});
      }
    }
    readLookup(root, "price_ranks", d_.price_ranks);
    readLookup(root, "cuisines", d_.cuisines);
    readLookup(root, "restaurant_groups", d_.restaurant_groups);
    readLookup(root, "service_types", d_.service_types);
    readLookup(root, "place_options", d_.place_options);
    readLookup(root, "payment_options", d_.payment_options);
    if (root.contains("restaurants")) {
      int index = 0;
      for (const auto& r : array(root.at("restaurants"), "$.restaurants")) {
        readRestaurant(r, "$.restaurants[" + std::to_string(index++) + "]");
      }
    }
    if (root.contains("campaigns")) {
      int index = 0;
      for (const auto& c : array(root.at("campaigns"), "$.campaigns")) {
        readCampaign(c, "$.campaigns[" + std::to_string(index++) + "]");
      }
    }
    // Each shape flag that is left out stays true.
    if (root.contains("options")) {
      const auto& o = root.at("options");
      onlyKeys(o, "$.options", {"offers_table", "promotions_table", "profile_url_column"});
      d_.hasOffersTable = flag(o, "offers_table", true, "$.options");
      d_.hasPromotionsTable = flag(o, "promotions_table", true, "$.options");
      d_.hasProfileUrlColumn = flag(o, "profile_url_column", true, "$.options");
    }
    if (root.contains("statements")) {
      for (const auto& s : array(root.at("statements"), "$.statements")) {
        if (!s.is_string()) fail("$.statements", "expected texts");
        d_.extraStatements.push_back(s.get<std::string>());
      }
    }
    // d_ is moved out, so a Reader gives one description; fromJson builds a fresh Reader for each
    // call.
    return std::move(d_);
  }

 private:
  void readExtras(const json& extras) {
    // In object form each key gives one extra, in the object's iteration order. For nlohmann::json
    // that order is sorted by key, not the order in the text.
    if (extras.is_object()) {
      for (const auto& [key, val] : extras.items()) {
        if (!val.is_null() && !val.is_string()) fail("$.extras." + key, "expected a text or null");
        d_.extras.push_back({key, val.is_null() ? Text{} : Text{val.get<std::string>()}});
      }
      return;
    }
    // An array keeps the order and allows a key more than once.
    for (const auto& e : array(extras, "$.extras")) {
      onlyKeys(e, "$.extras[]", {"key", "val"});
      const auto key = text(e, "key", "$.extras[]");
      // A null key fails like a missing one. val may be missing or null, which gives a NULL value.
      if (!key) fail("$.extras[]", "key missing");
      d_.extras.push_back({*key, text(e, "val", "$.extras[]")});
    }
  }

  // Each province becomes a state, and each of its municipalities becomes a county whose state_id
  // is the province's id. The nesting takes the place of an explicit state_id.
  void readProvinces(const json& provinces) {
    int index = 0;
    for (const auto& p : array(provinces, "$.provinces")) {
      const std::string path = "$.provinces[" + std::to_string(index++) + "]";
      onlyKeys(p, path, {"id", "name", "municipalities"});
      const int64_t id = requiredInteger(p, "id", path);
      d_.states.push_back({id, text(p, "name", path)});
      if (!p.contains("municipalities")) continue;
      for (const auto& m : array(p.at("municipalities"), path + ".municipalities")) {
        onlyKeys(m, path + ".municipalities[]", {"id", "name"});
        d_.counties.push_back({requiredInteger(m, "id", path), id, text(m, "name", path)});
      }
    }
  }

  // An absent section leaves the table empty. Every row must give its id, since lookup rows have
  // no counter.
  void readLookup(const json& root, const char* table, std::vector<LookupEntry>& rows) {
    if (!root.contains(table)) return;
    const std::string path = std::string("$.") + table;
    for (const auto& e : array(root.at(table), path)) {
      onlyKeys(e, path + "[]", {"id", "name", "name_en"});
      rows.push_back(
          {requiredInteger(e, "id", path), text(e, "name", path), text(e, "name_en", path)});
    }
  }

  // Makes picture bytes from a spec instead of reading a file. The format defaults to png, the
  // size to 8 by 8, and bytes and scans to 0. A missing or null key gives nullopt, so the picture
  // is NULL.
  std::optional<Bytes> picture(const json& object, const char* key, const std::string& path) {
    if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
    const auto& p = object.at(key);
    const std::string at = path + "." + key;
    onlyKeys(p, at, {"format", "width", "height", "color", "bytes", "scans"});
    PictureSpec spec;
    spec.format = text(p, "format", at).value_or("png");
    spec.width = static_cast<int>(integer(p, "width", at).value_or(8));
    spec.height = static_cast<int>(integer(p, "height", at).value_or(8));
    spec.bytes = static_cast<size_t>(integer(p, "bytes", at).value_or(0));
    spec.scans = static_cast<int>(integer(p, "scans", at).value_or(0));
    // The seed counts every picture made so far in the document, so two specs with equal fields
    // still get different seeds.
    spec.seed = pictureCount_++;
    if (const auto color = text(p, "color", at)) {
      const auto rgb = parseColor(*color);
      if (!rgb) fail(at + ".color", "expected \"#rrggbb\"");
      spec.rgb = *rgb;
    }
    // A runtime_error from makePicture is thrown again with this picture's path. fail never
    // returns, so control cannot run off the end of the function.
    try {
      return makePicture(spec);
    } catch (const std::runtime_error& e) {
      fail(at, e.what());
    }
  }

  void readRestaurant(const json& r, const std::string& path) {
    onlyKeys(r, path,
             {"id",
              "county_id",
              "name",
              "search_name",
              "address",
              "phone",
              "phones",
              "price_rank_id",
              "oof",
              "oof_reason",
              "oof_reason_en",
              "has_menu",
              "has_gallery",
              "latitud",
              "longitud",
              "horario",
              "horario_en",
              "description",
              "description_en",
              "email",
              "rest_group_id",
              "profile_url",
              "cuisines",
              "service_types",
              "payment_options",
              "place_options",
              "profile_picture",
              "gallery",
              "offers",
              "promotions",
              "menu"});
    Restaurant row;
    // A restaurant without an id takes one above every restaurant id seen so far. Its link rows
    // and child rows below use this id.
    row.id = restaurantIds_.take(r, path);
    row.county_id = requiredInteger(r, "county_id", path);
    row.name = text(r, "name", path);
    // The search name follows the name unless the description gives one (or null).
    row.search_name = r.contains("search_name") ? text(r, "search_name", path)
                      : row.name                ? Text{searchNameFor(*row.name)}
                                                : Text{};
    row.address = text(r, "address", path);
    row.phone = text(r, "phone", path);
    // When phones is present it replaces phone: ["1", "2"] gives "1,2", and an empty array gives
    // an empty text, not NULL.
    if (r.contains("phones")) {
      std::string joined;
      for (const auto& p : array(r.at("phones"), path + ".phones")) {
        if (!p.is_string()) fail(path + ".phones", "expected texts");
        joined += (joined.empty() ? "" : ",") + p.get<std::string>();
      }
      row.phone = joined;
    }
    row.price_rank_id = integer(r, "price_rank_id", path);
    // A missing oof gives 0, but an explicit null gives NULL.
    row.oof = r.contains("oof") ? integer(r, "oof", path) : std::optional<int64_t>{0};
    row.oof_reason = text(r, "oof_reason", path);
    row.oof_reason_en = text(r, "oof_reason_en", path);
    // has_menu and has_gallery stay NULL when absent; nothing here derives them from the gallery
    // or menu read below.
    row.has_menu = integer(r, "has_menu", path);
    row.has_gallery = integer(r, "has_gallery", path);
    row.latitud = real(r, "latitud", path);
    row.longitud = real(r, "longitud", path);
    row.horario = text(r, "horario", path);
    row.horario_en = text(r, "horario_en", path);
    row.description = text(r, "description", path);
    row.description_en = text(r, "description_en", path);
    row.email = text(r, "email", path);
    row.rest_group_id = integer(r, "rest_group_id", path);
    row.profile_url = text(r, "profile_url", path);
    // The row is stored before its children, so restaurants keep document order; the children need
    // only row.id.
    d_.restaurants.push_back(row);

    // Each listed id becomes one link row, in list order. Ids are not checked against the lookup
    // tables, and a repeated id gives a repeated row.
    for (int64_t id : integers(r, "cuisines", path))
      d_.restaurants_cuisines.push_back({row.id, id});
    for (int64_t id : integers(r, "service_types", path)) {
      d_.restaurants_service_types.push_back({row.id, id});
    }
    for (int64_t id : integers(r, "payment_options", path)) {
      d_.restaurants_payment_types.push_back({row.id, id});
    }
    for (int64_t id : integers(r, "place_options", path)) {
      d_.restaurants_place_options.push_back({row.id, id});
    }
    // A present key adds a profile row even when its value is null, which leaves the data NULL.
    if (r.contains("profile_picture")) {
      d_.restaurants_profiles.push_back({row.id, picture(r, "profile_picture", path)});
    }
    if (r.contains("gallery")) {
      for (const auto& g : array(r.at("gallery"), path + ".gallery")) {
        const std::string at = path + ".gallery[]";
        onlyKeys(g, at, {"id", "description", "description_en", "picture"});
        // Gallery, offer and promotion ids are counted across all restaurants, not per restaurant.
        d_.gallery.push_back({galleryIds_.take(g, at), row.id, text(g, "description", at),
                              text(g, "description_en", at), picture(g, "picture", at)});
      }
    }
    if (r.contains("offers")) {
      for (const auto& o : array(r.at("offers"), path + ".offers")) {
        const std::string at = path + ".offers[]";
        onlyKeys(o, at,
                 {"id", "name", "name_en", "description", "description_en", "price", "valid_from",
                  "valid_to"});
        d_.offers.push_back({offerIds_.take(o, at), row.id, text(o, "name", at),
                             text(o, "name_en", at), text(o, "description", at),
                             text(o, "description_en", at), real(o, "price", at),
                             text(o, "valid_from", at), text(o, "valid_to", at)});
      }
    }
    if (r.contains("promotions")) {
      for (const auto& p : array(r.at("promotions"), path + ".promotions")) {
        const std::string at = path + ".promotions[]";
        onlyKeys(p, at, {"id", "valid_to", "picture"});
        d_.restaurants_promoted.push_back({promotionIds_.take(p, at), row.id,
                                           text(p, "valid_to", at), picture(p, "picture", at)});
      }
    }
    // A restaurant has at most one menu here; a null value or a missing key adds none.
    if (r.contains("menu") && !r.at("menu").is_null()) {
      const auto& m = r.at("menu");
      const std::string at = path + ".menu";
      onlyKeys(m, at, {"id", "description", "description_en", "entries"});
      const int64_t menuId = menuIds_.take(m, at);
      d_.menu.push_back(
          {menuId, row.id, text(m, "description", at), text(m, "description_en", at)});
      if (m.contains("entries")) {
        for (const auto& e : array(m.at("entries"), at + ".entries")) {
          const std::string entry = at + ".entries[]";
          onlyKeys(e, entry,
                   {"id", "name", "name_en", "price", "custom_category", "custom_category_en"});
          // Entries point at menuId, which comes from the menu counter when the menu gave no id.
          d_.menu_entries.push_back({menuEntryIds_.take(e, entry), menuId, text(e, "name", entry),
                                     text(e, "name_en", entry), real(e, "price", entry),
                                     text(e, "custom_category", entry),
                                     text(e, "custom_category_en", entry)});
        }
      }
    }
  }

  // As with a restaurant, the campaign row is stored first, then its pictures, which carry the
  // campaign's id.
  void readCampaign(const json& c, const std::string& path) {
    onlyKeys(
        c, path,
        {"id", "action", "action_value", "action_value_en", "position", "valid_to", "pictures"});
    const int64_t id = campaignIds_.take(c, path);
    d_.app_campaigns.push_back({id, text(c, "action", path), text(c, "action_value", path),
                                text(c, "action_value_en", path), integer(c, "position", path),
                                text(c, "valid_to", path)});
    if (!c.contains("pictures")) return;
    for (const auto& p : array(c.at("pictures"), path + ".pictures")) {
      const std::string at = path + ".pictures[]";
      onlyKeys(p, at, {"id", "lang", "picture"});
      // A missing or null lang becomes "any".
      d_.app_campaign_images.push_back({campaignPictureIds_.take(p, at), id,
                                        text(p, "lang", at).value_or("any"),
                                        picture(p, "picture", at)});
    }
  }

  GuideDescription d_;
  Ids restaurantIds_, galleryIds_, offerIds_, promotionIds_, menuIds_, menuEntryIds_, campaignIds_,
      campaignPictureIds_;
  uint64_t pictureCount_ = 0;
};

}  // namespace

// A fresh Reader for each call, so the id counters and picture seeds start over for every
// document.
GuideDescription GuideDescription::fromJson(const nlohmann::json& json) {
  return Reader().read(json);
}

GuideDescription GuideDescription::fromJsonText(const std::string& text) {
  nlohmann::json json;
  try {
    // Only parse errors are wrapped, as "not JSON: ...". Errors from fromJson pass through
    // unchanged.
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(std::string("not JSON: ") + e.what());
  }
  return fromJson(json);
}

GuideDescription GuideDescription::fromJsonFile(const std::string& path) {
  const InputFile file(path, "description file");
  if (!file.ok()) throw std::runtime_error(file.fault());
  std::string reason;
  // The whole file is read at once, from offset 0 to its size. A failed open or read throws with
  // InputFile's reason.
  const std::optional<std::string> text = file.read(0, file.size(), reason);
  if (!text) throw std::runtime_error("cannot read the description file " + path + ": " + reason);
  return fromJsonText(*text);
}

}  // namespace guide
