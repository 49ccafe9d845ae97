/*
 * Builds a compact, read-only table of offers. Offers are added one at a time, then sorted by
 * place and indexed by municipality. Each text is appended into shared string blocks and addressed
 * by block, offset and length. Each distinct date text is stored once and referenced by its
 * position. finish() moves rows, blocks and dates into the table; queries return row indices that
 * the accessors take.
 */
#include "database/OfferTable.h"

#include <algorithm>

OfferTable::Text OfferTable::Texts::add(std::string_view text) {
  // A text goes at the end of the last block when it fits there; else into a new block, of its
  // own size when it is larger than a block.
  if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < text.size()) {
    // The reserve lets later appends stay within capacity, so a block is never reallocated as it
    // fills. A 3 MiB text gets a block of at least 3 MiB; a following 10-byte text that does not
    // fit opens a new 1 MiB block.
    blocks.emplace_back().reserve(std::max(kBlockBytes, text.size()));
  }
  std::string& block = blocks.back();
  // The offset is the block's size before the append.
  const Text out{static_cast<uint32_t>(blocks.size() - 1), static_cast<uint32_t>(block.size()),
                 static_cast<uint32_t>(text.size())};
  block.append(text);
  return out;
}

void OfferTable::Builder::add(const Source& offer) {
  auto date = [&](const std::optional<std::string>& text) {
    if (!text) return kNone;
    // The next free index is taken only when the text is new. Dates "A", "B", "A" get 0, 1, 0.
    auto [at, added] = dateIndex_.try_emplace(*text, static_cast<uint32_t>(dates_.size()));
    if (added) dates_.push_back(*text);
    return at->second;
  };
  Row& row = rows_.emplace_back();
  row.rid = offer.rid;
  row.municipality = offer.municipality;
  row.price = offer.price;
  row.name = texts_.add(offer.name);
  row.nameEn = texts_.add(offer.nameEn);
  row.description = texts_.add(offer.description);
  row.descriptionEn = texts_.add(offer.descriptionEn);
  row.validFrom = date(offer.validFrom);
  row.validTo = date(offer.validTo);
}

OfferTable OfferTable::Builder::finish() && {
  OfferTable table;
  // Stable, so the offers of one place keep the order they were added in. Sorting comes before
  // indexing so the municipality lists hold final positions.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const Row& a, const Row& b) { return a.rid < b.rid; });
  // memoryBytes counts capacity, so spare room left from growth would be reported.
  rows_.shrink_to_fit();
  // The index ascends, so each municipality's list is sorted.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].municipality)
      table.byMunicipality_[*rows_[i].municipality].push_back(static_cast<uint32_t>(i));
  }
  table.rows_ = std::move(rows_);
  table.texts_ = std::move(texts_);
  table.dates_ = std::move(dates_);
  return table;
}

OfferTable::OfferTable(const std::vector<Source>& offers) {
  Builder builder;
  for (const Source& offer : offers) builder.add(offer);
  *this = std::move(builder).finish();
}

size_t OfferTable::memoryBytes() const {
  size_t bytes = sizeof(*this) + rows_.capacity() * sizeof(Row);
  for (const std::string& block : texts_.blocks) bytes += sizeof(block) + block.capacity();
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
  // This relies on rows_ being sorted by rid in finish(). An unknown rid yields an empty list.
  auto at = std::lower_bound(rows_.begin(), rows_.end(), rid,
                             [](const Row& row, int64_t value) { return row.rid < value; });
  std::vector<uint32_t> out;
  for (; at != rows_.end() && at->rid == rid; ++at) {
    out.push_back(static_cast<uint32_t>(at - rows_.begin()));
  }
  return out;
}

std::string_view OfferTable::name(uint32_t index, bool spanish) const {
  return texts_.view(spanish ? rows_[index].name : rows_[index].nameEn);
}

std::string_view OfferTable::description(uint32_t index, bool spanish) const {
  return texts_.view(spanish ? rows_[index].description : rows_[index].descriptionEn);
}

std::optional<std::string_view> OfferTable::validFrom(uint32_t index) const {
  // kNone marks a date that was absent in the source.
  if (rows_[index].validFrom == kNone) return std::nullopt;
  return dates_[rows_[index].validFrom];
}

std::optional<std::string_view> OfferTable::validTo(uint32_t index) const {
  if (rows_[index].validTo == kNone) return std::nullopt;
  return dates_[rows_[index].validTo];
}
