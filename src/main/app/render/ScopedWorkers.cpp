#include "app/render/ScopedWorkers.h"

#include <algorithm>

namespace marvokel::render {

std::size_t available_cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void run_scoped(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  std::vector<std::exception_ptr> errors(count);
  auto guarded = [&](std::size_t i) {
    try {
      task(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(count - 1);
    for (std::size_t i = 0; i + 1 < count; ++i) workers.emplace_back(guarded, i);
    guarded(count - 1);
  }  // jthreads join here
  for (auto& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

void run_chunked(std::size_t total, std::size_t parts,
                 const std::function<void(std::size_t, std::size_t)>& body) {
  if (total == 0) return;
  parts = std::clamp<std::size_t>(parts, 1, total);
  const std::size_t chunk = (total + parts - 1) / parts;
  const std::size_t count = (total + chunk - 1) / chunk;
  run_scoped(count, [&](std::size_t i) {
    const std::size_t begin = i * chunk;
    body(begin, std::min(total, begin + chunk));
  });
}

}  // namespace marvokel::render
