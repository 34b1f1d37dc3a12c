/*
 * Pins the exact JSON text of a trace, first field by field and then as a whole file read back.
 * Each field helper returns a fragment with its own leading comma, so fragments join with + and
 * follow the time and event name that Emit writes.
 */
#include "trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::Trace;

TEST(Trace, FieldsAreFormattedAsJson) {
  // Numbers are rounded without padding: 17.7242 gives 17.724, yet 0.5 stays 0.5.
  struct Case {
    std::string have, want;
  } cases[] = {
      {Trace::HexField("ah", 0x0C), R"(,"ah":"0C")"},
      {Trace::HexField("mode", 0xFF), R"(,"mode":"FF")"},
      {Trace::NumberField("ms", 150), R"(,"ms":150)"},
      {Trace::NumberField("t", 17.7242), R"(,"t":17.724)"},
      {Trace::NumberField("x", 0.5), R"(,"x":0.5)"},
      {Trace::NumberField("x", -2), R"(,"x":-2)"},
      {Trace::TextField("path", "A:\\B\"c"), R"(,"path":"A:\\B\"c")"},
      {Trace::TextField("seq", "\x1b[m\n"), R"(,"seq":"\u001B[m\u000A")"},
      {Trace::TextField("path", "画像"), R"(,"path":"画像")"},
      {Trace::BoolField("ok", true), R"(,"ok":true)"},
      {Trace::BoolField("ok", false), R"(,"ok":false)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.have, c.want);
}

TEST(Trace, EmitsOneObjectALineWhenOpen) {
  Trace trace;
  EXPECT_FALSE(trace.On());
  trace.Emit(1, "ignored");  // off: nothing happens
  // The process id keeps test processes running at once off each other's file.
  const std::string path = testing::TempDir() + "trace_emit_" + std::to_string(getpid()) + ".jsonl";
  ASSERT_TRUE(trace.Open(path.c_str()));
  EXPECT_TRUE(trace.On());
  trace.Emit(0, "analog");
  trace.Emit(12.25, "bios", Trace::HexField("ah", 0x42) + Trace::HexField("ch", 0xC0));
  // The trace is still open here, so buffered lines must be pushed out before the file is read.
  trace.Flush();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Comparing the whole file also shows that the event emitted before Open left nothing behind.
  EXPECT_EQ(text.str(), "{\"t\":0,\"ev\":\"analog\"}\n{\"t\":12.25,\"ev\":\"bios\",\"ah\":\"42\",\"ch\":\"C0\"}\n");
  std::remove(path.c_str());
}

TEST(Trace, OpenFailsForAPathThatCannotBeCreated) {
  Trace trace;
  EXPECT_FALSE(trace.Open("/nonexistent-directory/trace.jsonl"));
  EXPECT_FALSE(trace.On());
}

}  // namespace
