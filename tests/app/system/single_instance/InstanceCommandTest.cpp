// The wire form of instance commands and the file-URL rule.
#include "app/system/single_instance/FileUrl.h"
#include "app/system/single_instance/InstanceCommand.h"

#include <gtest/gtest.h>

namespace marvokel::single_instance {
namespace {

TEST(InstanceCommand, WireFormsAndRoundTrip) {
  struct Case {
    InstanceCommand command;
    std::string wire;
  };
  const Case cases[] = {
      {Activate{}, R"("Activate")"},
      {OpenPaths{{"/tmp/a b.png", "/home/u/é.mov"}}, R"({"OpenPaths":["/tmp/a b.png","/home/u/é.mov"]})"},
      {OpenPaths{}, R"({"OpenPaths":[]})"},
      {Intent{"capture-area", std::nullopt}, R"({"Intent":{"id":"capture-area","extra":null}})"},
      {Intent{"open-settings", "cloud"}, R"({"Intent":{"id":"open-settings","extra":"cloud"}})"},
      {Intent{"x\"y", "a\\b"}, R"({"Intent":{"id":"x\"y","extra":"a\\b"}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_command(c.command), c.wire);
    EXPECT_EQ(decode_command(c.wire), c.command) << c.wire;
  }
}

TEST(InstanceCommand, ReadingAcceptsWhatTheFormAllows) {
  struct Case {
    const char* wire;
    InstanceCommand command;
  };
  const Case cases[] = {
      {R"({"Intent":{"id":"history"}})", Intent{"history", std::nullopt}},
      {R"({"Intent":{"extra":"x","id":"pin","other":[1,2]}})", Intent{"pin", "x"}},
      // Repeats of keys that are ignored anyway are ignored with them.
      {R"({"Intent":{"id":"pin","other":1,"other":2}})", Intent{"pin", std::nullopt}},
      {R"({"Intent":{"id":"pin","extra":"x","more":{"a":1,"a":2}}})", Intent{"pin", "x"}},
      {" \n\"Activate\"\t ", Activate{}},
      {R"({"OpenPaths":["\/a"]})", OpenPaths{{"/a"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_command(c.wire), c.command) << c.wire;
}

TEST(InstanceCommand, ReadingRejectsEverythingElse) {
  const char* cases[] = {
      R"("OpenPaths")",
      R"("Intent")",
      R"("activate")",
      R"("Quit")",
      R"({"Activate":null})",
      R"({"Intent":{"id":"a","id":"b"}})",
      R"({"Intent":{"id":"a","extra":"x","extra":null}})",
      R"({"Intent":{"extra":"x"}})",
      R"({"Intent":{"id":5}})",
      R"({"Intent":{"id":"a","extra":5}})",
      R"({"Intent":["a"]})",
      R"({"OpenPaths":"/a"})",
      R"({"OpenPaths":["/a",3]})",
      R"({"OpenPaths":[],"Intent":{"id":"a"}})",
      R"({"Intent":{"id":"a"},"Intent":{"id":"a"}})",
      R"({"OpenPaths":["/a"],"OpenPaths":["/a"]})",
      R"({})",
      R"("Activate" x)",
      R"("Activate""Activate")",
      "",
      "[",
      "null",
  };
  for (const char* wire : cases) EXPECT_FALSE(decode_command(wire)) << wire;
}

TEST(FileUrl, ConvertsOnlyUsableLocalFileUrls) {
  struct Case {
    const char* argument;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///Users/a/b%20c.png", "/Users/a/b c.png"},
      {"file://localhost/tmp/x.png", "/tmp/x.png"},
      {"file://LocalHost/tmp/x.png", "/tmp/x.png"},
      {"file:///", "/"},
      {"file://C:/dir/x.png", "/C:/dir/x.png"},
      {"file://example.com/tmp/x.png", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file://", std::nullopt},
      {"file:///a/../etc/passwd", std::nullopt},
      {"file:///a/..", std::nullopt},
      {"file:///a/%2E%2E/b", std::nullopt},  // decoded first, then checked
      {"file:///a/..b/c", "/a/..b/c"},
      {"file:///a%2Fb", "/a/b"},
      {"file:///100%", "/100%"},
      {"file:///100%2", "/100%2"},
      {"file:///a%zzb", "/a%zzb"},
      {"file:///a%+41", "/a\x04" "1"},  // "+4" reads as the byte 0x04
      {"file:///%C3%A9.png", "/é.png"},
      {"file:///%FF.png", std::nullopt},          // not UTF-8 once decoded
      {"file:///etc/passwd%00.png", std::nullopt},  // would cut the path short
      {"FILE:///tmp/x.png", std::nullopt},
      {"/tmp/x.png", std::nullopt},
      {"http://localhost/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(path_from_argument(c.argument), c.path) << c.argument;
}

}  // namespace
}  // namespace marvokel::single_instance
