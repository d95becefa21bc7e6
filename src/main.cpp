/*
 * Returns program_entry's result for the process's arguments as exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return ambrook::program_entry(argc, argv); }
