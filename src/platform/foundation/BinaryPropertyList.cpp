#include "platform/foundation/BinaryPropertyList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/foundation/PlistReadCost.h"
#include "platform/foundation/UTF8.h"
#include "platform/foundation/XmlPropertyList.h"

namespace platform {
namespace {
// The names this file keeps to itself (other sources of the folder share its translation unit).
namespace bplist {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;
// Seconds from 1970-01-01 to 2001-01-01 (UTC), the epoch of binary dates.
constexpr double kEpoch2001 = 978'307'200;

constexpr uint8_t kFalse = 0x08;
constexpr uint8_t kTrue = 0x09;
constexpr uint8_t kInt = 0x10;
constexpr uint8_t kReal = 0x20;
constexpr uint8_t kDate = 0x33;
constexpr uint8_t kData = 0x40;
constexpr uint8_t kAscii = 0x50;
constexpr uint8_t kUtf16 = 0x60;
constexpr uint8_t kArray = 0xA0;
constexpr uint8_t kDict = 0xD0;
// A count of 15 or more follows its marker as an integer object.
constexpr uint8_t kCountFollows = 0x0F;

// The fewest of 1, 2, 4 or 8 bytes that hold `value` unsigned.
uint8_t sizeFor(uint64_t value) {
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFF'FFFFu) return 4;
  return 8;
}

// log2 of 1, 2, 4, 8.
uint8_t sizeCode(uint8_t size) {
  return static_cast<uint8_t>(std::countr_zero(size));
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Calls `unit` with each UTF-16 code unit of well-formed UTF-8 `text`.
template <typename Unit>
void forEachUtf16(std::string_view text, Unit&& unit) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    if (code < 0x10000) {
      unit(static_cast<uint16_t>(code));
    } else {
      code -= 0x10000;
      unit(static_cast<uint16_t>(0xD800 + (code >> 10)));
      unit(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
    }
  }
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  forEachUtf16(text, [&units](uint16_t) { ++units; });
  return units;
}

void appendBigEndian(std::string& out, uint64_t value, size_t size) {
  for (size_t k = size; k-- > 0;) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

// --- Sizes (what writing takes) ---

// The bytes of a marker and its count.
size_t countSize(uint64_t count) {
  return count < kCountFollows ? 1 : 2 + sizeFor(count);
}

size_t integerSize(int64_t value) {
  return 1 + (value < 0 ? 8 : sizeFor(static_cast<uint64_t>(value)));
}

size_t textSize(std::string_view text) {
  if (isAscii(text)) return countSize(text.size()) + text.size();
  const size_t units = utf16Length(text);
  return countSize(units) + 2 * units;
}

// The bytes of `value`'s object and of every object under it, each with its offset, and the
// references of its containers, with references of `refSize` and offsets of `offsetSize` bytes.
size_t objectsSize(const PlistValue& value, size_t refSize, size_t offsetSize) {
  size_t own = 0;
  size_t below = 0;
  switch (value.type()) {
    case PlistType::kBool:
      own = 1;
      break;
    case PlistType::kInteger:
      own = integerSize(value.asInt());
      break;
    case PlistType::kReal:
    case PlistType::kDate:
      own = 9;
      break;
    case PlistType::kString:
      own = textSize(value.asString());
      break;
    case PlistType::kData:
      own = countSize(value.asData().size()) + value.asData().size();
      break;
    case PlistType::kArray:
      own = countSize(value.asArray().size()) + refSize * value.asArray().size();
      for (const PlistValue& item : value.asArray())
        below += objectsSize(item, refSize, offsetSize);
      break;
    case PlistType::kDictionary:
      own = countSize(value.asDictionary().size()) + 2 * refSize * value.asDictionary().size();
      for (const auto& [key, item] : value.asDictionary()) {
        below += textSize(key) + offsetSize + objectsSize(item, refSize, offsetSize);
      }
      break;
  }
  return own + offsetSize + below;
}

// --- Writing ---

// Plans a file (its objects, each equal scalar once, and what reading it costs), then writes it.
class Writer final {
 public:
  explicit Writer(const PlistValue& top) {
    add(top, 1);
    refSize_ = sizeFor(objects_.size() - 1);
    const size_t table = kMagic.size() + objectBytes_ + refs_.size() * refSize_;
    offsetSize_ = sizeFor(table);
    plan_.bytes = table + objects_.size() * offsetSize_ + kTrailerSize;
  }

  const BinaryPlistPlan& plan() const { return plan_; }

  std::string write() const {
    std::string out(kMagic);
    out.reserve(plan_.bytes);
    std::vector<uint64_t> offsets;
    offsets.reserve(objects_.size());
    size_t container = 0;  // containers come in the order of their references' blocks' starts
    for (const Object& object : objects_) {
      offsets.push_back(out.size());
      if (object.value == nullptr) {
        appendText(out, *object.key);
        continue;
      }
      appendObject(out, *object.value);
      const PlistValue& value = *object.value;
      if (!value.isArray() && !value.isDictionary()) continue;
      const size_t count =
          value.isArray() ? value.asArray().size() : 2 * value.asDictionary().size();
      const size_t begin = refBegins_[container++];
      for (size_t i = begin; i < begin + count; ++i) appendBigEndian(out, refs_[i], refSize_);
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets) appendBigEndian(out, offset, offsetSize_);
    out.append(6, '\0');
    out += static_cast<char>(offsetSize_);
    out += static_cast<char>(refSize_);
    appendBigEndian(out, objects_.size(), 8);
    appendBigEndian(out, 0, 8);  // the top object
    appendBigEndian(out, table, 8);
    return out;
  }

 private:
  // An object: a value, or a text that is only ever a dictionary's key (no value).
  struct Object {
    const PlistValue* value;
    const std::string* key;
  };
  // Texts from this long on are found by where memory holds them before they are hashed.
  static constexpr size_t kLongText = 64;

  uint64_t newObject(const PlistValue* value, const std::string* key, size_t bytes) {
    objects_.push_back(Object{value, key});
    payloadCounted_.push_back(false);
    objectBytes_ += bytes;
    return objects_.size() - 1;
  }

  // The object of a text, as a key (`key`, no value) or a value: the one written for an equal
  // text before, or a new one.
  uint64_t textObject(const std::string& text, const PlistValue* value, const std::string* key) {
    const bool isLong = value != nullptr && text.size() >= kLongText;
    if (isLong) {
      // A text shared in memory is one text: found without reading it again.
      const auto known = byHolder_.find(text.data());
      if (known != byHolder_.end()) return known->second;
    }
    auto [found, added] = texts_.try_emplace(text, 0);
    if (added) found->second = newObject(value, key, textSize(text));
    if (isLong) byHolder_.emplace(text.data(), found->second);
    // A key's object turned value: written as a value, the same bytes.
    if (value != nullptr && objects_[found->second].value == nullptr) {
      objects_[found->second].value = value;
    }
    return found->second;
  }

  template <typename Map, typename Key>
  uint64_t scalarObject(Map& map, const Key& key, const PlistValue& value, size_t bytes) {
    auto [found, added] = map.try_emplace(key, 0);
    if (added) found->second = newObject(&value, nullptr, bytes);
    return found->second;
  }

  // Charges what reading a text or data value costs, once for its object.
  void countPayload(uint64_t index, size_t bytes) {
    if (bytes == 0 || payloadCounted_[index]) return;
    payloadCounted_[index] = true;
    plan_.readCost += kPayloadCost + bytes;
  }

  // The object of `value` and of every object under it (depth first); its number. `depth`: the
  // containers it would be inside of, counting itself.
  uint64_t add(const PlistValue& value, int depth) {
    plan_.readCost += kValueCost;
    switch (value.type()) {
      case PlistType::kBool:
        return scalarObject(booleans_, value.asBool(), value, 1);
      case PlistType::kInteger:
        return scalarObject(integers_, value.asInt(), value, integerSize(value.asInt()));
      case PlistType::kReal:
        return scalarObject(reals_, std::bit_cast<uint64_t>(value.asDouble()), value, 9);
      case PlistType::kDate:
        return scalarObject(dates_, std::bit_cast<uint64_t>(dateSeconds(value.asDate())), value, 9);
      case PlistType::kString: {
        const uint64_t index = textObject(value.asString(), &value, nullptr);
        countPayload(index, value.asString().size());
        return index;
      }
      case PlistType::kData: {
        const PlistData& data = value.asData();
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
        const uint64_t index =
            scalarObject(data_, bytes, value, countSize(data.size()) + data.size());
        countPayload(index, data.size());
        return index;
      }
      case PlistType::kArray:
      case PlistType::kDictionary:
        break;
    }
    const bool empty = value.isArray() ? value.asArray().empty() : value.asDictionary().empty();
    if (!empty) plan_.readCost += kContainerCost;
    plan_.depth = std::max(plan_.depth, depth);
    const uint64_t index = newObject(&value, nullptr, 0);
    const size_t container = refBegins_.size();
    refBegins_.push_back(0);
    std::vector<uint64_t> children;
    if (value.isArray()) {
      children.reserve(value.asArray().size());
      for (const PlistValue& item : value.asArray()) children.push_back(add(item, depth + 1));
      objectBytes_ += countSize(children.size());
    } else {
      const PlistDictionary& dict = value.asDictionary();
      children.reserve(2 * dict.size());
      for (const auto& entry : dict) {
        plan_.readCost += kEntryCost + entry.first.size();
        children.push_back(textObject(entry.first, nullptr, &entry.first));
      }
      for (const auto& entry : dict) children.push_back(add(entry.second, depth + 1));
      objectBytes_ += countSize(dict.size());
    }
    refBegins_[container] = refs_.size();
    refs_.insert(refs_.end(), children.begin(), children.end());
    return index;
  }

  static void appendCount(std::string& out, uint8_t marker, uint64_t count) {
    if (count < kCountFollows) {
      out += static_cast<char>(marker | count);
      return;
    }
    out += static_cast<char>(marker | kCountFollows);
    const uint8_t size = sizeFor(count);
    out += static_cast<char>(kInt | sizeCode(size));
    appendBigEndian(out, count, size);
  }

  static void appendText(std::string& out, std::string_view text) {
    if (isAscii(text)) {
      appendCount(out, kAscii, text.size());
      out += text;
      return;
    }
    appendCount(out, kUtf16, utf16Length(text));
    forEachUtf16(text, [&out](uint16_t unit) { appendBigEndian(out, unit, 2); });
  }

  // Whole seconds, as the XML form: the same value whichever form the file takes.
  static double dateSeconds(NSDate date) {
    return std::floor(date.timeIntervalSince1970) - kEpoch2001;
  }

  // The object's own bytes (a container's marker and count; its references follow).
  static void appendObject(std::string& out, const PlistValue& value) {
    switch (value.type()) {
      case PlistType::kBool:
        out += static_cast<char>(value.asBool() ? kTrue : kFalse);
        return;
      case PlistType::kInteger: {
        const int64_t v = value.asInt();
        const uint8_t size = v < 0 ? 8 : sizeFor(static_cast<uint64_t>(v));
        out += static_cast<char>(kInt | sizeCode(size));
        appendBigEndian(out, static_cast<uint64_t>(v), size);
        return;
      }
      case PlistType::kReal:
        out += static_cast<char>(kReal | 3);
        appendBigEndian(out, std::bit_cast<uint64_t>(value.asDouble()), 8);
        return;
      case PlistType::kDate:
        out += static_cast<char>(kDate);
        appendBigEndian(out, std::bit_cast<uint64_t>(dateSeconds(value.asDate())), 8);
        return;
      case PlistType::kData:
        appendCount(out, kData, value.asData().size());
        out.append(reinterpret_cast<const char*>(value.asData().data()), value.asData().size());
        return;
      case PlistType::kString:
        appendText(out, value.asString());
        return;
      case PlistType::kArray:
        appendCount(out, kArray, value.asArray().size());
        return;
      case PlistType::kDictionary:
        appendCount(out, kDict, value.asDictionary().size());
        return;
    }
  }

  std::vector<Object> objects_;
  std::vector<bool> payloadCounted_;  // by object: its text or data is counted in readCost
  std::vector<uint64_t> refs_;
  std::vector<uint64_t> refBegins_;  // by container, in the objects' order: its block of refs_
  size_t objectBytes_ = 0;           // of the objects, without the references of containers
  uint8_t refSize_ = 1;
  uint8_t offsetSize_ = 1;
  BinaryPlistPlan plan_;
  // The objects written, by what they hold (views into the value being written).
  std::unordered_map<std::string_view, uint64_t> texts_;
  std::unordered_map<const char*, uint64_t> byHolder_;  // long texts by where memory holds them
  std::unordered_map<std::string_view, uint64_t> data_;
  std::unordered_map<int64_t, uint64_t> integers_;
  std::unordered_map<uint64_t, uint64_t> reals_;  // by their bits: -0.0 is not 0.0
  std::unordered_map<uint64_t, uint64_t> dates_;
  std::unordered_map<bool, uint64_t> booleans_;
};

// --- Reading ---

class Reader final {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes), budget_(bytes.size()) {}

  std::optional<PlistValue> read() {
    if (bytes_.size() < kMagic.size() + 1 + kTrailerSize || !bytes_.starts_with(kMagic)) {
      return std::nullopt;
    }
    const size_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    count_ = bigEndian(trailer + 8, 8);
    const uint64_t top = bigEndian(trailer + 16, 8);
    table_ = bigEndian(trailer + 24, 8);
    // The table lies between the objects (at least one byte) and the trailer, and holds an
    // offset for each object.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count_ == 0 ||
        top >= count_ || table_ <= kMagic.size() || table_ > trailer ||
        count_ > (trailer - table_) / offsetSize_) {
      return std::nullopt;
    }
    containerRead_.assign(count_, false);
    return object(top, 0);
  }

  size_t cost() const { return budget_.spent(); }

 private:
  uint8_t byteAt(size_t position) const { return static_cast<uint8_t>(bytes_[position]); }

  // REQUIRES: position + size <= bytes_.size(), size <= 8.
  uint64_t bigEndian(size_t position, size_t size) const {
    uint64_t value = 0;
    for (size_t k = 0; k < size; ++k) value = (value << 8) | byteAt(position + k);
    return value;
  }

  // Whether `size` bytes from `position` lie among the objects.
  bool inObjects(uint64_t position, uint64_t size) const {
    return position <= table_ && size <= table_ - position;
  }

  // The count of the object whose marker is at `position`, and where what it counts starts.
  std::optional<std::pair<uint64_t, uint64_t>> countAt(uint64_t position) const {
    const uint8_t low = byteAt(position) & 0x0F;
    if (low != kCountFollows) return std::pair<uint64_t, uint64_t>{low, position + 1};
    if (!inObjects(position + 1, 1)) return std::nullopt;
    const uint8_t marker = byteAt(position + 1);
    if ((marker & 0xF0) != kInt || (marker & 0x0F) > 3) return std::nullopt;
    const size_t size = size_t{1} << (marker & 0x0F);
    if (!inObjects(position + 2, size)) return std::nullopt;
    return std::pair<uint64_t, uint64_t>{bigEndian(position + 2, size), position + 2 + size};
  }

  // Where object `index` starts; nothing when its offset points outside the objects.
  std::optional<uint64_t> offsetOf(uint64_t index) const {
    if (index >= count_) return std::nullopt;
    const uint64_t offset = bigEndian(table_ + index * offsetSize_, offsetSize_);
    if (offset < kMagic.size() || offset >= table_) return std::nullopt;
    return offset;
  }

  std::optional<PlistValue> object(uint64_t index, int depth) {
    if (!budget_.spend(kValueCost)) return std::nullopt;
    const std::optional<uint64_t> found = offsetOf(index);
    if (!found) return std::nullopt;
    const uint64_t offset = *found;
    const uint8_t marker = byteAt(offset);
    const uint8_t low = marker & 0x0F;
    switch (marker & 0xF0) {
      case 0x00:
        if (marker == kFalse || marker == kTrue) return PlistValue(marker == kTrue);
        return std::nullopt;
      case kInt:
        return integerAt(offset + 1, low);
      case kReal: {
        if (low != 2 && low != 3) return std::nullopt;
        const size_t size = size_t{1} << low;
        if (!inObjects(offset + 1, size)) return std::nullopt;
        if (size == 4) {
          return PlistValue(static_cast<double>(
              std::bit_cast<float>(static_cast<uint32_t>(bigEndian(offset + 1, 4)))));
        }
        return PlistValue(std::bit_cast<double>(bigEndian(offset + 1, 8)));
      }
      case 0x30: {
        if (marker != kDate || !inObjects(offset + 1, 8)) return std::nullopt;
        const double seconds = std::bit_cast<double>(bigEndian(offset + 1, 8));
        if (!std::isfinite(seconds)) return std::nullopt;
        const NSDate date{seconds + kEpoch2001};
        // The years the XML form writes: a value the app reads, it can write again.
        if (!plistDateText(date)) return std::nullopt;
        return PlistValue(date);
      }
      case kData:
      case kAscii:
      case kUtf16:
        return payloadAt(index, offset, marker & 0xF0);
      case kArray:
      case kDict:
        return containerAt(index, offset, marker & 0xF0, depth);
      default:
        return std::nullopt;
    }
  }

  std::optional<PlistValue> integerAt(uint64_t position, uint8_t low) const {
    if (low > 4) return std::nullopt;
    const size_t size = size_t{1} << low;
    if (!inObjects(position, size)) return std::nullopt;
    if (size == 16) {
      // Values of 2^63 and above, as the platform writes them: the upper half is zero.
      if (bigEndian(position, 8) != 0) return std::nullopt;
      return PlistValue(static_cast<int64_t>(bigEndian(position + 8, 8)));
    }
    // 1, 2 and 4 bytes are unsigned, 8 are signed: all fit 64 bits as they are.
    return PlistValue(static_cast<int64_t>(bigEndian(position, size)));
  }

  // The bytes of the text or data object at `offset` (a text in UTF-8), unchecked for a kind.
  std::optional<std::string> bytesAt(uint64_t offset, uint8_t kind) const {
    const auto count = countAt(offset);
    if (!count) return std::nullopt;
    const auto [length, start] = *count;
    const uint64_t unitSize = kind == kUtf16 ? 2 : 1;
    if (length > table_ || !inObjects(start, length * unitSize)) return std::nullopt;
    const std::string_view raw = bytes_.substr(start, length * unitSize);
    if (kind == kData) return std::string(raw);
    if (kind == kAscii) {
      if (!isAscii(raw)) return std::nullopt;
      return std::string(raw);
    }
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < length; ++i) {
      auto code = static_cast<uint32_t>(bigEndian(start + 2 * i, 2));
      if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;  // a low surrogate alone
      if (code >= 0xD800 && code <= 0xDBFF) {
        if (++i == length) return std::nullopt;
        const uint32_t low = static_cast<uint32_t>(bigEndian(start + 2 * i, 2));
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      appendUTF8(text, code);
    }
    return text;
  }

  // A text or data value: read once for its object, and shared by every later reference.
  std::optional<PlistValue> payloadAt(uint64_t index, uint64_t offset, uint8_t kind) {
    const auto known = payloads_.find(index);
    if (known != payloads_.end()) return known->second;
    std::optional<std::string> bytes = bytesAt(offset, kind);
    if (!bytes) return std::nullopt;
    if (bytes->empty()) return kind == kData ? PlistValue(PlistData{}) : PlistValue("");
    if (!budget_.spend(kPayloadCost) || !budget_.spend(bytes->size())) return std::nullopt;
    PlistValue value = kind == kData ? PlistValue(PlistData(bytes->begin(), bytes->end()))
                                     : PlistValue(std::move(*bytes));
    payloads_.emplace(index, value);
    return value;
  }

  std::optional<PlistValue> containerAt(uint64_t index, uint64_t offset, uint8_t kind, int depth) {
    // A tree: no container is read twice, so no cycle and no container copied over and over.
    if (depth >= kMaxPlistDepth || containerRead_[index]) return std::nullopt;
    containerRead_[index] = true;
    const auto count = countAt(offset);
    if (!count) return std::nullopt;
    const uint64_t entries = count->first;
    const uint64_t start = count->second;
    if (entries > 0 && !budget_.spend(kContainerCost)) return std::nullopt;
    const uint64_t refs = kind == kDict ? 2 : 1;
    if (entries > table_ || !inObjects(start, entries * refs * refSize_)) return std::nullopt;
    auto ref = [&](uint64_t i) { return bigEndian(start + i * refSize_, refSize_); };
    if (kind == kArray) {
      PlistArray array;
      // No more room than the budget can pay for, whatever the count says.
      array.reserve(std::min<uint64_t>(entries, budget_.left() / kValueCost));
      for (uint64_t i = 0; i < entries; ++i) {
        std::optional<PlistValue> item = object(ref(i), depth + 1);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return PlistValue(std::move(array));
    }
    PlistDictionary dict;
    for (uint64_t i = 0; i < entries; ++i) {
      std::optional<std::string> key = keyAt(ref(i));
      if (!key) return std::nullopt;
      std::optional<PlistValue> item = object(ref(entries + i), depth + 1);
      if (!item) return std::nullopt;
      dict.insert_or_assign(std::move(*key), std::move(*item));
    }
    return PlistValue(std::move(dict));
  }

  // A dictionary's key: a text of its own in memory (an entry's node holds it).
  std::optional<std::string> keyAt(uint64_t index) {
    const std::optional<uint64_t> offset = offsetOf(index);
    if (!offset) return std::nullopt;
    const uint8_t kind = byteAt(*offset) & 0xF0;
    if (kind != kAscii && kind != kUtf16) return std::nullopt;
    std::optional<std::string> key = bytesAt(*offset, kind);
    if (!key || !budget_.spend(kEntryCost) || !budget_.spend(key->size())) return std::nullopt;
    return key;
  }

  const std::string_view bytes_;
  size_t offsetSize_ = 0;
  size_t refSize_ = 0;
  uint64_t count_ = 0;
  uint64_t table_ = 0;
  std::vector<bool> containerRead_;
  std::unordered_map<uint64_t, PlistValue> payloads_;  // texts and data read, by object
  ReadBudget budget_;
};

}  // namespace bplist
}  // namespace

bool isBinaryPlist(std::string_view bytes) {
  return bytes.starts_with("bplist");
}

std::optional<PlistValue> readBinaryPlist(std::string_view bytes, size_t* readCost) {
  bplist::Reader reader(bytes);
  std::optional<PlistValue> value = reader.read();
  if (readCost != nullptr) *readCost = reader.cost();
  return value;
}

std::string writeBinaryPlist(const PlistValue& value, BinaryPlistPlan* plan) {
  const bplist::Writer writer(value);
  if (plan != nullptr) *plan = writer.plan();
  return writer.write();
}

BinaryPlistPlan planBinaryPlist(const PlistValue& value) {
  return bplist::Writer(value).plan();
}

bool BinaryPlistPlan::readsBack() const {
  return depth <= kMaxPlistDepth && readCost <= readCostBound(bytes);
}

size_t binaryPlistEntrySize(std::string_view key, const PlistValue& value, bool valueShared) {
  constexpr size_t kRefSize = 4;
  constexpr size_t kOffsetSize = 4;
  return 2 * kRefSize + bplist::textSize(key) + kOffsetSize +
         (valueShared ? 0 : bplist::objectsSize(value, kRefSize, kOffsetSize));
}

}  // namespace platform
