#include "daemon/core/DaemonMain.h"

int main(int argc, char** argv) {
  // Before the toolkit, which ends the process when it finds no display.
  if (const auto status = marvokel::daemon::answerInformational(argc, argv, MARVOKEL_APP_VERSION)) return *status;
  marvokel::daemon::runDaemon(argc, argv);
}
