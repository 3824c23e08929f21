#include "uci/uci.h"

int main() {
    initEngine();
    static UciState state;
    initUciState(&state);
    uciLoop(&state);
    return 0;
}
