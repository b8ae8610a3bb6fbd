#pragma once

namespace marvokel::app {

// The program entry of marvokel-app: runs the UI application until it quits
// and answers the process's exit status.
int app_main(int argc, char** argv);

}  // namespace marvokel::app
