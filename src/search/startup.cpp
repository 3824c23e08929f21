/*
 * Fills the lookup tables for attacks, masks, evaluation, search and hashing, then sets up the
 * transposition table and the networks, in one fixed sequence.
 */
#include "search/startup.h"

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "board/zobrist.h"
#include "eval/endgamenet.h"
#include "eval/pknetwork.h"
#include "eval/psqt.h"
#include "nnue/network.h"
#include "search/search.h"
#include "tt/transposition.h"

void initEngine() {
    initAttacks();
    initMasks();
    initEval();
    initSearch();
    initZobrist();
    initTT(16);
    initPKNetwork(&PKNN);
    initEndgameNNs();
    nnueInit();
}
