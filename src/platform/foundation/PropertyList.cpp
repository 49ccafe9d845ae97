#include "platform/foundation/PropertyList.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace platform {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double kPlistEpoch = 978307200.0;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

[[noreturn]] void wrongType(const char* wanted) {
  throw std::logic_error(std::string("PlistValue is not ") + wanted);
}

bool dateInRange(NSDate date) {
  double since2001 = std::floor(date.timeIntervalSince1970 - kPlistEpoch);
  return since2001 >= -2147483648.0 && since2001 <= 2147483647.0;
}

// Converts a libplist node to a value; nothing for kinds not modelled.
std::optional<PlistValue> fromNode(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t v = 0;
      plist_get_bool_val(node, &v);
      return PlistValue(v != 0);
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return PlistValue(static_cast<int64_t>(v));
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      return PlistValue(v);
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      std::string text = s != nullptr ? s : "";
      std::free(s);
      return PlistValue(std::move(text));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return PlistValue(NSDate{kPlistEpoch + sec + usec / 1e6});
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      PlistData data(bytes, bytes + length);
      std::free(bytes);
      return PlistValue(std::move(data));
    }
    case PLIST_ARRAY: {
      PlistArray array;
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) {
        std::optional<PlistValue> item = fromNode(plist_array_get_item(node, i));
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
      PlistDictionary dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      bool ok = true;
      while (ok) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (item == nullptr) {
          std::free(key);
          break;
        }
        std::optional<PlistValue> value = fromNode(item);
        if (value && key != nullptr) {
          dict[key] = std::move(*value);
        } else {
          ok = false;
        }
        std::free(key);
      }
      std::free(it);
      if (!ok) return std::nullopt;
      return PlistValue(std::move(dict));
    }
    default:
      return std::nullopt;
  }
}

// Converts a value to a new libplist node. REQUIRES: value.isStorable().
plist_t toNode(const PlistValue& value) {
  switch (value.type()) {
    case PlistType::kBool:
      return plist_new_bool(value.asBool() ? 1 : 0);
    case PlistType::kInteger:
      return plist_new_uint(static_cast<uint64_t>(value.asInt()));
    case PlistType::kReal:
      return plist_new_real(value.asDouble());
    case PlistType::kString:
      return plist_new_string(value.asString().c_str());
    case PlistType::kDate: {
      double since2001 = value.asDate().timeIntervalSince1970 - kPlistEpoch;
      double sec = std::floor(since2001);
      auto usec = static_cast<int32_t>(std::lround((since2001 - sec) * 1e6));
      if (usec >= 1000000) {
        sec += 1;
        usec -= 1000000;
      }
      return plist_new_date(static_cast<int32_t>(sec), usec);
    }
    case PlistType::kData: {
      const PlistData& data = value.asData();
      return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case PlistType::kArray: {
      plist_t array = plist_new_array();
      for (const PlistValue& item : value.asArray()) plist_array_append_item(array, toNode(item));
      return array;
    }
    case PlistType::kDictionary: {
      plist_t dict = plist_new_dict();
      for (const auto& [key, item] : value.asDictionary()) {
        plist_dict_set_item(dict, key.c_str(), toNode(item));
      }
      return dict;
    }
  }
  return nullptr;
}

std::string numberText(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "nan";
  return std::string(buf, end);
}

bool plainText(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '/';
    if (!ok) return false;
  }
  return true;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool PlistValue::asBool() const {
  if (!isBool()) wrongType("a Boolean");
  return std::get<bool>(value_);
}
int64_t PlistValue::asInt() const {
  if (!isInteger()) wrongType("an integer");
  return std::get<int64_t>(value_);
}
double PlistValue::asDouble() const {
  if (isInteger()) return static_cast<double>(std::get<int64_t>(value_));
  if (!isReal()) wrongType("a number");
  return std::get<double>(value_);
}
const std::string& PlistValue::asString() const {
  if (!isString()) wrongType("a string");
  return std::get<std::string>(value_);
}
NSDate PlistValue::asDate() const {
  if (!isDate()) wrongType("a date");
  return std::get<NSDate>(value_);
}
const PlistData& PlistValue::asData() const {
  if (!isData()) wrongType("data");
  return std::get<PlistData>(value_);
}
const PlistArray& PlistValue::asArray() const {
  if (!isArray()) wrongType("an array");
  return std::get<PlistArray>(value_);
}
const PlistDictionary& PlistValue::asDictionary() const {
  if (!isDictionary()) wrongType("a dictionary");
  return std::get<PlistDictionary>(value_);
}
PlistArray& PlistValue::asArray() {
  if (!isArray()) wrongType("an array");
  return std::get<PlistArray>(value_);
}
PlistDictionary& PlistValue::asDictionary() {
  if (!isDictionary()) wrongType("a dictionary");
  return std::get<PlistDictionary>(value_);
}

std::optional<bool> PlistValue::tryBool() const {
  if (!isBool()) return std::nullopt;
  return asBool();
}
std::optional<int64_t> PlistValue::tryInt() const {
  if (!isInteger()) return std::nullopt;
  return asInt();
}
std::optional<double> PlistValue::tryDouble() const {
  if (!isNumber()) return std::nullopt;
  return asDouble();
}
std::optional<std::string> PlistValue::tryString() const {
  if (!isString()) return std::nullopt;
  return asString();
}
std::optional<NSDate> PlistValue::tryDate() const {
  if (!isDate()) return std::nullopt;
  return asDate();
}
std::optional<PlistData> PlistValue::tryData() const {
  if (!isData()) return std::nullopt;
  return asData();
}
std::optional<PlistArray> PlistValue::tryArray() const {
  if (!isArray()) return std::nullopt;
  return asArray();
}
std::optional<PlistDictionary> PlistValue::tryDictionary() const {
  if (!isDictionary()) return std::nullopt;
  return asDictionary();
}

const PlistValue* PlistValue::find(const std::string& key) const {
  if (!isDictionary()) return nullptr;
  const PlistDictionary& dict = std::get<PlistDictionary>(value_);
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

bool PlistValue::isStorable() const {
  switch (type()) {
    case PlistType::kDate:
      return dateInRange(asDate());
    case PlistType::kArray:
      for (const PlistValue& item : asArray()) {
        if (!item.isStorable()) return false;
      }
      return true;
    case PlistType::kDictionary:
      for (const auto& [key, item] : asDictionary()) {
        if (!item.isStorable()) return false;
      }
      return true;
    default:
      return true;
  }
}

std::string PlistValue::description() const {
  return describe(0, false);
}

std::string PlistValue::describe(int indent, bool nested) const {
  std::string pad(static_cast<size_t>(indent) * 4, ' ');
  std::string inner(static_cast<size_t>(indent + 1) * 4, ' ');
  switch (type()) {
    case PlistType::kBool:
      return asBool() ? "1" : "0";
    case PlistType::kInteger:
      return std::to_string(asInt());
    case PlistType::kReal:
      return numberText(asDouble());
    case PlistType::kString:
      return nested && !plainText(asString()) ? quoted(asString()) : asString();
    case PlistType::kDate: {
      auto seconds = static_cast<time_t>(std::floor(asDate().timeIntervalSince1970));
      std::tm tm{};
      gmtime_r(&seconds, &tm);
      char buf[64];
      std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
      return buf;
    }
    case PlistType::kData: {
      static const char* kHex = "0123456789abcdef";
      std::string out = "<";
      const PlistData& data = asData();
      for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
      }
      return out + ">";
    }
    case PlistType::kArray: {
      const PlistArray& array = asArray();
      if (array.empty()) return "(\n" + pad + ")";
      std::string out = "(\n";
      for (size_t i = 0; i < array.size(); ++i) {
        out += inner + array[i].describe(indent + 1, true);
        out += i + 1 < array.size() ? ",\n" : "\n";
      }
      return out + pad + ")";
    }
    case PlistType::kDictionary: {
      std::string out = "{\n";
      for (const auto& [key, item] : asDictionary()) {
        out += inner + (plainText(key) ? key : quoted(key)) + " = " +
               item.describe(indent + 1, true) + ";\n";
      }
      return out + pad + "}";
    }
  }
  return {};
}

std::optional<PlistValue> readPlist(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (root == nullptr) return std::nullopt;
  PlistPtr owner(root);
  return fromNode(root);
}

std::optional<PlistValue> readPlistFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return readPlist(buffer.str());
}

std::optional<std::string> toXmlPlist(const PlistValue& value) {
  if (!value.isStorable()) return std::nullopt;
  PlistPtr root(toNode(value));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (xml == nullptr) return std::nullopt;
  std::string out(xml, length);
  plist_to_xml_free(xml);
  return out;
}

bool writePlistFileAtomically(const std::string& path, const PlistValue& value) {
  std::optional<std::string> xml = toXmlPlist(value);
  if (!xml) return false;
  return writeFileAtomically(path, *xml);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::string temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace platform
