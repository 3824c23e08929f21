#include "nnue/stack.h"

int nnueEvaluateStack(NnueStackEntry* stack, int height, const Board* board) {
    int base = height;
    while (base > 0 && !stack[base].computed) base--;
    if (!stack[base].computed) {
        nnueRefresh(&NnueActive, board, &stack[height].acc);
        stack[height].computed = true;
        return nnueOutput(&NnueActive, &stack[height].acc, board->turn);
    }
    for (int h = base + 1; h <= height; h++) {
        nnueApplyChanges(&NnueActive, &stack[h].changes, &stack[h - 1].acc, &stack[h].acc);
        stack[h].computed = true;
    }
    return nnueOutput(&NnueActive, &stack[height].acc, board->turn);
}
