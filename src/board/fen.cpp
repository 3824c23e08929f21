// Reading and writing FEN, and the diagram of the print command.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/placement.h"

// Letters stand in the order of the piece types, because pieceType indexes these strings directly.
const char* const PieceLabel[2] = {"PNBRQK", "pnbrqk"};

// Runs of spaces produce no empty fields, so a field's index does not depend on the spacing.
static std::vector<std::string> splitFields(const char* text) {
    std::vector<std::string> fields;
    std::string current;
    for (const char* p = text; *p; p++) {
        if (*p == ' ') {
            if (!current.empty()) fields.push_back(current), current.clear();
        } else current += *p;
    }
    if (!current.empty()) fields.push_back(current);
    return fields;
}

static int pieceCodeOfLetter(char c) {
    int colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
    const char* found = std::strchr(PieceLabel[colour], c);
    // The test of c is needed because strchr also finds the terminating zero, which would
    // otherwise pass for a piece.
    return found && c ? makePiece(int(found - PieceLabel[colour]), colour) : EMPTY;
}

// Unknown characters are skipped; each rank must cover exactly eight squares.
static const char* readPlacement(Board* board, const std::string& placement) {
    // FEN starts with the top rank, so rank counts down from 7 while file counts the squares
    // covered so far.
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            if (file != 8) return "a rank of the placement does not cover eight squares";
            if (--rank < 0) return "the placement has more than eight ranks";
            file = 0;
        } else if (c >= '0' && c <= '9') {
            // A digit skips that many squares: "4P3" takes file to 4, then 5, then 8.
            file += c - '0';
            if (file > 8) return "a rank of the placement covers more than eight squares";
        } else {
            int code = pieceCodeOfLetter(c);
            if (code == EMPTY) continue;
            if (file >= 8) return "a rank of the placement covers more than eight squares";
            putPiece<false>(board, code, square(rank, file++));
        }
    }
    if (rank != 0 || file != 8) return "the placement does not cover the eight ranks";
    return nullptr;
}

// K and Q name the outermost rook on the king's side of the first rank;
// file letters name a square. Letters with no such rook name nothing.
static Bitboard castleRookForLetter(const Board* board, char c) {
    const int colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
    const Bitboard firstRank = Ranks[colour == WHITE ? 0 : 7];
    const Bitboard rooks = board->pieces[ROOK] & board->colours[colour] & firstRank;
    const Bitboard king = board->pieces[KING] & board->colours[colour] & firstRank;
    if (!king) return 0;
    // With the king on 4, king - 1 covers squares 0 to 3 and the complement of 2 * king - 1 starts
    // at 5. With the king on 63 the doubling overflows to zero, which leaves the king side empty,
    // as it should be.
    const Bitboard kingSide = ~(2 * king - 1), queenSide = king - 1;
    if (c == 'K' || c == 'k') return rooks & kingSide ? bit(getmsb(rooks & kingSide)) : 0;
    if (c == 'Q' || c == 'q') return rooks & queenSide ? bit(getlsb(rooks & queenSide)) : 0;
    // A file letter that finds no rook there gives zero, so it adds no right.
    if (c >= 'A' && c <= 'H') return rooks & bit(square(0, c - 'A'));
    if (c >= 'a' && c <= 'h') return rooks & bit(square(7, c - 'a'));
    return 0;
}

// Builds the masks that a move ANDs into castleRooks. A rook's square drops that one right,
// whether the rook leaves or is captured there; a king's square drops every right of its side;
// other squares keep everything. castleRooks must be final before this runs.
static void setCastleMasks(Board* board) {
    for (int sq = 0; sq < 64; sq++) {
        Bitboard mask = ~0ull;
        if (testBit(board->castleRooks, sq)) clearBit(&mask, sq);
        if (board->squares[sq] == makePiece(KING, WHITE)) mask &= ~board->colours[WHITE];
        if (board->squares[sq] == makePiece(KING, BLACK)) mask &= ~board->colours[BLACK];
        board->castleMasks[sq] = mask;
    }
}

// A square is kept only where a double step just ended: the pawn that moved
// stands beyond it and the square and the pawn's origin are empty. Any other
// square is read as "-", as a castling letter without its rook is.
static const char* readEnpass(Board* board, const std::string& field) {
    board->epSquare = NO_SQUARE;
    if (field == "-") return nullptr;
    if (field.size() != 2 || field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8')
        return "the en-passant field is neither a square nor -";
    const int sq = square(field[1] - '1', field[0] - 'a');
    // The square must lie on the rank the opponent's pawn skipped: index 5 when White is to move,
    // 2 when Black is.
    if (rankOf(sq) != (board->turn == WHITE ? 5 : 2)) return nullptr;
    const int forward = board->turn == WHITE ? -8 : 8;  // the way the opponent's pawn moved
    const int mover = makePiece(PAWN, !board->turn);
    // With White to move and sq = 44, the pawn must be on 36, and both 44 and its origin 52 must
    // be empty.
    if (board->squares[sq + forward] != mover || board->squares[sq] != EMPTY || board->squares[sq - forward] != EMPTY)
        return nullptr;
    board->epSquare = sq;
    // The key goes in only together with a kept square, since applyMove takes it out again
    // whenever epSquare is set.
    board->hash ^= ZobristEnpassKeys[fileOf(board->epSquare)];
    return nullptr;
}

// Promotions explain every piece beyond the initial set: each costs a pawn.
static bool materialIsReachable(const Board* board, int colour) {
    const Bitboard men = board->colours[colour];
    const int pawns = popcount(men & board->pieces[PAWN]);
    // Indexed by piece type, so the order must follow the type constants.
    const int initialSet[] = {8, 2, 2, 2, 1};  // pawns, knights, bishops, rooks, queens
    int promoted = 0;
    // Surpluses are clamped at zero per type, so a missing rook does not pay for an extra queen.
    // Three queens and three knights make promoted 3, which allows at most five pawns.
    for (int type = KNIGHT; type <= QUEEN; type++)
        promoted += std::max(0, popcount(men & board->pieces[type]) - initialSet[type]);
    return popcount(men) <= 16 && pawns <= 8 && promoted <= 8 - pawns;
}

static const char* checkMaterial(const Board* board) {
    // Kings come first because the check tests later take the lowest bit of a king set, which must
    // not be empty.
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (popcount(board->pieces[KING] & board->colours[colour]) != 1)
            return "the position does not have exactly one king per side";
    if (board->pieces[PAWN] & (Ranks[0] | Ranks[7])) return "a pawn stands on the first or last rank";
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (!materialIsReachable(board, colour)) return "no game reaches this material";
    return nullptr;
}

// The position is built in a local board and copied out only after the last check, which is how a
// failure leaves the caller's board untouched. The side to move is set before the en-passant field
// is read, and the castling rooks before their masks and keys.
const char* boardFromFEN(Board* board, const char* fen, bool chess960) {
    std::vector<std::string> fields = splitFields(fen);
    if (fields.size() < 4) return "the FEN has fewer than four fields";

    Board b;
    std::memset(&b, 0, sizeof b);
    std::memset(b.squares, EMPTY, sizeof b.squares);

    // The placement is checked before its material is summed: a rejected one could overflow the sum.
    Board placed = b;
    if (const char* error = readPlacement(&placed, fields[0])) return error;
    if (const char* error = checkMaterial(&placed)) return error;
    // A position read whole records no changes: its evaluation starts afresh.
    for (int sq = 0; sq < 64; sq++) {
        if (placed.squares[sq] != EMPTY) putPiece<true>(&b, placed.squares[sq], sq);
        // Reset inside the loop, not after it: changes has room for three entries, far fewer than
        // the pieces placed here.
        b.changes.count = 0;
    }

    b.turn = fields[1][0] == 'w' ? WHITE : BLACK;
    if (b.turn == BLACK) b.hash ^= ZobristTurnKey;

    for (char c : fields[2]) b.castleRooks |= castleRookForLetter(&b, c);  // a repeated letter is the same right
    setCastleMasks(&b);
    // One key per rook square that still carries a right, the same keys updateCastleRights later
    // removes.
    for (Bitboard rooks = b.castleRooks; rooks;) b.hash ^= ZobristCastleKeys[poplsb(&rooks)];

    if (const char* error = readEnpass(&b, fields[3])) return error;

    // A missing or non-numeric counter gives 0, and a negative one is raised to 0.
    b.halfMoveCounter = fields.size() > 4 ? std::max(0, std::atoi(fields[4].c_str())) : 0;
    b.fullMoveCounter = fields.size() > 5 ? std::atoi(fields[5].c_str()) : 1;
    b.historyCount = 0;

    // attackersToKingSquare looks at the side to move, so the turn is flipped for this test and
    // must be flipped back before kingAttackers is computed.
    b.turn = !b.turn;
    bool waitingSideInCheck = attackersToKingSquare(&b) != 0;
    b.turn = !b.turn;
    if (waitingSideInCheck) return "the side not to move is in check";

    b.kingAttackers = attackersToKingSquare(&b);
    // The constant covers the squares other than the four corners, so a castling rook elsewhere
    // turns Chess960 on even if the caller did not ask for it.
    b.chess960 = chess960 || (b.castleRooks & 0x7EFFFFFFFFFFFF7Eull);
    *board = b;
    return nullptr;
}

// text needs room for three characters, including the terminator.
void squareToString(int sq, char* text) {
    if (sq == NO_SQUARE) std::strcpy(text, "-");
    else text[0] = char('a' + fileOf(sq)), text[1] = char('1' + rankOf(sq)), text[2] = '\0';
}

static char* writeCastleRights(const Board* board, char* out) {
    for (int colour = WHITE; colour <= BLACK; colour++)
        for (Bitboard rooks = board->castleRooks & board->colours[colour]; rooks;) {
            // Taking the highest square first writes the king's side before the queen's side,
            // giving the usual KQkq order.
            int file = fileOf(popmsb(&rooks));
            char base = colour == WHITE ? 'A' : 'a';
            // Chess960 writes the rook's file, so that an inner rook can be named; otherwise the
            // corner files become K and Q.
            if (board->chess960) *out++ = char(base + file);
            else if (file == 7) *out++ = colour == WHITE ? 'K' : 'k';
            else if (file == 0) *out++ = colour == WHITE ? 'Q' : 'q';
        }
    if (!board->castleRooks) *out++ = '-';
    return out;
}

// Writes without a length check, so the caller supplies a large enough buffer. The placement alone
// can take 71 characters: 64 pieces and 7 slashes.
void boardToFEN(const Board* board, char* text) {
    char* out = text;
    for (int rank = 7; rank >= 0; rank--) {
        int emptyRun = 0;
        for (int file = 0; file < 8; file++) {
            int code = board->squares[square(rank, file)];
            if (code == EMPTY) {
                emptyRun++;
                continue;
            }
            // A pending run of empty squares must be written before the piece that ends it; the
            // same is done at the end of the rank.
            if (emptyRun) *out++ = char('0' + emptyRun), emptyRun = 0;
            *out++ = PieceLabel[pieceColour(code)][pieceType(code)];
        }
        if (emptyRun) *out++ = char('0' + emptyRun);
        if (rank) *out++ = '/';
    }
    *out++ = ' ';
    *out++ = board->turn == WHITE ? 'w' : 'b';
    *out++ = ' ';
    out = writeCastleRights(board, out);
    char ep[3];
    squareToString(board->epSquare, ep);
    std::sprintf(out, " %s %d %d", ep, board->halfMoveCounter, board->fullMoveCounter);
}

void printBoard(const Board* board) {
    static const char* Separator = "\n     |----|----|----|----|----|----|----|----|";
    for (int rank = 7; rank >= 0; rank--) {
        std::printf("%s\n", Separator);
        std::printf("   %d ", rank + 1);
        for (int file = 0; file < 8; file++) {
            int code = board->squares[square(rank, file)];
            // White's pieces carry a star as well as a capital letter.
            if (code == EMPTY) std::printf("|    ");
            else if (pieceColour(code) == WHITE) std::printf("| *%c ", PieceLabel[WHITE][pieceType(code)]);
            else std::printf("|  %c ", PieceLabel[BLACK][pieceType(code)]);
        }
        std::printf("|");
    }
    std::printf("%s", Separator);
    std::printf("\n        A    B    C    D    E    F    G    H\n");
    char fen[128];
    boardToFEN(board, fen);
    std::printf("\n%s\n\n", fen);
}

bool boardHasNonPawnMaterial(const Board* board, int colour) {
    return (board->colours[colour] & ~(board->pieces[KING] | board->pieces[PAWN])) != 0;
}
