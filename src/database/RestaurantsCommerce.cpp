// Offers, promotions and advertising campaigns.
#include <algorithm>
#include <unordered_map>

#include "core/Helpers.h"
#include "database/DateFormatters.h"
#include "database/PlaceTable.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"

using namespace restaurants_detail;

namespace {

// The start of the day an offer's date text names, or the current moment when it names none.
// The rows of one statement share few dates, so each text is read once.
class OfferDays final {
 public:
  platform::NSDate operator()(std::optional<std::string_view> text) {
    if (!text) return platform::NSDate::now();
    auto [at, added] = read_.try_emplace(std::string(*text));
    if (added) at->second = dateFormatterB().dateFromString(at->first);
    return at->second ? *at->second : platform::NSDate::now();
  }

 private:
  std::unordered_map<std::string, std::optional<platform::NSDate>> read_;
};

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
  // Once the place table is loaded with the guide's offers, they answer from memory: the first
  // load of a busy province would otherwise decrypt a page of the guide for most of its offers.
  if (auto table = currentPlaceTable(); table && table->offers()) {
    return offersInMemory(*table, provinceId, rid);
  }
  // A province's offers are found through the municipality index, so that only its places'
  // rows are read, where reading every offer with its place would decrypt most of both tables.
  // The province test below still runs.
  std::vector<platform::SqlValue> args;
  if (rid == -1) {
    // The municipalities are bound, never pasted.
    if (auto province = provinces_.find(provinceId); province != provinces_.end()) {
      for (const auto& [municipality, name] : province->second->municipalities) {
        args.emplace_back(municipality);
      }
    }
  } else {
    args.emplace_back(rid);
  }
  const std::string sql = guide_statements::offers(lang_, rid != -1, args.size());
  OfferDays days;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(sql, std::move(args));
    if (!rows) return;
    // Columns by position, in the statement's order (a name is looked up on every call).
    enum : int { kRid, kRestName, kName, kDescription, kCounty, kPrice, kFrom, kTo };
    while (rows->next()) {
      const int64_t place = rows->longLongIntForColumn(kRid);
      if (rid == -1) {
        auto province = munToProv_.find(rows->longLongIntForColumn(kCounty));
        if (province == munToProv_.end() || province->second != provinceId) continue;
      }
      Oferta offer;
      offer.rid = place;
      offer.name = rows->stringForColumn(kName).value_or("");
      offer.rest_name = rows->stringForColumn(kRestName).value_or("");
      offer.description = rows->stringForColumn(kDescription).value_or("");
      offer.price = rows->doubleForColumn(kPrice);
      offer.valid_from = days(rows->stringForColumn(kFrom));
      offer.valid_to = days(rows->stringForColumn(kTo));
      out.push_back(std::move(offer));
    }
  });
  return out;
}

std::vector<Oferta> Restaurants::offersInMemory(const PlaceTable& table, int64_t provinceId,
                                                int64_t rid) const {
  const OfferTable& offers = *table.offers();
  std::vector<uint32_t> rows;
  if (rid == -1) {
    // The province's municipalities, as the statement binds them and tests them after.
    std::vector<int64_t> municipalities;
    if (auto province = provinces_.find(provinceId); province != provinces_.end()) {
      for (const auto& [municipality, name] : province->second->municipalities) {
        auto owner = munToProv_.find(municipality);
        if (owner != munToProv_.end() && owner->second == provinceId) {
          municipalities.push_back(municipality);
        }
      }
    }
    rows = offers.ofMunicipalities(municipalities);
  } else {
    rows = offers.ofPlace(rid);
  }
  const bool spanish = languageColumn(lang_, "name") == "name";
  OfferDays days;
  std::vector<Oferta> out;
  out.reserve(rows.size());
  for (uint32_t row : rows) {
    Oferta offer;
    offer.rid = offers.rid(row);
    offer.name = offers.name(row, spanish);
    offer.rest_name = table.name(offer.rid).value_or("");
    offer.description = offers.description(row, spanish);
    offer.price = offers.price(row);
    offer.valid_from = days(offers.validFrom(row));
    offer.valid_to = days(offers.validTo(row));
    out.push_back(std::move(offer));
  }
  return out;
}

std::vector<Promo> Restaurants::promos(int64_t provinceId) {
  std::vector<Promo> out;
  {
    std::lock_guard lock(mutex_);
    if (!dbq_) return out;
    auto it = promoted_.find(provinceId);
    if (it == promoted_.end()) return out;
    const platform::NSDate now = platform::NSDate::now();  // the moment of the call
    out.reserve(it->second.size());
    for (const PromotedPlace& place : it->second) out.push_back({place.promoId, place.rid, now});
  }
  shuffle(out);
  return out;
}

std::vector<Ad> Restaurants::campaignQuery() {
  std::unique_lock lock(mutex_);
  std::vector<Ad> out;
  if (!dbq_) return out;
  const std::string today = dateFormatterB().stringFromDate(platform::NSDate::now());
  // The day and the language are bound, never pasted into the statement.
  const std::string sql = guide_statements::campaigns(lang_);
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
