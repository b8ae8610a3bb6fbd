#include "daemon/DaemonMain.h"

int main(int argc, char** argv) { marvokel::daemon::runDaemon(argc, argv); }
