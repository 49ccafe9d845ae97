// Guides of real shape drawn from a seed: the oracle of false refusals. A check that refuses a
// real guide stops every phone's updates as surely as a crash does, so every guide drawn here
// must be published by the guide tool without --force, installed by the app from a site, and
// cost a launch and a card within 2 × + a second's work of the sample-shaped guide of its size.
//
// A seed draws a guide's shape (how many offers, cuisines, phones a place has on average, how
// many places have a menu and how long it is, how long the descriptions are, how many lookup
// entries, provinces and municipalities there are, how large the pictures) and then each place
// from it, with texts of real words (names, addresses, hours, descriptions, offers and dishes in
// Spanish and, mostly, English): per place 0 to 12 offers, 1 to 6 cuisines, 0 to 4 phones, a menu
// of up to 120 dishes, descriptions up to 4 KB. One place, with a position, has the most of
// everything: the card is weighed there.
// `sampleShaped` is the sample guide (resources/sample-guide.json) scaled to a number of places:
// its places, with their links, pictures, menus and offers, copied in turn (a copy's name ends in
// its number; a copy's gallery pictures are small ones), with the sample's own offers or a given
// number a place.
// Header-only: it needs the guide builder, which only the programs that use it link.
// Thread contract: values and free functions; any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "guide/Picture.h"
#include "support/HostileSite.h"
#include "support/RealWords.h"

namespace real_guide {

using hostile_site::Draw;

// The averages and extremes one seed draws.
struct Shape {
  int places = 0;
  double offers = 0;        // offers a place on average (0 to 12 each)
  double cuisines = 0;      // beyond the first (1 to 6 each)
  double phones = 0;        // 0 to 4 each
  int menuPercent = 0;      // places with a menu
  int dishesMost = 0;       // dishes of the longest menu
  int descriptionMost = 0;  // bytes of the longest description
  int englishPercent = 0;   // texts with an English one
  int galleryPercent = 0;   // places with gallery pictures (1 to 8)
  int promotedPercent = 0;
  int lookupEntries = 0;  // cuisines, services, options, payments, groups: at most this many
  int provinces = 0;
  int municipalities = 0;  // a province
  int campaigns = 0;
  size_t pictureBytes = 0;
  int64_t heavyPlace = 0;  // the place with the most of everything
};

inline Shape drawShape(Draw& draw, int places) {
  Shape shape;
  shape.places = places;
  shape.offers = static_cast<double>(draw.between(2, 300)) / 100;
  shape.cuisines = static_cast<double>(draw.between(0, 200)) / 100;
  shape.phones = static_cast<double>(draw.between(20, 250)) / 100;
  shape.menuPercent = static_cast<int>(draw.between(5, 70));
  shape.dishesMost = static_cast<int>(draw.between(8, 120));
  shape.descriptionMost = static_cast<int>(draw.between(120, 4096));
  shape.englishPercent = static_cast<int>(draw.between(50, 100));
  shape.galleryPercent = static_cast<int>(draw.between(10, 80));
  shape.promotedPercent = static_cast<int>(draw.between(0, 20));
  shape.lookupEntries = static_cast<int>(draw.between(5, 60));
  shape.provinces = static_cast<int>(draw.between(1, 16));
  shape.municipalities = static_cast<int>(draw.between(1, 15));
  shape.campaigns = static_cast<int>(draw.between(0, 8));
  shape.pictureBytes = static_cast<size_t>(draw.between(150, 1500));
  shape.heavyPlace = draw.between(1, places);
  return shape;
}

// A count of mean `mean` (geometric) within `most`.
inline int countAround(Draw& draw, double mean, int most) {
  const int chance = static_cast<int>(100 * mean / (1 + mean));
  int count = 0;
  while (count < most && draw.percent(chance)) ++count;
  return count;
}

// `count` distinct numbers from 1 to `of`, drawn.
inline std::vector<int64_t> distinct(Draw& draw, int count, int of) {
  std::vector<int64_t> all;
  for (int i = 1; i <= of; ++i) all.push_back(i);
  for (size_t i = all.size(); i > 1; --i) std::swap(all[i - 1], all[draw.below(i)]);
  all.resize(static_cast<size_t>(std::min(count, of)));
  std::sort(all.begin(), all.end());
  return all;
}

// The first `count` entries of a table of name pairs, with numbers after the table's end.
inline std::vector<guide::LookupEntry> lookupOf(const std::vector<words::Pair>& names, int count,
                                                int64_t firstId = 1) {
  std::vector<guide::LookupEntry> rows;
  for (int i = 0; i < count; ++i) {
    const words::Pair& pair = names[static_cast<size_t>(i) % names.size()];
    const std::string more =
        static_cast<size_t>(i) < names.size() ? "" : " " + std::to_string(i / names.size() + 1);
    rows.push_back({firstId + i, pair.es + more, pair.en + more});
  }
  return rows;
}

inline guide::Offer drawOffer(Draw& draw, int64_t place, int englishPercent) {
  const words::Pair& dish = draw.pick(words::dishes());
  guide::Offer offer;
  offer.restaurant_id = place;
  const bool english = draw.percent(englishPercent);
  offer.name = words::offerName(draw, dish.es, false);
  if (english) offer.name_en = words::offerName(draw, dish.en, true);
  offer.description = words::sentences(draw, static_cast<size_t>(draw.between(0, 280)), false);
  if (english)
    offer.description_en = words::sentences(draw, static_cast<size_t>(draw.between(0, 280)), true);
  offer.price = static_cast<double>(draw.between(100, 9000)) / 100;
  offer.valid_from = "2017-0" + std::to_string(draw.between(1, 3)) + "-01";
  offer.valid_to = draw.percent(85) ? "2099-12-31" : "2017-02-15";
  return offer;
}

// The guide of real shape the seed draws, of `places` places and version date `date`.
inline guide::GuideDescription realGuide(uint64_t seed, int places,
                                         const std::string& date = "20170401") {
  Draw draw(seed * 0x9e3779b97f4a7c15u + static_cast<uint64_t>(places));
  const Shape shape = drawShape(draw, places);
  guide::GuideDescription d;
  d.extras = {{"version_date", date},
              {"db_version", draw.pick(std::vector<std::string>{"2.0", "3.1", "2017.4"})},
              {"expire_date", "20991231"},
              {"phone_number", "+53 5 " + std::to_string(draw.between(2000000, 9999999))}};
  const std::vector<std::string>& provinceNames = words::provinces();
  for (int p = 0; p < shape.provinces; ++p) {
    const int64_t province = p + 1;
    d.states.push_back({province, provinceNames[static_cast<size_t>(p) % provinceNames.size()]});
    for (int m = 0; m < shape.municipalities; ++m)
      d.counties.push_back({province * 100 + m + 1, province, words::municipality(draw)});
  }
  d.price_ranks = lookupOf(words::priceRanks(), 5, 2);
  d.cuisines = lookupOf(words::cuisines(), std::max(6, shape.lookupEntries));
  d.restaurant_groups = lookupOf(words::groups(), shape.lookupEntries / 2);
  d.service_types = lookupOf(words::services(), std::min(12, shape.lookupEntries));
  d.place_options = lookupOf(words::placeOptions(), std::min(15, shape.lookupEntries));
  d.payment_options = lookupOf(words::payments(), std::min(6, shape.lookupEntries));
  uint64_t pictureSeed = seed;
  const auto picture = [&](size_t bytes, bool jpeg) {
    return guide::makePicture({jpeg ? "jpeg" : "png", 8, 8,
                               static_cast<uint32_t>(draw.below(0x1000000)), bytes, pictureSeed++});
  };
  int64_t id = 0, galleryId = 1, offerId = 1, promotionId = 1, menuId = 1, dishId = 1;
  for (int i = 0; i < places; ++i) {
    // Identifiers in order, now and then with a gap (places taken out of the guide).
    id += draw.percent(95) ? 1 : draw.between(2, 40);
    const bool heavy = i + 1 == shape.heavyPlace;
    guide::Restaurant r;
    r.id = id;
    r.county_id = d.counties[draw.below(d.counties.size())].id;
    r.name = words::placeName(draw);
    r.search_name = guide::searchNameFor(*r.name);
    r.address = words::address(draw);
    const int phones = heavy ? 4 : countAround(draw, shape.phones, 4);
    std::string phone;
    for (int k = 0; k < phones; ++k) phone += (k == 0 ? "" : ",") + words::phone(draw);
    if (phones > 0) r.phone = phone;
    r.price_rank_id = draw.between(2, 6);
    r.oof = draw.percent(3) ? 1 : 0;
    if (*r.oof == 1) {
      r.oof_reason = "Cerrado por reparaciones hasta nuevo aviso";
      r.oof_reason_en = "Closed for repairs until further notice";
    }
    if (heavy || draw.percent(92)) {
      r.latitud = static_cast<double>(draw.between(19800000, 23200000)) / 1e6;
      r.longitud = -static_cast<double>(draw.between(74200000, 84900000)) / 1e6;
    }
    r.horario = words::hours(draw, false);
    if (draw.percent(shape.englishPercent)) r.horario_en = words::hours(draw, true);
    const auto descriptionBytes = [&] {
      return static_cast<size_t>(
          heavy ? shape.descriptionMost
                : draw.between(40, std::max<int64_t>(40, shape.descriptionMost)));
    };
    r.description = words::sentences(draw, descriptionBytes(), false);
    if (draw.percent(shape.englishPercent))
      r.description_en = words::sentences(draw, descriptionBytes(), true);
    if (draw.percent(60)) r.email = words::email(draw);
    if (!d.restaurant_groups.empty() && draw.percent(12))
      r.rest_group_id = draw.between(1, static_cast<int64_t>(d.restaurant_groups.size()));
    if (draw.percent(40)) r.profile_url = "lugares/" + std::to_string(id);
    const int cuisines = heavy ? 6 : 1 + countAround(draw, shape.cuisines, 5);
    for (int64_t c : distinct(draw, cuisines, static_cast<int>(d.cuisines.size())))
      d.restaurants_cuisines.push_back({id, c});
    const auto links = [&](std::vector<guide::Link>& table, size_t of) {
      for (size_t k = 1; k <= of; ++k) {
        if (heavy || draw.percent(35)) table.push_back({id, static_cast<int64_t>(k)});
      }
    };
    links(d.restaurants_service_types, d.service_types.size());
    links(d.restaurants_place_options, d.place_options.size());
    links(d.restaurants_payment_types, d.payment_options.size());
    if (heavy || draw.percent(85))
      d.restaurants_profiles.push_back({id, picture(shape.pictureBytes, false)});
    const int gallery = heavy                                ? 8
                        : draw.percent(shape.galleryPercent) ? static_cast<int>(draw.between(1, 8))
                                                             : 0;
    for (int k = 0; k < gallery; ++k) {
      d.gallery.push_back({galleryId++, id, words::sentences(draw, 40, false),
                           draw.percent(shape.englishPercent)
                               ? guide::Text{words::sentences(draw, 40, true)}
                               : guide::Text{},
                           picture(shape.pictureBytes, k % 2 == 1)});
    }
    r.has_gallery = gallery > 0 ? 1 : 0;
    const int offers = heavy ? 12 : countAround(draw, shape.offers, 12);
    for (int k = 0; k < offers; ++k) {
      guide::Offer offer = drawOffer(draw, id, shape.englishPercent);
      offer.id = offerId++;
      d.offers.push_back(std::move(offer));
    }
    if (heavy || draw.percent(shape.promotedPercent))
      d.restaurants_promoted.push_back(
          {promotionId++, id, "2099-12-31", picture(shape.pictureBytes, true)});
    const bool menu = heavy || draw.percent(shape.menuPercent);
    r.has_menu = menu ? 1 : 0;
    if (menu) {
      d.menu.push_back(
          {menuId, id, words::sentences(draw, 30, false),
           draw.percent(shape.englishPercent) ? guide::Text{"House menu"} : guide::Text{}});
      const int64_t dishes = heavy ? shape.dishesMost : draw.between(3, shape.dishesMost);
      for (int64_t k = 0; k < dishes; ++k) {
        const words::Pair& dish = draw.pick(words::dishes());
        const words::Pair& category = draw.pick(words::categories());
        d.menu_entries.push_back({dishId++, menuId, dish.es, dish.en,
                                  static_cast<double>(draw.between(50, 4000)) / 100, category.es,
                                  category.en});
      }
      ++menuId;
    }
    d.restaurants.push_back(std::move(r));
  }
  for (int c = 1; c <= shape.campaigns; ++c) {
    d.app_campaigns.push_back({c, draw.pick(std::vector<std::string>{"url", "email", "call"}),
                               "https://ejemplo.cu/campana/" + std::to_string(c),
                               "https://ejemplo.cu/campaign/" + std::to_string(c), c,
                               draw.percent(80) ? "2099-12-31" : "2016-12-31"});
    for (const char* lang : {"any", "es", "en"})
      d.app_campaign_images.push_back({static_cast<int64_t>(d.app_campaign_images.size() + 1), c,
                                       lang, picture(shape.pictureBytes * 3, true)});
  }
  return d;
}

// What the seed draws for a guide of `places` places, in a line.
inline std::string describe(uint64_t seed, int places) {
  Draw draw(seed * 0x9e3779b97f4a7c15u + static_cast<uint64_t>(places));
  const Shape shape = drawShape(draw, places);
  const auto hundredths = [](double value) {
    const int64_t n = static_cast<int64_t>(value * 100 + 0.5);
    return std::to_string(n / 100) + "." + (n % 100 < 10 ? "0" : "") + std::to_string(n % 100);
  };
  return "seed " + std::to_string(seed) + ": " + std::to_string(places) + " places; a place has " +
         hundredths(shape.offers) + " offers, " + hundredths(1 + shape.cuisines) + " cuisines, " +
         hundredths(shape.phones) + " phones on average; " + std::to_string(shape.menuPercent) +
         "% have a menu (up to " + std::to_string(shape.dishesMost) + " dishes), " +
         std::to_string(shape.galleryPercent) + "% pictures; descriptions up to " +
         std::to_string(shape.descriptionMost) + " bytes, " + std::to_string(shape.englishPercent) +
         "% in English; " + std::to_string(shape.provinces) + " provinces of " +
         std::to_string(shape.municipalities) + " municipalities; lookup tables of up to " +
         std::to_string(shape.lookupEntries) + " entries; " + std::to_string(shape.campaigns) +
         " campaigns; pictures of " + std::to_string(shape.pictureBytes) + " bytes";
}

// The sample guide (`sample`) scaled to `places` places, with `offersPerPlace` offers a place
// (spread evenly: 1.25 gives a place one or two) or, when not given, the sample's own.
inline guide::GuideDescription sampleShaped(const guide::GuideDescription& sample, int places,
                                            std::optional<double> offersPerPlace = std::nullopt,
                                            const std::string& date = "20170301") {
  guide::GuideDescription d = sample;
  d.setVersionDate(date);
  d.restaurants.clear();
  for (auto* links : {&d.restaurants_cuisines, &d.restaurants_service_types,
                      &d.restaurants_payment_types, &d.restaurants_place_options})
    links->clear();
  d.restaurants_profiles.clear();
  d.gallery.clear();
  d.offers.clear();
  d.restaurants_promoted.clear();
  d.menu.clear();
  d.menu_entries.clear();
  const std::vector<uint8_t> smallPicture = guide::makePng(8, 8, 0x2980b9, 600, 1);
  std::vector<guide::Offer> sampleOffers = sample.offers;
  int64_t galleryId = 1, offerId = 1, promotionId = 1, menuId = 1, entryId = 1;
  const int64_t count = static_cast<int64_t>(sample.restaurants.size());
  for (int64_t i = 0; i < places && count > 0; ++i) {
    const guide::Restaurant& from = sample.restaurants[static_cast<size_t>(i % count)];
    const int64_t copy = i / count;
    const int64_t id = i + 1;
    guide::Restaurant r = from;
    r.id = id;
    if (copy > 0) {
      r.name = from.name.value_or("") + " " + std::to_string(copy + 1);
      r.search_name = guide::searchNameFor(*r.name);
    }
    d.restaurants.push_back(r);
    const auto copyLinks = [&](const std::vector<guide::Link>& source,
                               std::vector<guide::Link>& target) {
      for (const guide::Link& link : source) {
        if (link.restaurant_id == from.id) target.push_back({id, link.other_id});
      }
    };
    copyLinks(sample.restaurants_cuisines, d.restaurants_cuisines);
    copyLinks(sample.restaurants_service_types, d.restaurants_service_types);
    copyLinks(sample.restaurants_payment_types, d.restaurants_payment_types);
    copyLinks(sample.restaurants_place_options, d.restaurants_place_options);
    for (const guide::ProfilePicture& picture : sample.restaurants_profiles) {
      if (picture.restaurant_id == from.id) d.restaurants_profiles.push_back({id, picture.data});
    }
    // The place's pictures of a table under new ids; a copy's pictures are small.
    const auto copyPictures = [&](const auto& source, auto& target, int64_t& nextId) {
      for (const auto& picture : source) {
        if (picture.restaurant_id != from.id) continue;
        auto made = picture;
        made.id = nextId++;
        made.restaurant_id = id;
        if (copy > 0) made.data = smallPicture;
        target.push_back(std::move(made));
      }
    };
    copyPictures(sample.gallery, d.gallery, galleryId);
    copyPictures(sample.restaurants_promoted, d.restaurants_promoted, promotionId);
    for (const guide::Menu& menu : sample.menu) {
      if (menu.restaurant_id != from.id) continue;
      d.menu.push_back({menuId, id, menu.description, menu.description_en});
      for (const guide::MenuEntry& entry : sample.menu_entries) {
        if (entry.menu_id != menu.id) continue;
        guide::MenuEntry made = entry;
        made.id = entryId++;
        made.menu_id = menuId;
        d.menu_entries.push_back(std::move(made));
      }
      ++menuId;
    }
    if (!offersPerPlace) {
      for (const guide::Offer& offer : sampleOffers) {
        if (offer.restaurant_id != from.id) continue;
        guide::Offer made = offer;
        made.id = offerId++;
        made.restaurant_id = id;
        d.offers.push_back(std::move(made));
      }
    } else if (!sampleOffers.empty()) {
      // This place's share: the offers up to (i + 1) × rate, less those up to i × rate.
      const auto upTo = [&](int64_t n) {
        return static_cast<int64_t>(static_cast<double>(n) * *offersPerPlace);
      };
      for (int64_t k = upTo(i); k < upTo(i + 1); ++k) {
        guide::Offer made = sampleOffers[static_cast<size_t>(k) % sampleOffers.size()];
        made.id = offerId++;
        made.restaurant_id = id;
        d.offers.push_back(std::move(made));
      }
    }
  }
  return d;
}

}  // namespace real_guide
