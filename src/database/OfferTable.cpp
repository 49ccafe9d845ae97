#include "database/OfferTable.h"

#include <algorithm>

OfferTable::OfferTable(const std::vector<Source>& offers) {
  std::unordered_map<std::string, uint32_t> dateIndex;
  auto date = [&](const std::optional<std::string>& text) {
    if (!text) return kNone;
    auto [at, added] = dateIndex.try_emplace(*text, static_cast<uint32_t>(dates_.size()));
    if (added) dates_.push_back(*text);
    return at->second;
  };
  rows_.reserve(offers.size());
  for (const Source& offer : offers) {
    Row row;
    row.rid = offer.rid;
    row.price = offer.price;
    row.name = add(offer.name);
    row.nameEn = add(offer.nameEn);
    row.description = add(offer.description);
    row.descriptionEn = add(offer.descriptionEn);
    row.validFrom = date(offer.validFrom);
    row.validTo = date(offer.validTo);
    if (offer.municipality) {
      byMunicipality_[*offer.municipality].push_back(static_cast<uint32_t>(rows_.size()));
    }
    rows_.push_back(row);
  }
  rows_.shrink_to_fit();
  text_.shrink_to_fit();
}

OfferTable::Text OfferTable::add(const std::string& text) {
  Text out{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(text.size())};
  text_ += text;
  return out;
}

size_t OfferTable::memoryBytes() const {
  size_t bytes = sizeof(*this) + rows_.capacity() * sizeof(Row) + text_.capacity();
  for (const std::string& date : dates_) bytes += sizeof(date) + date.capacity();
  for (const auto& [municipality, rows] : byMunicipality_) {
    // A node of the map (key, vector, link and hash) and the vector's rows.
    bytes += sizeof(void*) * 2 + sizeof(municipality) + sizeof(rows) +
             rows.capacity() * sizeof(uint32_t);
  }
  return bytes + byMunicipality_.bucket_count() * sizeof(void*);
}

std::vector<uint32_t> OfferTable::ofMunicipalities(
    const std::vector<int64_t>& municipalities) const {
  std::vector<uint32_t> out;
  for (int64_t municipality : municipalities) {
    auto rows = byMunicipality_.find(municipality);
    if (rows != byMunicipality_.end())
      out.insert(out.end(), rows->second.begin(), rows->second.end());
  }
  // Rows of several municipalities interleave in place order; a municipality named twice
  // gives its rows once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<uint32_t> OfferTable::ofPlace(int64_t rid) const {
  auto at = std::lower_bound(rows_.begin(), rows_.end(), rid,
                             [](const Row& row, int64_t value) { return row.rid < value; });
  std::vector<uint32_t> out;
  for (; at != rows_.end() && at->rid == rid; ++at) {
    out.push_back(static_cast<uint32_t>(at - rows_.begin()));
  }
  return out;
}

std::string_view OfferTable::name(uint32_t index, bool spanish) const {
  return view(spanish ? rows_[index].name : rows_[index].nameEn);
}

std::string_view OfferTable::description(uint32_t index, bool spanish) const {
  return view(spanish ? rows_[index].description : rows_[index].descriptionEn);
}

std::optional<std::string_view> OfferTable::validFrom(uint32_t index) const {
  if (rows_[index].validFrom == kNone) return std::nullopt;
  return dates_[rows_[index].validFrom];
}

std::optional<std::string_view> OfferTable::validTo(uint32_t index) const {
  if (rows_[index].validTo == kNone) return std::nullopt;
  return dates_[rows_[index].validTo];
}
