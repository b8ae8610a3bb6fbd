#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace marvokel::render {

// Number of cores the band and chunk splits may use; 1 when it cannot be read.
std::size_t available_cores();

// Runs task(0) .. task(count - 1) and returns once all have finished. The
// calling thread takes tasks itself while the process's shared workers (made
// once, at the first call that has more than one task) take the others, so a
// call costs no thread start and a task may call run_scoped again. An
// exception thrown by any task is rethrown here after every task has finished.
// Tasks must only write memory no other task touches, and must not wait for
// one another: they may run one after another on one thread.
void run_scoped(std::size_t count, const std::function<void(std::size_t)>& task);

// Splits [0, total) into chunks of ceil(total / parts) and runs
// body(begin, end) for each through run_scoped.
void run_chunked(std::size_t total, std::size_t parts,
                 const std::function<void(std::size_t, std::size_t)>& body);

}  // namespace marvokel::render
