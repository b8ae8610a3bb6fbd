#include "common/files/TemporaryNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace marvokel::files {
namespace {

TEST(NameCounter, ThisProcessAndACountOfItsOwnPerCall) {
  NameCounter first, second;
  EXPECT_EQ(first.next().count, 0u);
  EXPECT_EQ(first.next().count, 1u);
  const NameStamp other = second.next();
  EXPECT_EQ(other.count, 0u) << "each kind of name counts from 0";
  EXPECT_EQ(other.pid, ::getpid());

  NameCounter shared;
  std::vector<std::vector<std::uint64_t>> seen(4);
  std::vector<std::thread> threads;
  for (auto& counts : seen)
    threads.emplace_back([&shared, &counts] {
      for (int i = 0; i < 500; ++i) counts.push_back(shared.next().count);
    });
  for (auto& t : threads) t.join();
  std::set<std::uint64_t> all;
  for (const auto& counts : seen) all.insert(counts.begin(), counts.end());
  EXPECT_EQ(all.size(), 2000u);
}

TEST(NamePid, DecimalIdsOnly) {
  struct Case {
    const char* text;
    std::optional<pid_t> pid;
  };
  const Case cases[] = {
      {"4242", 4242}, {"1", 1},        {"0", std::nullopt},   {"", std::nullopt},
      {"-5", std::nullopt}, {"+5", std::nullopt}, {"42x", std::nullopt}, {" 42", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(name_pid(c.text), c.pid) << c.text;
}

}  // namespace
}  // namespace marvokel::files
