// The magazine: the reader on the virtual PC, with the issue it carries.
#include "platform/host/launch.h"
#include "shell/startup.h"

int main(int argc, char** argv) { platform::Launch(argc, argv, skarnvale::RunProgram); }
