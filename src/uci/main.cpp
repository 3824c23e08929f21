/*
 * Prepares the engine tables and state, then handles arguments and commands.
 */
#include "uci/bench.h"
#include "uci/uci.h"

int main(int argc, char** argv) {
    initEngine();
    static UciState state;
    initUciState(&state);
    handleCommandLine(argc, argv);
    uciLoop(&state);
    return 0;
}
