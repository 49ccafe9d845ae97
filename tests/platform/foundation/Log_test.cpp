/*
 * Tests debugForm, which wraps a string in quotes and escapes quotes, backslashes and control
 * characters, and fromDebugForm, which reverses it or gives nullopt for ill-formed input, plus
 * nested LogCapture scopes.
 */
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Log, DebugFormQuotesAndEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a \"q\" b", "\"a \\\"q\\\" b\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\tnl\ncr\r", "\"tab\\tnl\\ncr\\r\""},
      {std::string("nul\x01", 4), "\"nul\\u{1}\""},
      {"ñandú", "\"ñandú\""},
  };
  // Each case is checked both ways, so every pair must round-trip exactly.
  for (const Case& c : cases) {
    EXPECT_EQ(debugForm(c.in), c.out) << c.in;
    EXPECT_EQ(fromDebugForm(c.out), c.in) << c.out;
  }
}

TEST(Log, WhatIsNotADebugFormReadsAsNothing) {
  for (std::string_view form :
       {"", "\"", "plain", "\"open", "\"a\"b\"", "\"trailing\\\"", "\"\\x\"", "\"\\u{}\"",
        "\"\\u{1\"", "\"\\u{zz}\"", "\"\\u{80}\"", "\"\\u{123}\""})
    EXPECT_EQ(fromDebugForm(form), std::nullopt) << form;
}

TEST(Log, CaptureCollectsLinesAndNests) {
  LogCapture outer;
  log("one");
  {
    // While the inner capture is alive it takes the line, so the outer capture never sees "two".
    LogCapture inner;
    debugLog("two");
    EXPECT_EQ(inner.text(), "\"two\"");
  }
  log("three");
  EXPECT_EQ(outer.text(), "one\nthree");
}

}  // namespace
}  // namespace platform
