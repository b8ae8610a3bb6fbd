#include "support/ProgramEnd.h"

#include <vector>

namespace marvokel::test {

namespace {
std::vector<std::function<void()>>& pending() {
  static std::vector<std::function<void()>> work;
  return work;
}
}  // namespace

void at_program_end(std::function<void()> work) { pending().push_back(std::move(work)); }

void run_program_end() {
  auto& work = pending();
  while (!work.empty()) {
    auto next = std::move(work.back());
    work.pop_back();
    next();
  }
}

}  // namespace marvokel::test
