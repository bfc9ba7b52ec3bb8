// The player's entry point.
#include "core/core.h"

int main(int argc, char **argv) { return deraz_main(argc, argv); }
