#pragma once
// The tables a search thread learns move ordering in, as typed arrays that
// clear themselves, and the record that holds them all: a new table is one
// line here and one in SearchHistories::clear.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/move.h"
#include "core/types.h"
#include "search/params.h"

template <class T, int First, int... Rest>
struct NestedArray {
    using Type = typename NestedArray<T, Rest...>::Type[First];
};
template <class T, int Last>
struct NestedArray<T, Last> {
    using Type = T[Last];
};

// A T[Dims]... array, indexed as one; zero is every entry's empty value.
template <class T, int... Dims>
struct TypedTable {
    static_assert(std::is_trivially_copyable_v<T>, "cleared by writing zeros");
    typename NestedArray<T, Dims...>::Type entries;

    auto& operator[](int index) { return entries[index]; }
    const auto& operator[](int index) const { return entries[index]; }
    void clear() { std::memset(entries, 0, sizeof entries); }
};

// A table of scores that a bonus (or a penalty, a negative bonus) moves by
// gravity: the nearer an entry is to HistoryGravity, the less it moves, so
// it approaches that magnitude without passing it.
template <class T, int... Dims>
struct HistoryTable : TypedTable<T, Dims...> {
    static void update(T& entry, int bonus) {
        bonus = std::clamp(bonus, -HistoryGravity, HistoryGravity);
        entry = T(entry + bonus - entry * std::abs(bonus) / HistoryGravity);
    }
};

struct SearchHistories {
    TypedTable<Move, MAX_PLY + 1, 2> killers;             // by height
    TypedTable<Move, 2, 6, 64> counterMoves;              // by colour, piece type and target of the move answered
    HistoryTable<int16_t, 2, 64, 64> butterfly;           // by colour, from and to
    HistoryTable<int16_t, 6, 64, 5> captures;             // by piece type, target and captured type
    HistoryTable<int16_t, 2, 6, 64, 6, 64> continuation;  // [0] a ply back, [1] two plies: by that move, then this

    void clear() {
        killers.clear();
        counterMoves.clear();
        butterfly.clear();
        captures.clear();
        continuation.clear();
    }
};
