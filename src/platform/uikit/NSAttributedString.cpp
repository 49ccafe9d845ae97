/*
 * Implements styled text as a list of runs whose UTF-8 texts, joined, make string_, while every
 * position going in or out is a UTF-16 offset. codePointAt decodes one code point and gives both
 * its byte size and its UTF-16 width; utf16Length and byteOffset walk a text with it to convert
 * between the two counts. Readers add up each run's UTF-16 length to find where a run starts.
 * addAttributes and setAttributes first split runs at the range's ends with splitAt, then touch
 * only runs wholly inside the range, so string_ stays as it was and no run becomes empty.
 */
#include "platform/uikit/NSAttributedString.h"

#include <stdexcept>

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"

namespace platform {
namespace {

// Both counts of one code point, so a single walk can convert between byte and UTF-16 offsets.
struct CodePoint {
  size_t bytes;  // UTF-8 bytes it takes
  size_t units;  // UTF-16 code units it counts
};

// The code point starting at `text[i]`; an invalid or truncated sequence is one byte, one unit.
CodePoint codePointAt(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // The lead byte picks the length: 0xxxxxxx one, 110xxxxx two, 1110xxxx three, 11110xxx four; a
  // continuation byte or 0xF8–0xFF yields 0 and is treated as invalid.
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // A sequence cut off by the end still counts one byte, so every walk advances and stops.
  if (length == 0 || i + length > text.size()) return {1, 1};
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {1, 1};
  }
  // Only four-byte sequences lie outside the Basic Multilingual Plane and take a surrogate pair:
  // "é" is 2 bytes and 1 unit, an emoji 4 bytes and 2 units.
  return {length, length == 4 ? 2u : 1u};
}

// Byte offset of the UTF-16 offset `units` in `text` (rounded down to a code point boundary).
size_t byteOffset(std::string_view text, size_t units) {
  // For "a" then a four-byte character and units = 2: after "a" counted is 1, the pair would make
  // 3 > 2, so the result is byte 1; units past the end give text.size().
  size_t i = 0, counted = 0;
  while (i < text.size()) {
    CodePoint cp = codePointAt(text, i);
    if (counted + cp.units > units) break;
    counted += cp.units;
    i += cp.bytes;
  }
  return i;
}

void requireRange(NSRange range, size_t length, const char* operation) {
  // location may equal length, allowing an empty range at the end; testing length against length -
  // location after checking location avoids wrapping location + length.
  if (range.location > length || range.length > length - range.location) {
    throw std::out_of_range(std::string(operation) + ": range {" + std::to_string(range.location) +
                            ", " + std::to_string(range.length) + "} out of bounds; length " +
                            std::to_string(length));
  }
}

}  // namespace

size_t utf16Length(std::string_view utf8) {
  size_t i = 0, units = 0;
  while (i < utf8.size()) {
    CodePoint cp = codePointAt(utf8, i);
    units += cp.units;
    i += cp.bytes;
  }
  return units;
}

// An attribute not set in `other` never clears one here.
void NSAttributes::add(const NSAttributes& other) {
  if (other.font) font = other.font;
  if (other.foregroundColor) foregroundColor = other.foregroundColor;
  if (other.paragraphStyle) paragraphStyle = other.paragraphStyle;
  if (other.baselineOffset) baselineOffset = other.baselineOffset;
}

// Parts always come in the order font, colour, paragraph, baseline.
std::string NSAttributes::toString() const {
  std::string out;
  auto part = [&](const std::string& text) {
    if (!out.empty()) out += "; ";
    out += text;
  };
  if (font) part("font: " + font->toString());
  if (foregroundColor) part("color: " + foregroundColor->toString());
  if (paragraphStyle) part("paragraph: " + paragraphStyle->toString());
  if (baselineOffset) part("baseline: " + numberText(*baselineOffset));
  return out;
}

NSAttributedString::NSAttributedString(std::string text, NSAttributes attributes) {
  // Empty text leaves the string with no runs.
  appendRun(std::move(text), attributes);
}

size_t NSAttributedString::length() const {
  // Recounted from string_ on every call.
  return utf16Length(string_);
}

// A linear scan; the effective range covers only the found run, even when a neighbour has equal
// attributes. Past the end it throws, reporting the total length.
NSAttributes NSAttributedString::attributesAtIndex(size_t index, NSRange* effectiveRange) const {
  size_t start = 0;
  for (const Run& run : runs_) {
    size_t units = utf16Length(run.text);
    if (index < start + units) {
      if (effectiveRange != nullptr) *effectiveRange = {start, units};
      return run.attributes;
    }
    start += units;
  }
  throw std::out_of_range("attributesAtIndex: index " + std::to_string(index) +
                          " out of bounds; length " + std::to_string(start));
}

// Each run is clipped to the range and cut at byte offsets, keeping its attributes: runs "ab" {A},
// "cd" {B} with range {1, 2} give "b" {A}, "c" {B}. An empty range gives an empty string.
NSAttributedString NSAttributedString::attributedSubstringFromRange(NSRange range) const {
  requireRange(range, length(), "attributedSubstringFromRange");
  NSAttributedString out;
  size_t start = 0;
  for (const Run& run : runs_) {
    size_t units = utf16Length(run.text);
    size_t from = std::max(start, range.location);
    size_t to = std::min(start + units, range.end());
    if (from < to) {
      size_t b0 = byteOffset(run.text, from - start);
      size_t b1 = byteOffset(run.text, to - start);
      out.appendRun(run.text.substr(b0, b1 - b0), run.attributes);
    }
    start += units;
  }
  return out;
}

std::string NSAttributedString::toString() const {
  std::string out;
  for (const Run& run : runs_) {
    if (!out.empty()) out += ' ';
    out += debugForm(run.text) + " {" + run.attributes.toString() + "}";
  }
  return out;
}

void NSAttributedString::appendRun(std::string text, const NSAttributes& attributes) {
  // Skipping empty text keeps runs non-empty and string_ equal to the joined run texts.
  if (text.empty()) return;
  string_ += text;
  runs_.push_back(Run{std::move(text), attributes});
}

void NSAttributedString::splitAt(size_t at) {
  size_t start = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    size_t units = utf16Length(runs_[i].text);
    // Strict comparisons make an offset of 0, one already on a run boundary, or at the end a
    // no-op. "abcd" as one run split at 1 becomes "a" and "bcd", both with the same attributes.
    if (at > start && at < start + units) {
      size_t cut = byteOffset(runs_[i].text, at - start);
      if (cut == 0 || cut == runs_[i].text.size()) return;  // inside a surrogate pair
      Run tail{runs_[i].text.substr(cut), runs_[i].attributes};
      runs_[i].text.resize(cut);
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return;
    }
    start += units;
  }
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other) {
  // Each run is appended on its own, so the other string's run boundaries survive.
  for (const Run& run : other.runs()) appendRun(run.text, run.attributes);
}

void NSMutableAttributedString::append(std::string text, const NSAttributes& attributes) {
  appendRun(std::move(text), attributes);
}

void NSMutableAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
  requireRange(range, length(), "addAttributes");
  // Returns before splitting, so an empty range leaves the runs as they are.
  if (range.length == 0) return;
  splitAt(range.location);
  splitAt(range.end());
  size_t start = 0;
  for (Run& run : runs_) {
    size_t units = utf16Length(run.text);
    // After both splits the range's ends are run boundaries, so each run lies wholly inside or
    // wholly outside it.
    if (start >= range.location && start + units <= range.end()) run.attributes.add(attributes);
    start += units;
  }
}

void NSMutableAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
  requireRange(range, length(), "setAttributes");
  if (range.length == 0) return;
  splitAt(range.location);
  splitAt(range.end());
  size_t start = 0;
  for (Run& run : runs_) {
    size_t units = utf16Length(run.text);
    // Same splitting as addAttributes, but every attribute of each run inside is replaced,
    // including ones `attributes` leaves unset.
    if (start >= range.location && start + units <= range.end()) run.attributes = attributes;
    start += units;
  }
}

}  // namespace platform
