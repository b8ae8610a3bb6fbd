#include "common/json/PathFields.h"

#include <array>

#include <gtest/gtest.h>

#include "common/json/RecordFields.h"

namespace marvokel::json {
namespace {

// Settings and stored records share the readers; each words a wrong value
// its own way, and both words must stay as they were.
TEST(FieldWording, OneWrongValueInTheWordsOfEachFamily) {
  struct Case {
    const char* text;
    const char* settings_error;  // empty: reads
    const char* record_error;
  };
  const Case cases[] = {
      {R"("1")", "frame.rate: expected a number, found string", "invalid type: string \"1\", expected f64"},
      {R"(null)", "frame.rate: expected a number, found null", "invalid type: null, expected f64"},
      {R"(true)", "frame.rate: expected a number, found boolean", "invalid type: boolean `true`, expected f64"},
      {R"(2.5)", "", ""},
      {R"(7)", "", ""},
  };
  for (const Case& c : cases) {
    const Json value = Json::parse(c.text);
    std::string settings_error;
    try {
      fields::read_number(value, "frame.rate");
    } catch (const fields::ReadError& e) {
      settings_error = e.what();
    }
    EXPECT_EQ(settings_error, c.settings_error) << c.text;
    double number = 0;
    const ReadResult read = read_number(&value, number);
    EXPECT_EQ(read ? std::string() : read.error(), c.record_error) << c.text;
  }
}

TEST(FieldWording, TextFlagsAndObjects) {
  auto settings_error = [](auto read) -> std::string {
    try {
      read();
    } catch (const fields::ReadError& e) {
      return e.what();
    }
    return "";
  };
  const Json one = 1, null;
  EXPECT_EQ(settings_error([&] { fields::read_text(one, "a.b"); }), "a.b: expected a string, found number");
  EXPECT_EQ(settings_error([&] { fields::read_optional_text(one, "a.b"); }), "a.b: expected a string, found number");
  EXPECT_EQ(fields::read_optional_text(null, "a.b"), std::nullopt);
  EXPECT_EQ(settings_error([&] { fields::read_bool(one, "a.b"); }), "a.b: expected a boolean, found number");
  EXPECT_EQ(settings_error([&] { fields::for_each_member(one, "a", [](const std::string&, const Json&) {}); }),
            "a: expected an object, found number");

  const ReadResult not_object = for_each_member(one, "struct Frame", [](const std::string&, const Json&) {
    return ReadResult{};
  });
  ASSERT_FALSE(not_object);
  EXPECT_EQ(not_object.error(), "invalid type: integer `1`, expected struct Frame");
}

TEST(RecordFields, MembersInDocumentOrderUntilTheFirstError) {
  const Json value = Json::parse(R"({"a":1,"b":"x","c":2})");
  std::vector<std::string> keys;
  const ReadResult read = for_each_member(value, "struct R", [&](const std::string& key, const Json& v) -> ReadResult {
    keys.push_back(key);
    double number = 0;
    return read_number(&v, number);
  });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid type: string \"x\", expected f64");
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}

TEST(RecordFields, TextLists) {
  struct Case {
    const char* text;
    std::vector<std::string> texts;
    const char* error;  // empty: reads
  };
  const Case cases[] = {
      {R"(["#fff","#000"])", {"#fff", "#000"}, ""},
      {R"([])", {}, ""},
      {R"("#fff")", {"kept"}, "invalid type: string \"#fff\", expected a sequence"},
      {R"(["#fff",1])", {"kept"}, "invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : cases) {
    const Json value = Json::parse(c.text);
    std::vector<std::string> out{"kept"};
    const ReadResult read = read_text_list(&value, out);
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.text;
    EXPECT_EQ(out, c.texts) << c.text;
  }
  std::vector<std::string> untouched{"kept"};
  EXPECT_TRUE(read_text_list(nullptr, untouched));
  EXPECT_EQ(untouched, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace marvokel::json
