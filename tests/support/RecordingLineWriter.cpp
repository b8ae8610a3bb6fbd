#include "support/RecordingLineWriter.h"

#include <gtest/gtest.h>

#include "common/json/Json.h"

namespace marvokel::test {

json::Json RecordingLineWriter::single() const {
  const auto all = lines();
  if (all.size() != 1) {
    ADD_FAILURE() << "expected one line, got " << all.size();
    return nullptr;
  }
  auto parsed = json::parse_strict(all.front());
  if (!parsed) {
    ADD_FAILURE() << "not JSON: " << all.front();
    return nullptr;
  }
  return *parsed;
}

}  // namespace marvokel::test
