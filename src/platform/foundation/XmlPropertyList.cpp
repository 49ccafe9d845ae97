/*
 * Reads and writes the XML property-list form with expat. Writing walks a PlistValue recursively,
 * one element per line indented by depth, and every text goes through one escaping walk that both
 * appends (appendEscaped) and measures (escapedSize), so xmlPlistEntrySize can predict the bytes
 * written. Reading feeds the whole document to expat in one call. The start, end and text
 * callbacks keep a TreeBuilder's stack of open Frames, charge its ReadBudget, and hand each
 * finished value to its parent through give(). The first broken rule calls fail(), which stops the
 * parser, so the read gives nothing.
 */
#include "platform/foundation/XmlPropertyList.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/Base64.h"
#include "platform/foundation/CivilDate.h"
#include "platform/foundation/PlistReadCost.h"
#include "platform/foundation/UTF8.h"

namespace platform {
namespace {

// --- Writing ---

// The character XML cannot hold that starts at text[i] (a C0 control other than tab, line feed
// and carriage return, or U+FFFE, U+FFFF), with its width in bytes; nothing for any other.
// REQUIRES: text is well-formed UTF-8.
std::optional<std::pair<uint32_t, size_t>> unholdableAt(std::string_view text, size_t i) {
  // Only the lead byte is checked for the C0 case; a multi-byte character never starts below 0x80.
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return std::pair<uint32_t, size_t>{c, 1};
  // In well-formed UTF-8 the third byte is at most 0xBF, so only EF BF BE (U+FFFE) and EF BF BF
  // (U+FFFF) pass; e.g. BF gives 0xFFFE + (0xBF − 0xBE) = 0xFFFF. The i + 2 < size check keeps a
  // cut-off text from being read past its end.
  if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
      static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
    return std::pair<uint32_t, size_t>{0xFFFEu + (static_cast<unsigned char>(text[i + 2]) - 0xBEu),
                                       3};
  }
  return std::nullopt;
}

// Hands the escaped form of a text to `sink` piece by piece: "&", "<" and ">" as entities, a
// carriage return as a character reference (a raw one would read back as a line feed), and each
// run of characters XML cannot hold, even as references, as one <chars> element of their code
// points in hex, one blank between them ("<chars>B 1</chars>"). Runs without a character to
// escape go in whole.
template <typename Sink>
void escape(std::string_view text, Sink&& sink) {
  // Example: "a\x0B\x01b" hands on "a", "<chars>", "B", " 1", "</chars>", then "b" at the end.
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
      // Consecutive unholdable characters share one <chars> element; the loop leaves i on the
      // first character that is not one, which becomes the start of the next plain run.
      while (unholdable) {
        char hex[8];
        // The largest code point here is 0xFFFF, so " FFFF" plus its terminator fits the 8-byte
        // buffer.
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

// Runs the same walk as appendEscaped, so the count always equals the bytes appendEscaped would
// add.
size_t escapedSize(std::string_view text) {
  size_t size = 0;
  escape(text, [&size](std::string_view piece) { size += piece.size(); });
  return size;
}

// to_chars without a format gives the shortest text that reads back to the same double (0.1 gives
// "0.1"). The special values use the words realFrom reads back.
std::string realText(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : "nan";
}

// Each value takes its own lines: `depth` tabs before its opening tag and a line feed after its
// closing one; children are written one level deeper, and empty containers become self-closing
// tags.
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
      // plistDateText gives nothing outside its year range, and such a date is written as an empty
      // <date></date>.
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
      // Keys are written in whatever order asDictionary iterates. Each key line is indented one
      // tab past the dict's own pad, like the value written after it at depth + 1.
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

// --- Reading: values are built as expat hands on the elements ---

bool isBlank(std::string_view text) {
  // The four characters XML counts as white space.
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

// from_chars accepts no leading '+', so one is removed first. A value too large for int64 is tried
// as uint64 and kept as its bit pattern: "18446744073709551615" reads as -1.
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
  // The special words are matched before '+' is stripped, since from_chars does not take
  // "+infinity".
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

// Blanks and line breaks are dropped before decoding, so base64 wrapped over several lines reads
// the same as one line.
std::optional<PlistData> dataFrom(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!isBlank(std::string_view(&c, 1))) compact += c;
  }
  return base64DecodedData(compact);
}

// The characters a <chars> element names: code points in hex, one blank between them. A code
// point that names no character (a surrogate, one past U+10FFFF) or a token that is no number is
// left out and counted in `dropped`; one of a character XML could have held as it is (an
// earlier writer's escape, "1F642", "9") is taken as that character.
std::string charsFrom(std::string_view text, size_t& dropped) {
  // Tokens are split on single blanks; an empty token from two blanks in a row is skipped, not
  // counted. Example: "B D800 1" gives U+000B and U+0001, with dropped raised by 1.
  std::string out;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view token = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    if (token.empty()) continue;
    uint32_t code = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), code, 16);
    // More than six hex digits cannot name a code point no higher than 10FFFF, so longer tokens
    // are dropped even when their value would be small.
    if (token.size() > 6 || ec != std::errc() || end != token.data() + token.size() ||
        code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      ++dropped;
      continue;
    }
    appendUTF8(out, code);
  }
  return out;
}

enum class ElementKind { kPlist, kArray, kDict, kKey, kLeaf };

// An element being read.
struct Frame {
  ElementKind kind;
  std::string name;       // of a leaf: "string", "integer", …
  std::string text;       // of a key or a leaf
  bool blankOnly = true;  // of a container: no text but blanks between its elements
  PlistArray array;
  PlistDictionary dict;
  std::optional<std::string> key;   // of a dictionary: the key read, its value not yet
  std::optional<PlistValue> value;  // of <plist>: the value it holds
  bool hasChild = false;            // of a key or a leaf (a <chars> element aside): never
};

// Parse state shared by the expat callbacks through the user-data pointer. `document` is set only
// when the outermost element ends, and the budget is sized from the input's byte count.
struct TreeBuilder {
  XML_Parser parser = nullptr;
  std::vector<Frame> open;
  std::optional<PlistValue> document;  // the value read, once the document element ended
  bool failed = false;
  bool inChars = false;  // inside a <chars> element of a text
  std::string chars;     // its text so far
  ReadBudget budget;
  PlistReadNotes* notes = nullptr;

  explicit TreeBuilder(size_t fileBytes) : budget(fileBytes) {}

  // Stopping without resume makes XML_Parse return an error, and `failed` keeps later callbacks
  // from doing anything.
  void fail() {
    if (failed) return;
    failed = true;
    XML_StopParser(parser, XML_FALSE);
  }

  // The key of the top-level dictionary whose entry is being read, if any.
  std::string currentTopKey() const {
    // The outermost dict's pending key names the entry whose value is being read. With no key
    // pending, the text can only sit inside that dict's <key> element, so the second loop returns
    // the key text read so far.
    for (const Frame& frame : open) {
      if (frame.kind != ElementKind::kDict) continue;
      if (frame.key) return *frame.key;
      break;
    }
    for (const Frame& frame : open) {
      if (frame.kind == ElementKind::kKey) return frame.text;
    }
    return {};
  }

  // Hands a finished value to the element that holds it.
  void give(PlistValue value) {
    // An empty stack means the finished element was a bare value with no <plist> around it, so it
    // becomes the document.
    if (open.empty()) {
      document = std::move(value);
      return;
    }
    Frame& parent = open.back();
    switch (parent.kind) {
      case ElementKind::kPlist:
        if (parent.value) return fail();  // one value only
        parent.value = std::move(value);
        return;
      case ElementKind::kArray:
        parent.array.push_back(std::move(value));
        return;
      case ElementKind::kDict:
        if (!parent.key) return fail();  // a value without its key
        // insert_or_assign means a key repeated in one dict keeps its later value.
        parent.dict.insert_or_assign(std::move(*parent.key), std::move(value));
        parent.key.reset();
        return;
      case ElementKind::kKey:
      case ElementKind::kLeaf:
        return fail();
    }
  }
};

// Gives nothing for malformed text or an exhausted budget. A non-empty string or data is charged
// kPayloadCost plus its byte count; kValueCost was already spent when the element started.
std::optional<PlistValue> leafValue(const Frame& frame, ReadBudget& budget) {
  const std::string& name = frame.name;
  if (name == "string") {
    if (!frame.text.empty() && (!budget.spend(kPayloadCost) || !budget.spend(frame.text.size()))) {
      return std::nullopt;
    }
    return PlistValue(frame.text);
  }
  if (name == "integer") return integerFrom(frame.text);
  if (name == "real") return realFrom(frame.text);
  if (name == "true" || name == "false") {
    // <true/> and <false/> may hold only blanks.
    if (!isBlank(frame.text)) return std::nullopt;
    return PlistValue(name == "true");
  }
  if (name == "date") {
    std::optional<NSDate> date = plistDateFromText(trimmed(frame.text));
    if (!date) return std::nullopt;
    return PlistValue(*date);
  }
  if (name == "data") {
    std::optional<PlistData> data = dataFrom(frame.text);
    if (!data) return std::nullopt;
    if (!data->empty() && (!budget.spend(kPayloadCost) || !budget.spend(data->size()))) {
      return std::nullopt;
    }
    return PlistValue(std::move(*data));
  }
  return std::nullopt;
}

bool isLeafName(std::string_view name) {
  return name == "string" || name == "integer" || name == "real" || name == "true" ||
         name == "false" || name == "date" || name == "data";
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* b = static_cast<TreeBuilder*>(data);
  if (b->failed) return;
  const std::string_view kind = name;
  if (kind == "chars") {
    // Escaped characters inside a text: no attributes, nothing nested.
    if (b->inChars || b->open.empty() || attributes[0] != nullptr ||
        !(b->open.back().kind == ElementKind::kKey || b->open.back().name == "string")) {
      return b->fail();
    }
    b->inChars = true;
    b->chars.clear();
    return;
  }
  // Any other element is refused inside <chars> and after the document element has ended.
  if (b->inChars || b->document) return b->fail();
  if (!b->open.empty()) {
    Frame& parent = b->open.back();
    if (parent.kind == ElementKind::kKey || parent.kind == ElementKind::kLeaf) return b->fail();
    // A dictionary alternates keys and values.
    if (parent.kind == ElementKind::kDict && (kind == "key") == parent.key.has_value()) {
      return b->fail();
    }
  }
  // The new element's level below <plist>: at most kMaxPlistDepth containers, and a leaf
  // inside the deepest.
  const size_t level = b->open.size();
  const bool container = kind == "array" || kind == "dict";
  // With <plist> as open[0], the 128th nested container starts at level 128 and passes, a 129th at
  // level 129 fails, and a leaf at level 129 inside the 128th still passes.
  if (level > static_cast<size_t>(kMaxPlistDepth) + (container ? 0 : 1)) return b->fail();
  Frame frame;
  // <plist> is taken only as the outermost element; anywhere else it matches no branch below and
  // fails.
  if (kind == "plist" && b->open.empty()) {
    frame.kind = ElementKind::kPlist;
  } else if (container) {
    if (!b->budget.spend(kValueCost)) return b->fail();
    frame.kind = kind == "array" ? ElementKind::kArray : ElementKind::kDict;
  } else if (kind == "key" && !b->open.empty() && b->open.back().kind == ElementKind::kDict) {
    frame.kind = ElementKind::kKey;
  } else if (isLeafName(kind)) {
    if (!b->budget.spend(kValueCost)) return b->fail();
    frame.kind = ElementKind::kLeaf;
    frame.name = kind;
  } else {
    return b->fail();
  }
  b->open.push_back(std::move(frame));
}

void XMLCALL endElement(void* data, const XML_Char*) {
  auto* b = static_cast<TreeBuilder*>(data);
  if (b->failed) return;
  // Because nothing nests in <chars>, the end while inChars is always </chars>. Its decoded
  // characters join the enclosing key's or string's text.
  if (b->inChars) {
    b->inChars = false;
    size_t dropped = 0;
    b->open.back().text += charsFrom(b->chars, dropped);
    if (dropped > 0 && b->notes != nullptr) {
      b->notes->droppedEscapes += dropped;
      const std::string key = b->currentTopKey();
      auto& keys = b->notes->keysWithDroppedEscapes;
      // At most 16 distinct top-level keys are noted; droppedEscapes still counts every dropped
      // token.
      if (std::find(keys.begin(), keys.end(), key) == keys.end() && keys.size() < 16) {
        keys.push_back(key);
      }
    }
    return;
  }
  Frame frame = std::move(b->open.back());
  b->open.pop_back();
  switch (frame.kind) {
    case ElementKind::kPlist:
      if (!frame.value || !frame.blankOnly) return b->fail();
      return b->give(std::move(*frame.value));
    case ElementKind::kArray:
      if (!frame.blankOnly) return b->fail();
      if (!frame.array.empty() && !b->budget.spend(kContainerCost)) return b->fail();
      return b->give(PlistValue(std::move(frame.array)));
    case ElementKind::kDict:
      // A dict that ends with a key still pending has a key without its value.
      if (!frame.blankOnly || frame.key) return b->fail();
      if (!frame.dict.empty() && !b->budget.spend(kContainerCost)) return b->fail();
      return b->give(PlistValue(std::move(frame.dict)));
    case ElementKind::kKey:
      // Keys are charged kEntryCost plus their length. The parent is always a dict, because
      // startElement makes a key Frame only there.
      if (!b->budget.spend(kEntryCost) || !b->budget.spend(frame.text.size())) return b->fail();
      b->open.back().key = std::move(frame.text);
      return;
    case ElementKind::kLeaf: {
      std::optional<PlistValue> value = leafValue(frame, b->budget);
      if (!value) return b->fail();
      return b->give(std::move(*value));
    }
  }
}

// expat may split one text over several calls, so key and leaf text is appended. Text other than
// blanks directly inside a container marks it, and it fails when it ends.
void XMLCALL characters(void* data, const XML_Char* text, int length) {
  auto* b = static_cast<TreeBuilder*>(data);
  if (b->failed || length <= 0 || b->open.empty()) return;
  const std::string_view piece(text, static_cast<size_t>(length));
  if (b->inChars) {
    b->chars.append(piece);
    return;
  }
  Frame& frame = b->open.back();
  if (frame.kind == ElementKind::kKey || frame.kind == ElementKind::kLeaf) {
    frame.text.append(piece);
  } else if (!isBlank(piece)) {
    frame.blankOnly = false;
  }
}

// Any entity declaration fails the read, so no declared entity is ever expanded.
void XMLCALL entityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<TreeBuilder*>(data)->fail();
}

// Lets unique_ptr free the parser with XML_ParserFree on every return path.
struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::optional<std::string> plistDateText(NSDate date) {
  // Flooring keeps only whole seconds and rounds times before 1970 down: -0.5 gives -1.
  const double seconds = std::floor(date.timeIntervalSince1970);
  // 0000-01-01T00:00:00Z … 9999-12-31T23:59:59Z
  if (!(seconds >= -62'167'219'200.0 && seconds <= 253'402'300'799.0)) return std::nullopt;
  const auto whole = static_cast<int64_t>(seconds);
  int64_t days = whole / 86400;
  int64_t rest = whole % 86400;
  // Integer division truncates toward zero. For -1, days 0 and rest -1 become days -1 and rest
  // 86399, i.e. 1969-12-31T23:59:59Z.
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
  // Each field must be all digits; from_chars would also have taken a sign.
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
  // Example: "1970-01-02T00:00:01Z" gives day 1, so 86400 + 1 = 86401 seconds.
  return NSDate{static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second)};
}

bool isPlistText(std::string_view text) {
  // UTF-8 validity is the only condition, since escape can write every other character XML cannot
  // hold.
  return isWellFormedUTF8(text);
}

size_t xmlPlistEntrySize(std::string_view key, const PlistValue& value) {
  // The top-level dict is written at depth 0, so its key line carries one tab and its value is
  // written at depth 1. A string's size is counted without building its text; any other value is
  // written out and measured.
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

std::optional<PlistValue> readXmlPlist(std::string_view bytes, PlistReadNotes* notes) {
  // XML_Parse takes the length as an int.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::nullopt;
  TreeBuilder builder(bytes.size());
  builder.parser = parser.get();
  // Notes are gathered locally and copied out only on success, so a failed read leaves the
  // caller's notes untouched.
  PlistReadNotes found;
  builder.notes = &found;
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), startElement, endElement);
  XML_SetCharacterDataHandler(parser.get(), characters);
  XML_SetEntityDeclHandler(parser.get(), entityDeclaration);
  // The whole input is passed as the final piece. Success needs expat to accept it, no fail() from
  // the callbacks, and a finished document element.
  if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_OK ||
      builder.failed || !builder.document) {
    return std::nullopt;
  }
  if (notes != nullptr) *notes = std::move(found);
  return std::move(builder.document);
}

}  // namespace platform
