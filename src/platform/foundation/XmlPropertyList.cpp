#include "platform/foundation/XmlPropertyList.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/Base64.h"
#include "platform/foundation/CivilDate.h"
#include "platform/foundation/UTF8.h"

namespace platform {
namespace {

// --- Writing ---

// The character XML cannot hold that starts at text[i] (a C0 control other than tab, line feed
// and carriage return, or U+FFFE, U+FFFF), with its width in bytes; nothing for any other.
// REQUIRES: text is well-formed UTF-8.
std::optional<std::pair<uint32_t, size_t>> unholdableAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return std::pair<uint32_t, size_t>{c, 1};
  if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
      static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
    return std::pair<uint32_t, size_t>{0xFFFEu + (static_cast<unsigned char>(text[i + 2]) - 0xBEu),
                                       3};
  }
  return std::nullopt;
}

bool isUnholdable(uint32_t code) {
  return (code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE ||
         code == 0xFFFF;
}

// Hands the escaped form of a text to `sink` piece by piece: "&", "<" and ">" as entities, a
// carriage return as a character reference (a raw one would read back as a line feed), and each
// run of characters XML cannot hold, even as references, as one <chars> element of their code
// points in hex, one blank between them ("<chars>B 1</chars>"). Runs without a character to
// escape go in whole.
template <typename Sink>
void escape(std::string_view text, Sink&& sink) {
  size_t plain = 0;  // where the run not yet handed on starts
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char* entity = c == '&'    ? "&amp;"
                         : c == '<'  ? "&lt;"
                         : c == '>'  ? "&gt;"
                         : c == '\r' ? "&#13;"
                                     : nullptr;
    std::optional<std::pair<uint32_t, size_t>> unholdable;
    if (!entity) unholdable = unholdableAt(text, i);
    if (!entity && !unholdable) {
      ++i;
      continue;
    }
    sink(text.substr(plain, i - plain));
    if (entity) {
      sink(std::string_view(entity));
      ++i;
    } else {
      sink(std::string_view("<chars>"));
      bool first = true;
      while (unholdable) {
        char hex[8];
        const int n = std::snprintf(hex, sizeof hex, first ? "%X" : " %X", unholdable->first);
        sink(std::string_view(hex, static_cast<size_t>(n)));
        first = false;
        i += unholdable->second;
        unholdable = i < text.size() ? unholdableAt(text, i) : std::nullopt;
      }
      sink(std::string_view("</chars>"));
    }
    plain = i;
  }
  sink(text.substr(plain));
}

void appendEscaped(std::string& out, std::string_view text) {
  escape(text, [&out](std::string_view piece) { out.append(piece); });
}

size_t escapedSize(std::string_view text) {
  size_t size = 0;
  escape(text, [&size](std::string_view piece) { size += piece.size(); });
  return size;
}

std::string realText(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : "nan";
}

void write(std::string& out, const PlistValue& value, int depth) {
  const std::string pad(static_cast<size_t>(depth), '\t');
  out += pad;
  switch (value.type()) {
    case PlistType::kBool:
      out += value.asBool() ? "<true/>" : "<false/>";
      break;
    case PlistType::kInteger:
      out += "<integer>" + std::to_string(value.asInt()) + "</integer>";
      break;
    case PlistType::kReal:
      out += "<real>" + realText(value.asDouble()) + "</real>";
      break;
    case PlistType::kString:
      out += "<string>";
      appendEscaped(out, value.asString());
      out += "</string>";
      break;
    case PlistType::kDate:
      out += "<date>" + plistDateText(value.asDate()).value_or("") + "</date>";
      break;
    case PlistType::kData:
      out += "<data>" + base64EncodedString(value.asData()) + "</data>";
      break;
    case PlistType::kArray:
      if (value.asArray().empty()) {
        out += "<array/>";
        break;
      }
      out += "<array>\n";
      for (const PlistValue& item : value.asArray()) write(out, item, depth + 1);
      out += pad + "</array>";
      break;
    case PlistType::kDictionary:
      if (value.asDictionary().empty()) {
        out += "<dict/>";
        break;
      }
      out += "<dict>\n";
      for (const auto& [key, item] : value.asDictionary()) {
        out += pad + "\t<key>";
        appendEscaped(out, key);
        out += "</key>\n";
        write(out, item, depth + 1);
      }
      out += pad + "</dict>";
      break;
  }
  out += '\n';
}

// --- Reading: expat builds a small tree, which then becomes the value ---

struct Element {
  std::string name;
  std::string text;
  std::vector<Element> children;
};

struct TreeBuilder {
  XML_Parser parser = nullptr;
  Element root;  // a holder: the document element is its one child
  std::vector<Element*> open{&root};
  bool failed = false;
  bool inChars = false;  // inside a <chars> element of a text
  std::string chars;     // its text so far

  void fail() {
    failed = true;
    XML_StopParser(parser, XML_FALSE);
  }
};

// The characters a <chars> element names: code points in hex, one blank between them, each one
// that XML cannot hold. Nothing for any other text.
std::optional<std::string> charsFrom(std::string_view text) {
  std::string out;
  for (;;) {
    const size_t blank = text.find(' ');
    const std::string_view token = text.substr(0, blank);
    uint32_t code = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), code, 16);
    if (token.empty() || token.size() > 4 || ec != std::errc() ||
        end != token.data() + token.size() || !isUnholdable(code)) {
      return std::nullopt;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else {  // U+FFFE, U+FFFF
      out += "\xEF\xBF";
      out += static_cast<char>(0xBE + (code - 0xFFFE));
    }
    if (blank == std::string_view::npos) return out;
    text.remove_prefix(blank + 1);
  }
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* b = static_cast<TreeBuilder*>(data);
  if (b->failed) return;
  if (std::string_view(name) == "chars") {
    // Escaped characters inside a text: no attributes, nothing nested.
    const std::string& parent = b->open.back()->name;
    if (b->inChars || (parent != "string" && parent != "key") || attributes[0] != nullptr) {
      b->fail();
      return;
    }
    b->inChars = true;
    b->chars.clear();
    return;
  }
  if (b->inChars) {
    b->fail();
    return;
  }
  // The new element's level below <plist>: at most kMaxPlistDepth containers, and a leaf
  // inside the deepest.
  const size_t level = b->open.size() - 1;
  const std::string_view kind = name;
  const bool container = kind == "array" || kind == "dict";
  if (level > static_cast<size_t>(kMaxPlistDepth) + (container ? 0 : 1)) {
    b->fail();
    return;
  }
  Element* parent = b->open.back();
  parent->children.push_back(Element{name, {}, {}});
  b->open.push_back(&parent->children.back());
}

void XMLCALL endElement(void* data, const XML_Char*) {
  auto* b = static_cast<TreeBuilder*>(data);
  if (b->failed) return;
  if (b->inChars) {
    b->inChars = false;
    std::optional<std::string> decoded = charsFrom(b->chars);
    if (!decoded) {
      b->fail();
      return;
    }
    b->open.back()->text += *decoded;
    return;
  }
  b->open.pop_back();
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
  auto* b = static_cast<TreeBuilder*>(data);
  if (b->failed || length <= 0) return;
  (b->inChars ? b->chars : b->open.back()->text).append(text, static_cast<size_t>(length));
}

void XMLCALL entityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<TreeBuilder*>(data)->fail();
}

bool isBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.substr(0, 1))) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.substr(text.size() - 1))) text.remove_suffix(1);
  return text;
}

std::optional<PlistValue> integerFrom(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc() && end == text.data() + text.size()) return PlistValue(value);
  uint64_t big = 0;
  auto [bigEnd, bigEc] = std::from_chars(text.data(), text.data() + text.size(), big);
  if (bigEc == std::errc() && bigEnd == text.data() + text.size()) {
    return PlistValue(static_cast<int64_t>(big));
  }
  return std::nullopt;
}

std::optional<PlistValue> realFrom(std::string_view text) {
  text = trimmed(text);
  if (text == "nan") return PlistValue(std::numeric_limits<double>::quiet_NaN());
  if (text == "+infinity" || text == "infinity" || text == "inf") {
    return PlistValue(std::numeric_limits<double>::infinity());
  }
  if (text == "-infinity" || text == "-inf") {
    return PlistValue(-std::numeric_limits<double>::infinity());
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return PlistValue(value);
}

std::optional<PlistValue> dataFrom(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (!isBlank(std::string_view(&c, 1))) compact += c;
  }
  std::optional<std::vector<uint8_t>> bytes = base64DecodedData(compact);
  if (!bytes) return std::nullopt;
  return PlistValue(std::move(*bytes));
}

std::optional<PlistValue> valueOf(const Element& e);

bool onlyElements(const Element& e) {
  return isBlank(e.text);
}

bool isLeaf(const Element& e) {
  return e.children.empty();
}

std::optional<PlistValue> dictionaryOf(const Element& e) {
  if (!onlyElements(e) || e.children.size() % 2 != 0) return std::nullopt;
  PlistDictionary dict;
  for (size_t i = 0; i < e.children.size(); i += 2) {
    const Element& key = e.children[i];
    if (key.name != "key" || !isLeaf(key)) return std::nullopt;
    std::optional<PlistValue> item = valueOf(e.children[i + 1]);
    if (!item) return std::nullopt;
    dict[key.text] = std::move(*item);
  }
  return PlistValue(std::move(dict));
}

std::optional<PlistValue> arrayOf(const Element& e) {
  if (!onlyElements(e)) return std::nullopt;
  PlistArray array;
  array.reserve(e.children.size());
  for (const Element& child : e.children) {
    std::optional<PlistValue> item = valueOf(child);
    if (!item) return std::nullopt;
    array.push_back(std::move(*item));
  }
  return PlistValue(std::move(array));
}

std::optional<PlistValue> valueOf(const Element& e) {
  if (e.name == "dict") return dictionaryOf(e);
  if (e.name == "array") return arrayOf(e);
  if (!isLeaf(e)) return std::nullopt;
  if (e.name == "string") return PlistValue(e.text);
  if (e.name == "integer") return integerFrom(e.text);
  if (e.name == "real") return realFrom(e.text);
  if (e.name == "true" || e.name == "false") {
    if (!isBlank(e.text)) return std::nullopt;
    return PlistValue(e.name == "true");
  }
  if (e.name == "date") {
    std::optional<NSDate> date = plistDateFromText(trimmed(e.text));
    if (!date) return std::nullopt;
    return PlistValue(*date);
  }
  if (e.name == "data") return dataFrom(e.text);
  return std::nullopt;
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::optional<std::string> plistDateText(NSDate date) {
  const double seconds = std::floor(date.timeIntervalSince1970);
  // 0000-01-01T00:00:00Z … 9999-12-31T23:59:59Z
  if (!(seconds >= -62'167'219'200.0 && seconds <= 253'402'300'799.0)) return std::nullopt;
  const auto whole = static_cast<int64_t>(seconds);
  int64_t days = whole / 86400;
  int64_t rest = whole % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  const CivilDay day = civilFromDays(days);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02lld:%02lld:%02lldZ", day.year, day.month,
                day.day, static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return std::string(buffer);
}

std::optional<NSDate> plistDateFromText(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  auto number = [&](size_t at, size_t width) -> std::optional<unsigned> {
    unsigned value = 0;
    for (size_t i = at; i < at + width; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
  };
  const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const CivilDay civil{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
  if (!isValidCivilDay(civil) || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const int64_t days = daysFromCivil(civil);
  return NSDate{static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second)};
}

bool isPlistText(std::string_view text) {
  return isWellFormedUTF8(text);
}

size_t xmlPlistEntrySize(std::string_view key, const PlistValue& value) {
  size_t size = std::string_view("\t<key></key>\n").size() + escapedSize(key);
  if (value.isString()) {
    return size + std::string_view("\t<string></string>\n").size() + escapedSize(value.asString());
  }
  std::string out;
  write(out, value, 1);
  return size + out.size();
}

std::string writeXmlPlist(const PlistValue& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  write(out, value, 0);
  out += "</plist>\n";
  return out;
}

std::optional<PlistValue> readXmlPlist(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::nullopt;
  TreeBuilder builder;
  builder.parser = parser.get();
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), startElement, endElement);
  XML_SetCharacterDataHandler(parser.get(), characters);
  XML_SetEntityDeclHandler(parser.get(), entityDeclaration);
  if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_OK ||
      builder.failed || builder.root.children.size() != 1) {
    return std::nullopt;
  }
  const Element& document = builder.root.children.front();
  if (document.name != "plist") return valueOf(document);
  if (!onlyElements(document) || document.children.size() != 1) return std::nullopt;
  return valueOf(document.children.front());
}

}  // namespace platform
