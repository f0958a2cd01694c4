// The executable's entry: calls run and nothing else.
#include "app/run.h"

static int exe_main(int argc, char** argv) { tarvik::app::run(argc, argv); }

int main(int argc, char** argv) { return exe_main(argc, argv); }
