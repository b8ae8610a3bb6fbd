#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace marvokel::render {

// Number of cores the band and chunk splits may use; 1 when it cannot be read.
std::size_t available_cores();

// Runs task(0) .. task(count - 1), each on its own scoped thread (the last one
// on the calling thread), and returns once all have finished. An exception
// thrown by any task is rethrown here after every thread has joined.
// Tasks must only write memory no other task touches.
void run_scoped(std::size_t count, const std::function<void(std::size_t)>& task);

// Splits [0, total) into chunks of ceil(total / parts) and runs
// body(begin, end) for each through run_scoped.
void run_chunked(std::size_t total, std::size_t parts,
                 const std::function<void(std::size_t, std::size_t)>& body);

}  // namespace marvokel::render
