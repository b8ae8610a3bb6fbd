#include "common/protocol/WireRecords.h"

#include <limits>

#include <gtest/gtest.h>

namespace marvokel::protocol {
namespace {

using json::Json;

TEST(ParseRequest, ReadsTheFourKeysAndIgnoresOthers) {
  auto r = parseRequest(R"({"id":"a","module":"m","method":"x","extra":[1],"params":{"n":3.0,"s":"v"}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "a");
  EXPECT_EQ(r->module, "m");
  EXPECT_EQ(r->method, "x");
  ASSERT_TRUE(r->params);
  EXPECT_EQ(r->params->at("n").intValue(), 3);
  EXPECT_EQ(r->params->at("s").string(), "v");
}

TEST(ParseRequest, ParamsAbsentNullOrEmpty) {
  auto absent = parseRequest(R"({"id":"a","module":"m","method":"x"})");
  auto null = parseRequest(R"({"id":"a","module":"m","method":"x","params":null})");
  auto empty = parseRequest(R"({"id":"a","module":"m","method":"x","params":{}})");
  ASSERT_TRUE(absent && null && empty);
  EXPECT_FALSE(absent->params);
  EXPECT_FALSE(null->params);
  ASSERT_TRUE(empty->params);
  EXPECT_TRUE(empty->params->empty());
}

TEST(ParseRequest, AnythingButAWholeRequestObjectIsNoRequest) {
  const char* bad[] = {
      "xyz",
      "[]",
      "\"text\"",
      R"({"id":1,"module":"m","method":"x"})",
      R"({"id":null,"module":"m","method":"x"})",
      R"({"module":"m","method":"x"})",
      R"({"id":"a","module":"m","method":"x"} trailing)",
      // A readable id does not make the line a request.
      R"({"id":"a","module":"m"})",
      R"({"id":"a","method":"x"})",
      R"({"id":"a","module":null,"method":"x"})",
      R"({"id":"a","module":["m"],"method":"x"})",
      R"({"id":"a","module":"m","method":7})",
      R"({"id":"a","module":"m","method":"x","params":[]})",
      R"({"id":"a","module":"m","method":"x","params":"p"})",
      R"({"id":"a","module":"m","method":"x","params":0})",
      // A key given twice leaves it open which value was meant.
      R"({"id":"a","id":"b","module":"m","method":"x"})",
      R"({"id":"a","module":"m","method":"x","params":{"k":1,"k":2}})",
  };
  for (const char* line : bad) EXPECT_FALSE(parseRequest(line)) << line;
  EXPECT_EQ(encodeLine(parseErrorResponse()).value(),
            R"({"id":"unknown","success":false,"error":{"code":"PARSE_ERROR","message":"Failed to parse request"}})");
}

TEST(EncodeLine, ResponsesCarryResultOrErrorNeverBoth) {
  EXPECT_EQ(encodeLine(successResponse("a")).value(), R"({"id":"a","success":true})");
  EXPECT_EQ(encodeLine(successResponse("a", Json{{"pong", true}})).value(),
            R"({"id":"a","success":true,"result":{"pong":true}})");
  EXPECT_EQ(encodeLine(errorResponse("b", "INVALID_PARAMS", "bad x")).value(),
            R"({"id":"b","success":false,"error":{"code":"INVALID_PARAMS","message":"bad x"}})");
  EXPECT_EQ(encodeLine(successResponse("p", Json{{"path", "/a/b"}})).value(),
            R"({"id":"p","success":true,"result":{"path":"\/a\/b"}})");
}

TEST(EncodeLine, EventsLeaveOutMissingData) {
  EXPECT_EQ(encodeLine(Event{"m:e", std::nullopt}).value(), R"({"event":"m:e"})");
  EXPECT_EQ(encodeLine(Event{"m:e", Json{{"v", 1.5}}}).value(), R"({"event":"m:e","data":{"v":1.5}})");
}

TEST(EncodeLine, FailsOnNonFiniteNumbers) {
  EXPECT_FALSE(encodeLine(successResponse("a", Json{{"x", std::numeric_limits<double>::infinity()}})));
  EXPECT_FALSE(encodeLine(Event{"m:e", Json(std::numeric_limits<double>::quiet_NaN())}));
}

TEST(WireRecords, ReadBackWhatWasWritten) {
  auto response = responseFromJson(json::parse_strict(encodeLine(errorResponse("b", "C", "m")).value()).value());
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->success);
  EXPECT_FALSE(response->result);
  EXPECT_EQ(response->error, (ResponseError{"C", "m"}));

  auto ok = responseFromJson(json::parse_strict(R"({"id":"x","success":true,"result":{"n":2}})").value());
  ASSERT_TRUE(ok && ok->result);
  EXPECT_EQ(ok->result->dict()->at("n").intValue(), 2);

  auto event = eventFromJson(json::parse_strict(R"({"event":"system:ready","data":{"pid":7}})").value());
  ASSERT_TRUE(event && event->data);
  EXPECT_EQ(event->event, "system:ready");

  EXPECT_FALSE(responseFromJson(Json{{"id", "x"}}));
  EXPECT_FALSE(responseFromJson(Json{{"id", "x"}, {"success", false}, {"error", {{"code", 1}}}}));
  EXPECT_FALSE(eventFromJson(Json{{"data", 1}}));
}

}  // namespace
}  // namespace marvokel::protocol
