/*
 * Program entry: hands the arguments to RunIdleProgram and returns its result as the exit code.
 */
#include "idle/IdleProgram.h"

int main(int argc, char** argv) {
    return RunIdleProgram(argc, argv);
}
