#include "common/json/PrettyWriter.h"
#include "common/json/Json.h"
#include "common/json/RyuLayout.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace marvokel::json {
namespace {

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void write_string(std::string& out, const std::string& text) {
  // nlohmann's escaping: the standard escapes, \u00XX for other control
  // characters, invalid UTF-8 replaced.
  out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

enum class FloatLayout { classic, ryu };

void write_value(std::string& out, const Json& value, int depth, FloatLayout layout) {
  switch (value.type()) {
    case Json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ",\n";
        first = false;
        indent(out, depth + 1);
        write_string(out, key);
        out += ": ";
        write_value(out, member, depth + 1, layout);
      }
      out += '\n';
      indent(out, depth);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ",\n";
        first = false;
        indent(out, depth + 1);
        write_value(out, item, depth + 1, layout);
      }
      out += '\n';
      indent(out, depth);
      out += ']';
      return;
    }
    case Json::value_t::string:
      write_string(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::number_float:
      out += layout == FloatLayout::ryu ? format_float_ryu(value.get<double>()) : format_float(value.get<double>());
      return;
    default:  // null, booleans, integers
      out += value.dump();
      return;
  }
}

// The shortest round-trip significant digits of a finite, non-zero value and
// the position of the decimal point relative to them (digits before it).
std::pair<std::string, int> shortest_digits(double value) {
  // std::to_chars gives them in the form "-d.ddde+XX".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return {std::move(digits), exponent + 1};
}

}  // namespace

std::string format_float(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const auto [digits, point] = shortest_digits(value);
  const int n = static_cast<int>(digits.size());

  std::string out = value < 0 ? "-" : "";
  if (point >= n && point <= 15) {  // whole number
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    out += ".0";
  } else if (point > 0 && point <= 15) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -4 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    const int shown = point - 1;
    out += shown < 0 ? "e-" : "e+";
    const int magnitude = std::abs(shown);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  }
  return out;
}

std::string format_float_ryu(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const auto [digits, point] = shortest_digits(value);
  const int n = static_cast<int>(digits.size());

  std::string out = value < 0 ? "-" : "";
  if (point >= n && point <= 16) {  // whole number
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

std::string write_pretty(const Json& value) {
  std::string out;
  write_value(out, value, 0, FloatLayout::classic);
  return out;
}

std::string write_pretty_ryu(const Json& value) {
  std::string out;
  write_value(out, value, 0, FloatLayout::ryu);
  return out;
}

}  // namespace marvokel::json
