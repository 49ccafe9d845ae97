#include "platform/foundation/BinaryPropertyList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/XmlPropertyList.h"
#include "support/PythonPlist.h"
#include "support/TempDir.h"

namespace platform {
namespace {

// Texts a person can type that the XML form cannot hold as they are, and others beside.
const std::vector<std::string>& hostileTexts() {
  static const std::vector<std::string> texts = {
      "ab\vcd\x01"
      "ef",
      std::string("nul\0x", 5),
      "a\x1b\x1f\x02<b\a\r\n\t",
      "\xEF\xBF\xBE\xEF\xBF\xBF\x0c\xEF\xBF\xBD",
      "Ñoño ¿qué? 日本 🍲",
      "<chars>B</chars>",
      "",
  };
  return texts;
}

PlistDictionary everyKindOfValue() {
  PlistDictionary values{
      {"true", true},
      {"false", false},
      {"zero", 0},
      {"byte", 255},
      {"two bytes", 65'535},
      {"four bytes", int64_t{4'294'967'295}},
      {"eight bytes", int64_t{4'294'967'296}},
      {"negative", int64_t{-5}},
      {"int64 min", std::numeric_limits<int64_t>::min()},
      {"int64 max", std::numeric_limits<int64_t>::max()},
      {"tenth", 0.1},
      {"whole real", 3.0},
      {"huge real", 1e300},
      {"date", NSDate{1'800'000'000}},
      {"date before 2001", NSDate{0}},
      {"last date", NSDate{253'402'300'799}},
      {"data", PlistData{0, 1, 2, 255}},
      {"empty data", PlistData{}},
      {"empty array", PlistArray{}},
      {"empty dictionary", PlistDictionary{}},
      {"fifteen", PlistArray(15, PlistValue(1))},
      {"nested",
       PlistDictionary{{"list", PlistArray{1, "x", PlistDictionary{{"k", 2.5}}}}, {"ñ key", true}}},
      {"long text", std::string(70'000, 'a') + "é"},
  };
  for (size_t i = 0; i < hostileTexts().size(); ++i) {
    values["text " + std::to_string(i)] = hostileTexts()[i];
    values[hostileTexts()[i]] = int64_t(i);  // as a key too
  }
  return values;
}

// Every value the store keeps reads back the same, of the same kind, from the binary form.
TEST(BinaryPropertyList, EveryValueRoundTrips) {
  for (const auto& [name, value] : everyKindOfValue()) {
    const std::string bytes = writeBinaryPlist(value);
    ASSERT_TRUE(isBinaryPlist(bytes));
    const std::optional<PlistValue> back = readBinaryPlist(bytes);
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(*back, value) << name;
    EXPECT_EQ(back->type(), value.type()) << name;
    EXPECT_EQ(readPlist(bytes), value) << name;  // the readers of files take it too
  }
  const PlistValue all = everyKindOfValue();
  EXPECT_EQ(readBinaryPlist(writeBinaryPlist(all)), all);
  // Dates keep whole seconds, as in the XML form.
  EXPECT_EQ(readBinaryPlist(writeBinaryPlist(NSDate{1'800'000'000.75})),
            PlistValue(NSDate{1'800'000'000}));
}

// A reader that no one here wrote reads what the app writes as the same values: the texts XML
// cannot hold included.
TEST(BinaryPropertyList, PythonsPlistlibReadsTheSameValues) {
  test::TempDir dir;
  const std::string path = dir.file("values.plist");
  const PlistValue all = everyKindOfValue();
  std::ofstream(path, std::ios::binary) << writeBinaryPlist(all);
  EXPECT_EQ(test::pythonReading(path, all), "same");
  // And a wrong expectation is told apart (the comparison is not vacuous).
  EXPECT_NE(test::pythonReading(path, PlistDictionary{{"text 0", "ab\vcd1ef"}}), "same");
}

// What the platform's own writers make reads too: objects shared between references (equal
// texts and numbers written once), 16-byte integers, 4-byte reals.
TEST(BinaryPropertyList, FilesOfOtherWritersRead) {
  const std::string shared(
      "bplist00"
      "\xa3\x01\x01\x02"  // 0: an array of object 1 twice and object 2
      "\x51"
      "a"                                                     // 1: "a"
      "\x14\0\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff"  // 2: 2^64 - 1
      "\x08\x0c\x0e"                                          // offsets
      "\0\0\0\0\0\0\x01\x01"                                  // sizes of one byte
      "\0\0\0\0\0\0\0\x03"                                    // three objects
      "\0\0\0\0\0\0\0\0"                                      // the top one
      "\0\0\0\0\0\0\0\x1f",                                   // the table
      8 + 4 + 2 + 17 + 3 + 32);
  EXPECT_EQ(readBinaryPlist(shared), PlistValue(PlistArray{"a", "a", int64_t{-1}}));
  const std::string single(
      "bplist00"
      "\x22\x3f\xc0\0\0"  // 1.5 as four bytes
      "\x08"
      "\0\0\0\0\0\0\x01\x01"
      "\0\0\0\0\0\0\0\x01"
      "\0\0\0\0\0\0\0\0"
      "\0\0\0\0\0\0\0\x0d",
      8 + 5 + 1 + 32);
  EXPECT_EQ(readBinaryPlist(single), PlistValue(1.5));
}

// The objects of a file: the header, then `objects` (each with its offset into the file), then
// the table and the trailer, with offsets of two bytes and references of one.
std::string fileOf(const std::vector<std::string>& objects, uint8_t top = 0) {
  std::string bytes = "bplist00";
  std::string table;
  auto twoBytes = [](size_t value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
  };
  for (const std::string& object : objects) {
    table += twoBytes(bytes.size());
    bytes += object;
  }
  const std::string start = twoBytes(bytes.size());
  bytes += table;
  bytes += std::string(6, '\0') + "\x02\x01";
  bytes += std::string(7, '\0') + static_cast<char>(objects.size());
  bytes += std::string(7, '\0') + static_cast<char>(top);
  bytes += std::string(6, '\0') + start;
  return bytes;
}

// An array of `count` (below 65,536) one-byte references to one Boolean.
std::string manyReferences(size_t count) {
  const std::string counted{'\xaf', '\x11', static_cast<char>(count >> 8),
                            static_cast<char>(count & 0xFF)};
  return fileOf({counted + std::string(count, '\x01'), "\x09"});
}

// A damaged or hostile file reads as nothing: its trailer, offsets, counts and references are
// checked against the file before anything is read, texts must be texts, and what it reads as
// costs at most a bounded multiple of its size.
TEST(BinaryPropertyList, MalformedFilesReadAsNothing) {
  const std::string good = fileOf({"\xa1\x01", "\x09"});
  ASSERT_EQ(readBinaryPlist(good), PlistValue(PlistArray{true}));
  auto withByte = [&](size_t at, char byte) {
    std::string bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  const size_t trailer = good.size() - 32;
  std::string cycle = fileOf({std::string("\xa1\x00", 2)});
  std::string twice = fileOf({"\xa2\x01\x01", "\xa0"});
  std::string deep;
  {
    std::vector<std::string> objects;
    for (int i = 0; i < kMaxPlistDepth + 1; ++i) {
      objects.push_back(std::string("\xa1") + static_cast<char>(i + 1));
    }
    objects.push_back("\x09");
    deep = fileOf(objects);
  }
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only the header", "bplist00"},
      {"another version", withByte(7, '1')},
      {"offsets of no bytes", withByte(trailer + 6, 0)},
      {"references of nine bytes", withByte(trailer + 7, 9)},
      {"no objects", withByte(trailer + 15, 0)},
      {"more objects than the table holds", withByte(trailer + 15, 3)},
      {"a top object that is none", withByte(trailer + 23, 2)},
      {"a table inside the header", withByte(trailer + 31, 4)},
      {"a table past the trailer", withByte(trailer + 31, 100)},
      {"an offset into the header", withByte(trailer - 3, 3)},
      {"an offset into the table", withByte(trailer - 1, static_cast<char>(trailer - 4))},
      {"a reference to no object", withByte(9, 5)},
      {"an array longer than the objects", withByte(8, '\xa9')},
      {"a count that is not an integer", fileOf({"\x5f\x51\x01"})},
      {"a text past the objects", fileOf({"\x55"
                                          "ab"})},
      {"ASCII that is not", fileOf({"\x52\x61\xe9"})},
      {"a low surrogate alone", fileOf({std::string("\x61\xdc\x00", 3)})},
      {"a high surrogate alone", fileOf({std::string("\x62\xd8\x3c\x00\x41", 5)})},
      {"a key that is no text", fileOf({"\xd1\x01\x02", "\x10\x01", "\x09"})},
      {"an array holding itself", cycle},
      {"an array read twice", twice},
      {"too deep", deep},
      {"a date past the year 9999",
       fileOf({std::string("\x33\x43\x00\x00\x00\x00\x00\x00\x00", 9)})},
      {"a date that is no number",
       fileOf({std::string("\x33\x7f\xf8\x00\x00\x00\x00\x00\x00", 9)})},
      {"a 16-byte integer over 64 bits", fileOf({"\x14\x01" + std::string(15, '\0')})},
      {"a set", fileOf({"\xc1\x01", "\x09"})},
      {"a UID", fileOf({std::string("\x80\x01", 2)})},
      {"null", fileOf({std::string("\x00", 1)})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(readBinaryPlist(c.bytes)) << c.name;
    EXPECT_FALSE(readPlist(c.bytes)) << c.name;
  }
}

// What a file reads as costs memory linear in its size with a small constant, however its
// objects are shared: a file whose values would cost more reads as nothing, and one within the
// bound costs what the writer says it costs.
TEST(BinaryPropertyList, ReadingCostsAtMostABoundedMultipleOfTheFile) {
  struct Case {
    const char* name;
    PlistValue value;
    bool reads;
  } cases[] = {
      // References that cost 24 bytes each from one byte of the file: past the bound from a
      // size on.
      {"a few references to one Boolean", PlistArray(1000, PlistValue(true)), true},
      {"400,000 references to one Boolean", PlistArray(400'000, PlistValue(true)), false},
      {"a long key in many dictionaries",
       PlistArray(5'000, PlistValue(PlistDictionary{{std::string(1000, 'k'), 1}})), false},
      // Ordinary settings: lists of places, notes, a text under many keys.
      {"lists of places",
       [] {
         PlistArray places;
         for (int64_t id = 1; id <= 30'000; ++id) places.push_back(id);
         return PlistValue(
             PlistDictionary{{"favoritos", places}, {"visitados", places}, {"porVisitar", places}});
       }(),
       true},
      {"notes",
       [] {
         PlistDictionary notes;
         for (int i = 0; i < 20'000; ++i) notes["notes_" + std::to_string(i)] = i % 2 ? "" : "ok";
         return PlistValue(notes);
       }(),
       true},
      {"a text under many keys",
       [] {
         PlistDictionary shared;
         for (int i = 0; i < 900; ++i) shared["k" + std::to_string(i)] = std::string(20'000, 'x');
         return PlistValue(shared);
       }(),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryPlistPlan plan;
    const std::string bytes = writeBinaryPlist(c.value, &plan);
    EXPECT_EQ(plan.bytes, bytes.size());
    EXPECT_EQ(plan.readsBack(), c.reads);
    size_t cost = 0;
    const std::optional<PlistValue> back = readBinaryPlist(bytes, &cost);
    ASSERT_EQ(back.has_value(), c.reads);
    if (!c.reads) continue;
    EXPECT_EQ(*back, c.value);
    EXPECT_EQ(cost, plan.readCost);
    EXPECT_LE(cost, 8 * bytes.size() + 256 * 1024);
  }
  // Made by hand: 30,000 references of one byte cost 720,000 bytes as values, past the bound of
  // a file of 30,050; 1,000 cost what a small file may.
  EXPECT_FALSE(readBinaryPlist(manyReferences(30'000)));
  EXPECT_EQ(readBinaryPlist(manyReferences(1000)), PlistValue(PlistArray(1000, PlistValue(true))));
}

// What an entry of the top dictionary takes: at most what it adds to a file, and exactly that
// in a file of four-byte references and offsets.
TEST(BinaryPropertyList, AnEntrysSizeIsWhatItAddsToTheFile) {
  PlistDictionary small{{"other", 1}};
  // Of four-byte references and offsets: 70,000 numbers, each its own (none shared).
  PlistArray numbers;
  for (int64_t n = 100'000; n < 170'000; ++n) numbers.push_back(n);
  PlistDictionary large{{"other", numbers}};
  const std::vector<std::pair<std::string, PlistValue>> entries = {
      {"notes_1", "<&>\x01\x02 x"},
      {"notes_22", std::string(1000, 'a')},
      {"notes_3", 3},
      {"notes_4", "é"},
      {"list", PlistArray{1, "two", PlistDictionary{{"k", NSDate{0}}}}},
  };
  for (const auto& [key, value] : entries) {
    SCOPED_TRACE(key);
    for (PlistDictionary* file : {&small, &large}) {
      const size_t before = writeBinaryPlist(*file).size();
      PlistDictionary after = *file;
      after[key] = value;
      const size_t added = writeBinaryPlist(after).size() - before;
      if (file == &small) {
        EXPECT_LE(added, binaryPlistEntrySize(key, value));
      } else {
        EXPECT_EQ(added, binaryPlistEntrySize(key, value));
      }
    }
  }
}

}  // namespace
}  // namespace platform
