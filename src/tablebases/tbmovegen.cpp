// Moves of TbPosition. No castling: positions with castling rights are never probed.
#include "bitboards/attacks.h"
#include "tablebases/prober.h"

static uint64_t ours(const TbPosition* pos) { return pos->whiteToMove ? pos->white : pos->black; }
static uint64_t theirs(const TbPosition* pos) { return pos->whiteToMove ? pos->black : pos->white; }

// Writes without a bound, so the caller's array must have room; the returned pointer is the new
// end.
static TbMove* addMoves(TbMove* moves, int from, uint64_t targets) {
    while (targets) *moves++ = tbMakeMove(from, poplsb(&targets), 0);
    return moves;
}

static TbMove* addPromotions(TbMove* moves, int from, int to) {
    *moves++ = tbMakeMove(from, to, TB_PROMOTE_QUEEN);
    *moves++ = tbMakeMove(from, to, TB_PROMOTE_KNIGHT);
    *moves++ = tbMakeMove(from, to, TB_PROMOTE_ROOK);
    *moves++ = tbMakeMove(from, to, TB_PROMOTE_BISHOP);
    return moves;
}

// Pieces other than pawns; targets limits the destinations (all squares not
// ours for full generation, theirs for captures).
static TbMove* genPieceMoves(const TbPosition* pos, TbMove* moves, uint64_t targets) {
    uint64_t us = ours(pos), occupied = pos->white | pos->black;
    uint64_t b = pos->kings & us;
    while (b) {
        int sq = poplsb(&b);
        moves = addMoves(moves, sq, kingAttacks(sq) & targets);
    }
    // Queens pass through this loop and the bishop loop. Their straight and diagonal targets never
    // overlap, so no move is listed twice.
    b = (pos->rooks | pos->queens) & us;
    while (b) {
        int sq = poplsb(&b);
        moves = addMoves(moves, sq, rookAttacks(sq, occupied) & targets);
    }
    b = (pos->bishops | pos->queens) & us;
    while (b) {
        int sq = poplsb(&b);
        moves = addMoves(moves, sq, bishopAttacks(sq, occupied) & targets);
    }
    b = pos->knights & us;
    while (b) {
        int sq = poplsb(&b);
        moves = addMoves(moves, sq, knightAttacks(sq) & targets);
    }
    return moves;
}

static TbMove* genPawnMoves(const TbPosition* pos, TbMove* moves, bool capturesOnly) {
    int colour = pos->whiteToMove ? WHITE : BLACK;
    uint64_t them = theirs(pos), occupied = pos->white | pos->black;
    uint64_t b = pos->pawns & ours(pos);
    while (b) {
        int from = poplsb(&b);
        // 0 can mean no en passant because a1 is never such a square. The target square is empty,
        // so the capture loop below would miss this move; it is listed for captures-only calls
        // too.
        if (pos->ep != 0 && testBit(pawnAttacks(colour, from), pos->ep)) *moves++ = tbMakeMove(from, pos->ep, 0);
        int push = colour == WHITE ? from + 8 : from - 8;
        // With capturesOnly, promotions by a plain push are left out, while capturing promotions
        // are still produced below.
        if (!capturesOnly && push >= 0 && push < 64 && !testBit(occupied, push)) {
            if (rankOf(push) == 0 || rankOf(push) == 7) moves = addPromotions(moves, from, push);
            else {
                *moves++ = tbMakeMove(from, push, 0);
                int doublePush = colour == WHITE ? from + 16 : from - 16;
                // Reached only when the square in front is empty, so both squares of a double step
                // have been tested.
                if (relativeRankOf(colour, from) == 1 && !testBit(occupied, doublePush))
                    *moves++ = tbMakeMove(from, doublePush, 0);
            }
        }
        uint64_t captures = pawnAttacks(colour, from) & them;
        while (captures) {
            int to = poplsb(&captures);
            if (rankOf(to) == 0 || rankOf(to) == 7) moves = addPromotions(moves, from, to);
            else *moves++ = tbMakeMove(from, to, 0);
        }
    }
    return moves;
}

// Like brontel_gen_moves, lists moves without testing for check; brontel_do_move or tbFilterLegal
// sorts out those that expose the king.
TbMove* brontel_gen_captures(const TbPosition* pos, TbMove* moves) {
    moves = genPieceMoves(pos, moves, theirs(pos));
    return genPawnMoves(pos, moves, true);
}

TbMove* brontel_gen_moves(const TbPosition* pos, TbMove* moves) {
    moves = genPieceMoves(pos, moves, ~ours(pos));
    return genPawnMoves(pos, moves, false);
}

// Whether the king of colour on sq is attacked, with the given occupancy.
static bool kingAttacked(const TbPosition* pos, int colour, int sq, uint64_t occupied) {
    uint64_t them = colour == WHITE ? pos->black : pos->white;
    // Looks outward from the king's square: a piece of some type attacks it exactly when that
    // type, placed on sq, would reach the piece. Pawns need the king's own colour, as their
    // attacks have a direction.
    return (kingAttacks(sq) & pos->kings & them) || (rookAttacks(sq, occupied) & (pos->rooks | pos->queens) & them) ||
           (bishopAttacks(sq, occupied) & (pos->bishops | pos->queens) & them) ||
           (knightAttacks(sq) & pos->knights & them) || (pawnAttacks(colour, sq) & pos->pawns & them);
}

bool brontel_do_move(TbPosition* next, const TbPosition* pos, TbMove move) {
    int from = tbMoveFrom(move), to = tbMoveTo(move), promotion = tbMovePromotion(move);
    int colour = pos->whiteToMove ? WHITE : BLACK;
    // Read from pos, because next no longer shows whether a man was captured.
    bool wasOccupied = testBit(pos->white | pos->black, to);
    bool pawnMove = testBit(pos->pawns, from);
    uint64_t* boards[8] = {&next->white, &next->black,   &next->kings,   &next->queens,
                           &next->rooks, &next->bishops, &next->knights, &next->pawns};
    *next = *pos;
    next->whiteToMove = !pos->whiteToMove;
    // Emptying both squares on every board removes a captured man from its colour and type boards;
    // the mover's two boards then get the target square.
    for (uint64_t* b : boards) {
        bool moving = testBit(*b, from);
        *b &= ~(bit(from) | bit(to));
        if (moving) *b |= bit(to);
    }
    // The copy brought over the old square, but the right lasts for one move only.
    next->ep = 0;
    // The loop above carried the pawn to its target; here it is exchanged for the new piece. The
    // array order must follow the TB_PROMOTE values.
    if (promotion) {
        next->pawns &= ~bit(to);
        uint64_t* target[5] = {nullptr, &next->queens, &next->rooks, &next->bishops, &next->knights};
        *target[promotion] |= bit(to);
        next->rule50 = 0;
    } else if (pawnMove) {
        next->rule50 = 0;
        // True for double steps alone: e2 to e4 is 12 ^ 28 = 16, while single steps change the
        // lowest rank bit and captures change file bits.
        if ((from ^ to) == 16) {
            int passed = colour == WHITE ? from + 8 : from - 8;
            // The square is recorded only if an enemy pawn stands where it could capture. After
            // e2-e4 that means a black pawn on d4 or f4; otherwise ep stays 0.
            if (pawnAttacks(colour, passed) & pos->pawns & theirs(pos)) next->ep = uint8_t(passed);
        } else if (pos->ep != 0 && to == pos->ep) {
            // The captured pawn stands behind the target square, so the board loop did not remove
            // it.
            uint64_t captured = bit(colour == WHITE ? to - 8 : to + 8);
            next->white &= ~captured;
            next->black &= ~captured;
            next->pawns &= ~captured;
        }
    } else next->rule50 = wasOccupied ? 0 : uint8_t(pos->rule50 + 1);
    // Tested on the finished position, so lines opened by the move count, including those opened
    // by an en passant capture.
    uint64_t mover = colour == WHITE ? next->white : next->black;
    return !kingAttacked(next, colour, getlsb(next->kings & mover), next->white | next->black);
}

bool brontel_is_check(const TbPosition* pos) {
    int colour = pos->whiteToMove ? WHITE : BLACK;
    return kingAttacked(pos, colour, getlsb(pos->kings & ours(pos)), pos->white | pos->black);
}

uint64_t brontel_calc_key(const TbPosition* pos, bool swapColours) {
    uint8_t counts[16] = {};
    // The order must match the consecutive piece codes from TB_WPAWN and TB_BPAWN. Kings are not
    // counted.
    const uint64_t* types[5] = {&pos->pawns, &pos->knights, &pos->bishops, &pos->rooks, &pos->queens};
    for (int t = 0; t < 5; t++) {
        counts[TB_WPAWN + t] = uint8_t(popcount(*types[t] & pos->white));
        counts[TB_BPAWN + t] = uint8_t(popcount(*types[t] & pos->black));
    }
    uint64_t key, mirrored;
    brontel_calc_key_from_pcs(counts, &key, &mirrored);
    return swapColours ? mirrored : key;
}

// The pawn test matters, since another piece may move to the ep square without capturing.
bool tbIsEnPassant(const TbPosition* pos, TbMove move) {
    return pos->ep != 0 && tbMoveTo(move) == pos->ep && testBit(pos->pawns & ours(pos), tbMoveFrom(move));
}

bool tbIsCapture(const TbPosition* pos, TbMove move) {
    return testBit(theirs(pos), tbMoveTo(move)) || tbIsEnPassant(pos, move);
}

bool tbIsPawnMove(const TbPosition* pos, TbMove move) { return testBit(pos->pawns & ours(pos), tbMoveFrom(move)); }

// Works in place and keeps the order: kept never runs ahead of m, so no unread move is
// overwritten.
TbMove* tbFilterLegal(const TbPosition* pos, TbMove* moves, TbMove* end) {
    TbMove* kept = moves;
    TbPosition next;
    for (TbMove* m = moves; m < end; m++)
        if (brontel_do_move(&next, pos, *m)) *kept++ = *m;
    return kept;
}

bool tbIsMate(const TbPosition* pos) {
    // Stalemate leaves here with false; the cheaper check test also avoids generating moves for
    // most calls.
    if (!brontel_is_check(pos)) return false;
    TbMove moves[TB_MOVE_LIST];
    TbMove* end = brontel_gen_moves(pos, moves);
    // An end equal to the start means that no legal move was kept.
    return tbFilterLegal(pos, moves, end) == moves;
}
