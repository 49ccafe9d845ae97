// Offers, promotions and advertising campaigns.
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "ui/Helpers.h"

using namespace restaurants_detail;

namespace {

platform::NSDate dayOrNow(const std::optional<std::string>& text) {
  if (std::optional<platform::NSDate> date = dateFormatterB().dateFromString(text.value_or(""))) {
    return *date;
  }
  return platform::NSDate::now();
}

}  // namespace

bool Restaurants::provinceHasOffers(int64_t provinceId) const {
  std::lock_guard lock(mutex_);
  auto it = provinces_.find(provinceId);
  return it != provinces_.end() && it->second->has_offers;
}

bool Restaurants::provinceHasPromos(int64_t provinceId) const {
  std::lock_guard lock(mutex_);
  auto it = provinces_.find(provinceId);
  return it != provinces_.end() && it->second->has_promos;
}

std::vector<Oferta> Restaurants::offers(int64_t provinceId, int64_t rid) {
  std::lock_guard lock(mutex_);
  std::vector<Oferta> out;
  // The current province's flag gates its own list only: one place's offers show wherever the
  // place lies (a card opened from my places names them).
  if (!dbq_ || (rid == -1 && !provinceHasOffers(provinceId))) return out;
  const std::string nameColumn = "offers." + languageColumn(lang_, "name");
  const std::string descriptionColumn = "offers." + languageColumn(lang_, "description");
  std::vector<platform::SqlValue> args;
  std::string where;
  if (rid != -1) {
    where = " WHERE restaurant_id = ?";
    args.emplace_back(rid);
  }
  const std::string sql =
      std::string("SELECT   restaurant_id,   restaurants.name AS rest_name, ") + "  " + nameColumn +
      " AS name_col, " + "  " + descriptionColumn + " AS desc_col, " + "   county_id, " +
      "   price, " + "   valid_from, " + "   valid_to " + "FROM offers JOIN restaurants " +
      "ON restaurant_id = restaurants.id" + where + " " + "ORDER BY restaurant_id";
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(sql, std::move(args));
    if (!rows) return;
    while (rows->next()) {
      if (rid == -1) {
        auto province = munToProv_.find(rows->longLongIntForColumn("county_id"));
        if (province == munToProv_.end() || province->second != provinceId) continue;
      }
      Oferta offer;
      offer.rid = rows->longLongIntForColumn("restaurant_id");
      offer.name = rows->stringForColumn("name_col").value_or("");
      offer.rest_name = rows->stringForColumn("rest_name").value_or("");
      offer.description = rows->stringForColumn("desc_col").value_or("");
      offer.price = rows->doubleForColumn("price");
      offer.valid_from = dayOrNow(rows->stringForColumn("valid_from"));
      offer.valid_to = dayOrNow(rows->stringForColumn("valid_to"));
      out.push_back(std::move(offer));
    }
  });
  return out;
}

std::vector<Promo> Restaurants::promos(int64_t provinceId) {
  std::unique_lock lock(mutex_);
  std::vector<Promo> out;
  if (!dbq_) return out;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery("SELECT id,restaurant_id,valid_to FROM restaurants_promoted");
    if (!rows) return;
    while (rows->next()) {
      const int64_t rid = rows->longLongIntForColumn("restaurant_id");
      if (provinceOfRestaurant(rid) != provinceId) continue;
      out.push_back({rows->longLongIntForColumn("id"), rid, platform::NSDate::now()});
    }
  });
  lock.unlock();
  shuffle(out);
  return out;
}

std::vector<Ad> Restaurants::campaignQuery() {
  std::unique_lock lock(mutex_);
  std::vector<Ad> out;
  if (!dbq_) return out;
  const std::string suffix = lang_.starts_with("en") ? "_en" : "";
  const std::string today = dateFormatterB().stringFromDate(platform::NSDate::now());
  // The day and the language are bound, never pasted into the statement.
  const std::string sql = "SELECT a.id, b.id as image_id, a.action, a.action_value" + suffix +
                          " as value, a.position from app_campaign_images b, app_campaigns a "
                          "where b.campaign_id=a.id and a.valid_to >= ? and b.lang in ('any', ?) "
                          "order by a.position";
  std::vector<std::vector<Ad>> groups;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(sql, {today, lang_});
    if (!rows) return;
    int64_t previous = -1;
    while (rows->next()) {
      Ad ad;
      ad.ad_id = rows->longLongIntForColumn("id");
      ad.type = rows->stringForColumn("action").value_or("");
      ad.image_id = rows->longLongIntForColumn("image_id");
      ad.value = rows->stringForColumn("value").value_or("");
      if (groups.empty() || ad.ad_id != previous) groups.emplace_back();
      previous = ad.ad_id;
      groups.back().push_back(std::move(ad));
    }
  });
  lock.unlock();
  // One picture of each campaign, chosen at random among its rows.
  for (std::vector<Ad>& group : groups) {
    shuffle(group);
    out.push_back(std::move(group.front()));
  }
  return out;
}

std::optional<Ad> Restaurants::ads() {
  std::vector<Ad> campaigns = campaignQuery();
  if (campaigns.empty()) return std::nullopt;
  if (campaigns.size() > 1) shuffle(campaigns);
  return campaigns.front();
}
