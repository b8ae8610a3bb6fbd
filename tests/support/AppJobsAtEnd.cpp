// Linked into every test program of the app: jobs still on the app's job
// pool after the last test (a preview frame, a daemon round trip a test left
// running) finish before main() returns, as the exit handlers tear down the
// libraries they use.
#include "app/util/JobPool.h"
#include "support/ProgramEnd.h"

namespace {

const bool registered = [] {
  marvokel::test::at_program_end([] { marvokel::util::job_pool()->waitForDone(10000); });
  return true;
}();

}  // namespace
