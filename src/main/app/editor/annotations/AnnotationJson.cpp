#include "app/editor/annotations/AnnotationJson.h"

#include <array>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/json/Json.h"
#include "common/json/ReadErrors.h"

namespace marvokel::annotations {

using editor::Annotation;
using editor::AnnotationKind;
using editor::Offset;
using json::Json;

namespace {

using Error = std::optional<std::string>;

constexpr std::array<std::string_view, 9> kKindNames = {"Pen",   "Highlight", "Rectangle", "Circle", "Line",
                                                        "Arrow", "Text",      "Number",    "Redact"};
constexpr std::array<std::string_view, 9> kTags = {"pen",  "highlight", "rectangle", "circle", "line",
                                                   "arrow", "text",     "number",    "redact"};

std::expected<double, std::string> read_number(const Json& value) {
  if (!value.is_number()) return std::unexpected(json::invalid_type(value, "f64"));
  return value.get<double>();
}

std::expected<std::string, std::string> read_text(const Json& value) {
  if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<std::vector<double>, std::string> read_number_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<double> numbers;
  numbers.reserve(value.size());
  for (const Json& element : value) {
    auto number = read_number(element);
    if (!number) return std::unexpected(number.error());
    numbers.push_back(*number);
  }
  return numbers;
}

std::expected<std::array<double, 4>, std::string> read_four_numbers(const Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "an array of length 4"));
  std::array<double, 4> numbers{};
  std::size_t count = 0;
  for (const Json& element : value) {
    if (count == 4) return std::unexpected(json::invalid_length(value.size(), "fewer elements in array"));
    auto number = read_number(element);
    if (!number) return std::unexpected(number.error());
    numbers[count++] = *number;
  }
  if (count < 4) return std::unexpected(json::invalid_length(count, "an array of length 4"));
  return numbers;
}

// One key of a kind: how it is read into the kind and written from it.
template <typename K>
struct FieldSpec {
  std::string_view key;
  bool optional = false;
  std::function<Error(const Json&, K&)> read;
  // Null when an optional field is absent.
  std::function<Json(const K&)> write;
};

template <typename K, typename T, typename Reader>
FieldSpec<K> required(std::string_view key, T K::* member, Reader reader) {
  return {key, false,
          [member, reader](const Json& value, K& kind) -> Error {
            auto read = reader(value);
            if (!read) return read.error();
            kind.*member = std::move(*read);
            return std::nullopt;
          },
          [member](const K& kind) -> Json { return Json(kind.*member); }};
}

template <typename K, typename T, typename Reader, typename Writer>
FieldSpec<K> optional(std::string_view key, std::optional<T> K::* member, Reader reader, Writer writer) {
  return {key, true,
          [member, reader](const Json& value, K& kind) -> Error {
            if (value.is_null()) {
              kind.*member = std::nullopt;
              return std::nullopt;
            }
            auto read = reader(value);
            if (!read) return read.error();
            kind.*member = std::move(*read);
            return std::nullopt;
          },
          [member, writer](const K& kind) -> Json { return (kind.*member) ? writer(*(kind.*member)) : Json(nullptr); }};
}

template <typename K>
FieldSpec<K> number(std::string_view key, double K::* member) {
  return required(key, member, read_number);
}
template <typename K>
FieldSpec<K> text(std::string_view key, std::string K::* member) {
  return required(key, member, read_text);
}
template <typename K>
FieldSpec<K> optional_text(std::string_view key, std::optional<std::string> K::* member) {
  return optional(key, member, read_text, [](const std::string& v) { return Json(v); });
}
template <typename K>
FieldSpec<K> optional_number(std::string_view key, std::optional<double> K::* member) {
  return optional(key, member, read_number, [](double v) { return Json(v); });
}
template <typename K>
FieldSpec<K> optional_offset(std::string_view key, std::optional<Offset> K::* member) {
  return optional(key, member, read_offset, offset_to_json);
}
template <typename K>
FieldSpec<K> point_list(std::string_view key, std::vector<double> K::* member) {
  return required(key, member, read_number_list);
}
template <typename K>
FieldSpec<K> four_points(std::string_view key, std::array<double, 4> K::* member) {
  return required(key, member, read_four_numbers);
}

template <typename K>
const std::vector<FieldSpec<K>>& fields();

template <>
const std::vector<FieldSpec<Annotation::Pen>>& fields() {
  using K = Annotation::Pen;
  static const std::vector<FieldSpec<K>> specs = {text("id", &K::id), point_list("points", &K::points),
                                                  text("stroke", &K::stroke), number("strokeWidth", &K::stroke_width)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Highlight>>& fields() {
  using K = Annotation::Highlight;
  static const std::vector<FieldSpec<K>> specs = {text("id", &K::id), point_list("points", &K::points),
                                                  text("fill", &K::fill), number("opacity", &K::opacity),
                                                  number("strokeWidth", &K::stroke_width)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Rectangle>>& fields() {
  using K = Annotation::Rectangle;
  static const std::vector<FieldSpec<K>> specs = {
      text("id", &K::id),          number("x", &K::x),
      number("y", &K::y),          number("width", &K::width),
      number("height", &K::height), text("stroke", &K::stroke),
      number("strokeWidth", &K::stroke_width), optional_text("fill", &K::fill)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Circle>>& fields() {
  using K = Annotation::Circle;
  static const std::vector<FieldSpec<K>> specs = {
      text("id", &K::id),        number("x", &K::x),          number("y", &K::y),
      number("radius", &K::radius), text("stroke", &K::stroke), number("strokeWidth", &K::stroke_width),
      optional_text("fill", &K::fill)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Line>>& fields() {
  using K = Annotation::Line;
  static const std::vector<FieldSpec<K>> specs = {text("id", &K::id), four_points("points", &K::points),
                                                  text("stroke", &K::stroke), number("strokeWidth", &K::stroke_width)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Arrow>>& fields() {
  using K = Annotation::Arrow;
  static const std::vector<FieldSpec<K>> specs = {
      text("id", &K::id),
      four_points("points", &K::points),
      text("stroke", &K::stroke),
      number("strokeWidth", &K::stroke_width),
      optional_text("arrowStyle", &K::arrow_style),
      optional_offset("bendOffset", &K::bend_offset)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Text>>& fields() {
  using K = Annotation::Text;
  static const std::vector<FieldSpec<K>> specs = {
      text("id", &K::id),
      number("x", &K::x),
      number("y", &K::y),
      text("text", &K::text),
      number("fontSize", &K::font_size),
      text("fill", &K::fill),
      optional_text("fontFamily", &K::font_family),
      optional_text("backgroundColor", &K::background_color),
      optional_number("backgroundOpacity", &K::background_opacity),
      optional_offset("backgroundPadding", &K::background_padding),
      optional_number("backgroundRadius", &K::background_radius),
      optional_number("rotation", &K::rotation)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Number>>& fields() {
  using K = Annotation::Number;
  static const std::vector<FieldSpec<K>> specs = {
      text("id", &K::id),     number("x", &K::x),   number("y", &K::y),
      number("value", &K::value), text("displayValue", &K::display_value), text("fill", &K::fill),
      text("size", &K::size)};
  return specs;
}

template <>
const std::vector<FieldSpec<Annotation::Redact>>& fields() {
  using K = Annotation::Redact;
  static const std::vector<FieldSpec<K>> specs = {
      text("id", &K::id),        number("x", &K::x),          number("y", &K::y),
      number("width", &K::width), number("height", &K::height), text("style", &K::style),
      number("intensity", &K::intensity)};
  return specs;
}

// The object form: each declared key read once; unknown keys ignored.
template <typename K>
std::expected<Annotation, std::string> read_object_fields(const std::vector<std::pair<std::string, const Json*>>& entries) {
  K kind{};
  const auto& specs = fields<K>();
  std::vector<bool> seen(specs.size(), false);
  for (const auto& [key, value] : entries) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
      if (specs[i].key != key) continue;
      if (seen[i]) return std::unexpected(json::duplicate_field(key));
      seen[i] = true;
      if (Error error = specs[i].read(*value, kind)) return std::unexpected(*error);
    }
  }
  for (std::size_t i = 0; i < specs.size(); ++i)
    if (!seen[i] && !specs[i].optional) return std::unexpected(json::missing_field(specs[i].key));
  return Annotation(std::move(kind));
}

// The positional form: fields in declaration order after the tag; trailing
// optional fields may be left off.
template <typename K>
std::expected<Annotation, std::string> read_array_fields(const Json& array) {
  const std::string_view name = kKindNames[Annotation::Data(K{}).index()];
  K kind{};
  const auto& specs = fields<K>();
  const std::size_t given = array.size() - 1;
  if (given > specs.size()) return std::unexpected(json::invalid_length(array.size(), "fewer elements in array"));
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (i >= given) {
      if (specs[i].optional) continue;
      return std::unexpected(json::invalid_length(
          given, fmt::format("struct variant Annotation::{} with {} elements", name, specs.size())));
    }
    if (Error error = specs[i].read(array[i + 1], kind)) return std::unexpected(*error);
  }
  return Annotation(std::move(kind));
}

using EntryList = std::vector<std::pair<std::string, const Json*>>;

template <std::size_t I = 0>
std::expected<Annotation, std::string> read_kind(std::size_t index, const EntryList* entries, const Json* array) {
  if constexpr (I < std::variant_size_v<Annotation::Data>) {
    if (index != I) return read_kind<I + 1>(index, entries, array);
    using K = std::variant_alternative_t<I, Annotation::Data>;
    return entries ? read_object_fields<K>(*entries) : read_array_fields<K>(*array);
  } else {
    return std::unexpected(std::string("unknown annotation kind"));
  }
}

std::expected<std::size_t, std::string> read_tag(const Json& tag) {
  if (!tag.is_string()) return std::unexpected(json::invalid_type(tag, "variant identifier"));
  const std::string& name = tag.get_ref<const std::string&>();
  for (std::size_t i = 0; i < kTags.size(); ++i)
    if (kTags[i] == name) return i;
  return std::unexpected(json::unknown_variant(name, kTags));
}

}  // namespace

std::expected<Annotation, std::string> read_annotation(const Json& value) {
  if (value.is_object()) {
    std::optional<std::size_t> tag;
    EntryList entries;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "type") {
        if (tag) return std::unexpected(json::duplicate_field("type"));
        auto read = read_tag(it.value());
        if (!read) return std::unexpected(read.error());
        tag = *read;
      } else {
        entries.emplace_back(it.key(), &it.value());
      }
    }
    if (!tag) return std::unexpected(json::missing_field("type"));
    return read_kind(*tag, &entries, nullptr);
  }
  if (value.is_array()) {
    if (value.empty()) return std::unexpected(json::missing_field("type"));
    auto tag = read_tag(value.front());
    if (!tag) return std::unexpected(tag.error());
    return read_kind(*tag, nullptr, &value);
  }
  return std::unexpected(json::invalid_type(value, "internally tagged enum Annotation"));
}

std::expected<editor::AnnotationList, std::string> read_annotation_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
  editor::AnnotationList list;
  list.reserve(value.size());
  for (const Json& element : value) {
    auto annotation = read_annotation(element);
    if (!annotation) return std::unexpected(annotation.error());
    list.push_back(std::move(*annotation));
  }
  return list;
}

Json annotation_to_json(const Annotation& annotation) {
  Json out = Json::object();
  out["type"] = std::string(editor::kind_tag(annotation.kind()));
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        for (const FieldSpec<K>& spec : fields<K>()) {
          Json value = spec.write(kind);
          if (spec.optional && value.is_null()) continue;
          out[std::string(spec.key)] = std::move(value);
        }
      },
      annotation.data);
  return out;
}

Json annotation_list_to_json(const editor::AnnotationList& annotations) {
  Json out = Json::array();
  for (const Annotation& annotation : annotations) out.push_back(annotation_to_json(annotation));
  return out;
}

void write_annotation(Json& object, const editor::AnnotationList& annotations) {
  object["annotations"] = annotation_list_to_json(annotations);
}

std::expected<Offset, std::string> read_offset(const Json& value) {
  if (value.is_object()) {
    std::optional<double> x, y;
    for (auto it = value.begin(); it != value.end(); ++it) {
      std::optional<double>* slot = it.key() == "x" ? &x : it.key() == "y" ? &y : nullptr;
      if (!slot) continue;
      if (*slot) return std::unexpected(json::duplicate_field(it.key()));
      auto number = read_number(it.value());
      if (!number) return std::unexpected(number.error());
      *slot = *number;
    }
    if (!x) return std::unexpected(json::missing_field("x"));
    if (!y) return std::unexpected(json::missing_field("y"));
    return Offset{*x, *y};
  }
  if (value.is_array()) {
    if (value.size() > 2) return std::unexpected(json::invalid_length(value.size(), "fewer elements in array"));
    std::array<double, 2> xy{};
    for (std::size_t i = 0; i < value.size(); ++i) {
      auto number = read_number(value[i]);
      if (!number) return std::unexpected(number.error());
      xy[i] = *number;
    }
    if (value.size() < 2) return std::unexpected(json::invalid_length(value.size(), "struct Offset with 2 elements"));
    return Offset{xy[0], xy[1]};
  }
  return std::unexpected(json::invalid_type(value, "struct Offset"));
}

Json offset_to_json(const Offset& offset) {
  Json out = Json::object();
  out["x"] = offset.x;
  out["y"] = offset.y;
  return out;
}

}  // namespace marvokel::annotations
