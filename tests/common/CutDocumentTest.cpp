#include "common/json/CutDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/json/Json.h"

namespace marvokel::json {
namespace {

// As the recorder writes them: a head, one record per line, a closing meta block.
const std::string kCursor =
    "{\n"
    "  \"recordingArea\": {\n"
    "    \"width\": 1920,\n"
    "    \"height\": 1080\n"
    "  },\n"
    "  \"events\": [\n"
    "    {\"timestamp\":0.000,\"x\":0.5000,\"y\":0.5000,\"type\":\"move\",\"cursor\":\"arrow\"},\n"
    "    {\"timestamp\":1.250,\"x\":0.2500,\"y\":0.7500,\"type\":\"down\",\"button\":\"left\"},\n"
    "    {\"timestamp\":1.302,\"x\":0.2500,\"y\":0.7500,\"type\":\"up\",\"button\":\"left\",\"cursor\":\"iBeam\"}\n"
    "  ],\n"
    "  \"meta\": {\n"
    "    \"startTime\": \"2026-12-18T07:16:41.305Z\",\n"
    "    \"duration\": 6.020,\n"
    "    \"sampleRate\": 0\n"
    "  }\n"
    "}";

const std::string kKeys =
    "{\n"
    "  \"events\": [\n"
    "    {\"timestamp\":0.512,\"key\":\"\\\\\",\"keyCode\":42,\"modifiers\":[\"command\",\"shift\"],\"type\":\"down\"},\n"
    "    {\"timestamp\":0.601,\"key\":\"]\",\"keyCode\":30,\"modifiers\":[],\"type\":\"up\"}\n"
    "  ],\n"
    "  \"meta\": {\n"
    "    \"startTime\": \"2026-12-18T07:16:41.305Z\",\n"
    "    \"duration\": 1.774,\n"
    "    \"sampleRate\": 1\n"
    "  }\n"
    "}";

// Ends (one past the closing brace) of the lines that hold `prefix`.
std::vector<std::size_t> recordEnds(const std::string& text, const std::string& prefix) {
  std::vector<std::size_t> ends;
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
    ends.push_back(text.find('}', text.find("\"type\"", at)) + 1);
  return ends;
}

// Wherever a writer dies, what is mended holds exactly the records it had
// finished and nothing of the one it was writing, and it parses strictly.
TEST(CutDocument, EveryCutKeepsTheWholeRecordsBeforeIt) {
  for (const std::string* document : {&kCursor, &kKeys}) {
    const std::vector<std::size_t> events = recordEnds(*document, "    {\"timestamp\"");
    const std::size_t eventsOpen = document->find("\"events\": [") + 11;
    const std::size_t areaEnd = document->find("  },") + 3;
    const bool cursor = document == &kCursor;
    const std::size_t metaEnd = document->rfind("  }") + 3;
    for (std::size_t length = 0; length < document->size(); ++length) {
      const std::string cut = document->substr(0, length);
      const auto mended = close_cut_document(cut);
      const bool anythingWhole = length >= eventsOpen || (cursor && length >= areaEnd);
      ASSERT_EQ(mended.has_value(), anythingWhole) << length << ": " << cut;
      if (!mended) continue;
      const auto parsed = parse_strict(*mended);
      ASSERT_TRUE(parsed) << parsed.error() << "\n" << *mended;
      EXPECT_EQ(parsed->contains("recordingArea"), cursor && length >= areaEnd) << length;
      if (length < eventsOpen) {
        EXPECT_FALSE(parsed->contains("events")) << length;
        continue;
      }
      const std::size_t whole = std::count_if(events.begin(), events.end(), [&](std::size_t end) { return end <= length; });
      EXPECT_EQ((*parsed)["events"].size(), whole) << length << ": " << *mended;
      EXPECT_EQ(parsed->contains("meta"), length >= metaEnd) << "only a whole meta block is kept (" << length << ")";
    }
    EXPECT_EQ(close_cut_document(*document), std::nullopt) << "a whole document needs no mending";
  }
}

TEST(CutDocument, TextThatIsNoRecordDocumentIsLeftAlone) {
  for (const char* text : {"", "   ", "[{\"a\":1},", "\"events\"", "{\"a\": [}", "{\"a\": {\"b\": [1, 2]"})
    EXPECT_EQ(close_cut_document(text), std::nullopt) << text;
  // Braces and brackets inside strings are text.
  EXPECT_EQ(close_cut_document("{\"events\": [{\"key\":\"}]\"},{\"key\":\"{"), "{\"events\": [{\"key\":\"}]\"}]}");
}

}  // namespace
}  // namespace marvokel::json
