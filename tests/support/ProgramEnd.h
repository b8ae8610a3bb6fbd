#pragma once

#include <functional>

namespace marvokel::test {

// Work a test program must finish after its last test and before main()
// returns: exit handlers tear down libraries (OpenSSL, Qt) that threads still
// running would use.
void at_program_end(std::function<void()> work);
// Runs it, last registered first; main() calls it.
void run_program_end();

}  // namespace marvokel::test
