#include <gtest/gtest.h>

#include "app/editor/annotations/AnnotationJson.h"
#include "common/json/Json.h"

namespace marvokel::annotations {
namespace {

using editor::Annotation;
using editor::Offset;
using json::Json;

Json parse(std::string_view text) {
  auto parsed = json::parse_strict(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Json());
}

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(AnnotationJson, EveryKindRoundTripsWithItsKeysInDeclarationOrder) {
  Annotation::Text text{"ann-7", 10, 20, "Hi", 20, "#fff", "mono", "rgba(0, 0, 0, 0.75)", 0.5, Offset{8, 4}, 4, 30};
  Annotation::Arrow arrow{"ann-6", {0, 0, 100, 0}, "#f00", 3, "double", Offset{0, 20}};
  const std::vector<std::pair<Annotation, std::vector<std::string>>> cases = {
      {Annotation::Pen{"ann-1", {1, 2, 3.5, 4}, "#FF3B30", 3}, {"type", "id", "points", "stroke", "strokeWidth"}},
      {Annotation::Highlight{"ann-2", {0, 0, 9, 9}, "#FFFF00", 0.4, 12},
       {"type", "id", "points", "fill", "opacity", "strokeWidth"}},
      {Annotation::Rectangle{"ann-3", 100, 100, -40, 30, "#000", 2, "#000"},
       {"type", "id", "x", "y", "width", "height", "stroke", "strokeWidth", "fill"}},
      {Annotation::Circle{"ann-4", 50, 50, 10, "#0f0", 2, std::nullopt},
       {"type", "id", "x", "y", "radius", "stroke", "strokeWidth"}},
      {Annotation::Line{"ann-5", {1, 2, 3, 4}, "#00f", 5}, {"type", "id", "points", "stroke", "strokeWidth"}},
      {arrow, {"type", "id", "points", "stroke", "strokeWidth", "arrowStyle", "bendOffset"}},
      {text,
       {"type", "id", "x", "y", "text", "fontSize", "fill", "fontFamily", "backgroundColor", "backgroundOpacity",
        "backgroundPadding", "backgroundRadius", "rotation"}},
      {Annotation::Number{"ann-8", 5, 6, 3, "III", "#f00", "large"},
       {"type", "id", "x", "y", "value", "displayValue", "fill", "size"}},
      {Annotation::Redact{"ann-9", 1, 2, -3, 4, "blur", 7},
       {"type", "id", "x", "y", "width", "height", "style", "intensity"}},
  };
  for (const auto& [annotation, keys] : cases) {
    const Json written = annotation_to_json(annotation);
    EXPECT_EQ(keys_of(written), keys) << written.dump();
    // Through text, as the stored documents travel.
    auto reread = read_annotation(parse(*json::write_compact(written)));
    ASSERT_TRUE(reread.has_value()) << reread.error();
    EXPECT_EQ(*reread, annotation) << written.dump();
  }
}

TEST(AnnotationJson, OffsetsAndPointsAreWrittenAsTheirJsonShapes) {
  const Json written = annotation_to_json(Annotation::Arrow{"a", {1, 2, 3, 4}, "#f00", 3, std::nullopt, Offset{5, -6}});
  EXPECT_EQ(written["points"], Json::parse("[1.0, 2.0, 3.0, 4.0]"));
  EXPECT_EQ(keys_of(written["bendOffset"]), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(written["bendOffset"]["y"], -6.0);
}

TEST(AnnotationJson, TextWithOnlyRequiredKeysReadsWithDefaultsAndWritesBackTheSameKeys) {
  auto text = read_annotation(parse(R"({"type":"text","id":"t","x":1,"y":2,"text":"a","fontSize":20,"fill":"#fff"})"));
  ASSERT_TRUE(text.has_value()) << text.error();
  const auto* t = text->get_if<Annotation::Text>();
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->font_family);
  EXPECT_FALSE(t->background_color);
  EXPECT_FALSE(t->rotation);
  EXPECT_EQ(keys_of(annotation_to_json(*text)),
            (std::vector<std::string>{"type", "id", "x", "y", "text", "fontSize", "fill"}));
}

TEST(AnnotationJson, LenientReading) {
  // Unknown keys (including other kinds' keys) are ignored; null optionals are absent; "type" may come anywhere.
  auto arrow = read_annotation(parse(
      R"({"id":"a","extra":{"deep":[1]},"radius":5,"points":[0,0,1,1],"type":"arrow","stroke":"#f00",
          "strokeWidth":3,"bendOffset":null,"arrowStyle":null})"));
  ASSERT_TRUE(arrow.has_value()) << arrow.error();
  EXPECT_EQ(*arrow, Annotation(Annotation::Arrow{"a", {0, 0, 1, 1}, "#f00", 3, std::nullopt, std::nullopt}));

  // Integral numbers are numbers; a pen may have any number of points, even none.
  auto pen = read_annotation(parse(R"({"type":"pen","id":"p","points":[],"stroke":"#000","strokeWidth":3})"));
  ASSERT_TRUE(pen.has_value()) << pen.error();
  EXPECT_TRUE(pen->get_if<Annotation::Pen>()->points.empty());
  EXPECT_EQ(pen->get_if<Annotation::Pen>()->stroke_width, 3.0);
  auto odd = read_annotation(parse(R"({"type":"pen","id":"p","points":[1,2,3],"stroke":"#000","strokeWidth":3})"));
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->get_if<Annotation::Pen>()->points.size(), 3u);

  // An offset also reads from a two-number array and ignores other keys as an object.
  auto bent = read_annotation(parse(
      R"({"type":"arrow","id":"a","points":[0,0,1,1],"stroke":"#f00","strokeWidth":3,"bendOffset":[4,5]})"));
  ASSERT_TRUE(bent.has_value()) << bent.error();
  EXPECT_EQ(bent->get_if<Annotation::Arrow>()->bend_offset, (Offset{4, 5}));
  EXPECT_EQ(read_offset(parse(R"({"y":2,"z":9,"x":1})")).value_or(Offset{}), (Offset{1, 2}));
}

TEST(AnnotationJson, PositionalArrayForm) {
  auto rect = read_annotation(parse(R"(["rectangle","r",1,2,3,4,"#000",2])"));
  ASSERT_TRUE(rect.has_value()) << rect.error();
  EXPECT_EQ(*rect, Annotation(Annotation::Rectangle{"r", 1, 2, 3, 4, "#000", 2, std::nullopt}));
  auto filled = read_annotation(parse(R"(["rectangle","r",1,2,3,4,"#000",2,"#fff"])"));
  ASSERT_TRUE(filled.has_value()) << filled.error();
  EXPECT_EQ(filled->get_if<Annotation::Rectangle>()->fill, "#fff");

  auto short_pen = read_annotation(parse(R"(["pen","p",[1,2]])"));
  ASSERT_FALSE(short_pen.has_value());
  EXPECT_EQ(short_pen.error(), "invalid length 2, expected struct variant Annotation::Pen with 4 elements");
}

TEST(AnnotationJson, ErrorMessages) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {R"({"id":"p","points":[],"stroke":"#000","strokeWidth":3})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"({"type":"Pen","id":"p"})",
       "unknown variant `Pen`, expected one of `pen`, `highlight`, `rectangle`, `circle`, `line`, `arrow`, "
       "`text`, `number`, `redact`"},
      {R"({"type":3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"type":"pen","id":"p","stroke":"#000","strokeWidth":3})", "missing field `points`"},
      {R"({"type":"pen","id":"p","points":[],"stroke":"#000","strokeWidth":"3"})",
       "invalid type: string \"3\", expected f64"},
      {R"({"type":"pen","id":"p","points":[1,"2"],"stroke":"#000","strokeWidth":3})",
       "invalid type: string \"2\", expected f64"},
      {R"({"type":"pen","id":"p","points":{},"stroke":"#000","strokeWidth":3})", "invalid type: map, expected a sequence"},
      {R"({"type":"rectangle","id":"r","x":1,"y":2,"width":3,"height":4,"stroke":null,"strokeWidth":2})",
       "invalid type: null, expected a string"},
      {R"({"type":"line","id":"l","points":[1,2,3],"stroke":"#000","strokeWidth":3})",
       "invalid length 3, expected an array of length 4"},
      {R"({"type":"arrow","id":"l","points":[1,2,3,4,5],"stroke":"#000","strokeWidth":3})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"type":"arrow","id":"a","points":[0,0,1,1],"stroke":"#f00","strokeWidth":3,"bendOffset":{"x":1}})",
       "missing field `y`"},
      {R"({"type":"arrow","id":"a","points":[0,0,1,1],"stroke":"#f00","strokeWidth":3,"bendOffset":[1]})",
       "invalid length 1, expected struct Offset with 2 elements"},
      {R"({"type":"arrow","id":"a","points":[0,0,1,1],"stroke":"#f00","strokeWidth":3,"bendOffset":[1,2,3]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"type":"arrow","id":"a","points":[0,0,1,1],"stroke":"#f00","strokeWidth":3,"bendOffset":true})",
       "invalid type: boolean `true`, expected struct Offset"},
      {R"("pen")", "invalid type: string \"pen\", expected internally tagged enum Annotation"},
      {R"(2.5)", "invalid type: floating point `2.5`, expected internally tagged enum Annotation"},
  };
  for (const auto& [text, message] : cases) {
    auto read = read_annotation(parse(text));
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error(), message) << text;
  }
}

TEST(AnnotationJson, ListFailsWholeOnItsFirstBadElement) {
  auto list = read_annotation_list(parse(R"([
      {"type":"number","id":"n1","x":1,"y":1,"value":1,"displayValue":"1","fill":"#f00","size":"small"},
      {"type":"number","id":"n2","x":1,"y":1,"value":2,"fill":"#f00","size":"small"},
      {"type":"nope"}])"));
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), "missing field `displayValue`");
  EXPECT_EQ(read_annotation_list(parse("{}")).error(), "invalid type: map, expected a sequence");
}

TEST(AnnotationJson, WriteAddsTheListUnderAnnotationsInOrder) {
  const editor::AnnotationList list = {Annotation::Redact{"b", 0, 0, 1, 1, "blackout", 5},
                                       Annotation::Line{"a", {0, 0, 1, 1}, "#000", 1}};
  Json document = Json::object();
  document["version"] = 1;
  write_annotation(document, list);
  ASSERT_TRUE(document["annotations"].is_array());
  EXPECT_EQ(document["annotations"][0]["id"], "b");
  EXPECT_EQ(document["annotations"][1]["id"], "a");
  auto back = read_annotation_list(document["annotations"]);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, list);
}

}  // namespace
}  // namespace marvokel::annotations
