#include "app/main/AppMain.h"

int main(int argc, char** argv) { return marvokel::app::app_main(argc, argv); }
