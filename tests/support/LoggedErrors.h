#pragma once

namespace marvokel::test {

// A case fails when the code under test logs an error while it runs (see
// watch_logged_errors). A case that feeds bad input on purpose, or breaks a
// file or a service to see the failure handled, holds one of these for as
// long as such errors are expected.
class AllowLoggedErrors {
 public:
  AllowLoggedErrors();
  ~AllowLoggedErrors();

  AllowLoggedErrors(const AllowLoggedErrors&) = delete;
  AllowLoggedErrors& operator=(const AllowLoggedErrors&) = delete;

  // Allows them until the running case has ended, its fixture's teardown
  // included: for errors a background writer logs once the body has returned.
  static void for_the_rest_of_this_case();
};

// Has every case of this program fail on an error logged outside an
// AllowLoggedErrors. Called by the test programs' main() before the cases run.
void watch_logged_errors();

}  // namespace marvokel::test
