// The placement: which of the candidates that can go high do, and where.
// A placement is tried by loading its movers in the order the start-up
// files load them (the configuration file's lines, then the batch file's)
// into the free upper blocks as DOS would:
//   - a program's environment goes to the first free block that holds it,
//     the program to the largest, which must hold what it needs to load;
//     then it keeps its resident size and the rest stays free;
//   - a driver goes to the largest free block (FreeDOS: of the largest
//     region, where it keeps its drivers loaded high), which must hold its
//     load size, and keeps its resident size, a header and an MCB;
//   - with region switches (LH /L:n, DEVICEHIGH /L:n) only the blocks of
//     the region named count.
// For up to PLAN_EXACT_LIMIT candidates every placement is tried and the
// one that frees the most conventional memory wins (the first found of
// equal ones: fewer lines changed); beyond, the largest candidates are
// placed first, each into the region where it leaves the least room.
#include "plan/plan_state.h"

namespace {

const uint32_t EXACT_PLACEMENTS = 4096;   // placements tried at most

struct Mover {
    uint16_t index;          // in plan.candidates
    uint8_t region;          // asked for; 0: none named (DOS's own choice)
};

uint16_t movable[PLAN_CANDIDATES];
uint16_t movable_count;

uint16_t paras_of(uint32_t bytes) { return (uint16_t)(bytes > 0xFFFF0u ? 0xFFFFu : (bytes + 15u) / 16u); }

bool named_regions(const Candidate& c) {
    if (plan.syntax == SYNTAX_REGIONS) return true;
    return plan.syntax == SYNTAX_FREEDOS && c.kind == KIND_PROGRAM;
}

// The region of the largest area: FreeDOS's drivers loaded high go there.
uint8_t largest_region() {
    uint8_t best = 0;
    uint16_t size = 0;
    for (uint16_t r = 0; r < plan.region_count; ++r) {
        uint16_t s = (uint16_t)(plan.regions[r].end - plan.regions[r].start);
        if (best == 0 || s > size) {
            best = (uint8_t)(r + 1);
            size = s;
        }
    }
    return best;
}

// The largest free block (of the region, when one is named), -1 when none.
int16_t largest_block(const FreeBlock* blocks, uint8_t region) {
    int16_t best = -1;
    for (uint16_t b = 0; b < plan.free_count; ++b) {
        if (region && blocks[b].region != region) continue;
        if (best < 0 || blocks[b].paras > blocks[best].paras) best = (int16_t)b;
    }
    return best;
}

void take(FreeBlock& b, uint16_t paras) {
    b.paras = b.paras > paras + 1u ? (uint16_t)(b.paras - paras - 1u) : 0;
}

// Loads one mover; its region, 0 when it does not fit.
uint8_t load_one(FreeBlock* blocks, const Candidate& c, uint8_t region) {
    uint16_t keep = c.keep_paras;
    uint16_t need = paras_of(c.load_bytes);
    if (need < keep) need = keep;
    if (c.kind == KIND_DRIVER && plan.syntax == SYNTAX_FREEDOS) region = largest_region();
    if (c.kind == KIND_PROGRAM && c.env_paras) {
        int16_t e = -1;
        for (uint16_t b = 0; b < plan.free_count && e < 0; ++b)
            if ((!region || blocks[b].region == region) && blocks[b].paras >= c.env_paras) e = (int16_t)b;
        if (e < 0) return 0;
        take(blocks[e], c.env_paras);
    }
    int16_t b = largest_block(blocks, region);
    if (b < 0 || blocks[b].paras < need) return 0;
    // A driver loaded high keeps a header in front of it (a sub-block of
    // DOS's block there), besides the block's own MCB.
    take(blocks[b], c.kind == KIND_DRIVER ? (uint16_t)(keep + 1) : keep);
    return blocks[b].region;
}

// Loads the movers (in load order); the paragraphs they free, 0 when one
// of them does not fit. regions_out, when given, gets each one's region.
uint32_t try_placement(const uint8_t* asked, uint8_t* regions_out) {
    FreeBlock blocks[PLAN_FREE_BLOCKS];
    for (uint16_t b = 0; b < plan.free_count; ++b) blocks[b] = plan.free_blocks[b];
    uint32_t freed = 0;
    for (uint16_t k = 0; k < movable_count; ++k) {
        if (asked[k] == 0) continue;
        const Candidate& c = plan.candidates[movable[k]];
        uint8_t wanted = named_regions(c) ? asked[k] : 0;
        uint8_t got = load_one(blocks, c, wanted);
        if (got == 0) return 0;
        if (regions_out) regions_out[k] = got;
        freed += c.resident_paras;
    }
    return freed;
}

// The options of a candidate: stay (0), or one per region where the region
// is named, or "high" (1) where DOS chooses.
uint8_t options(const Candidate& c) { return (uint8_t)(named_regions(c) ? plan.region_count + 1 : 2); }

bool load_order_before(const Candidate& a, const Candidate& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
}

void exact(uint8_t* best) {
    uint8_t asked[PLAN_CANDIDATES] = {};
    uint32_t best_freed = 0;
    for (;;) {
        uint32_t freed = try_placement(asked, nullptr);
        if (freed > best_freed) {
            best_freed = freed;
            for (uint16_t k = 0; k < movable_count; ++k) best[k] = asked[k];
        }
        uint16_t k = 0;
        while (k < movable_count && ++asked[k] == options(plan.candidates[movable[k]])) asked[k++] = 0;
        if (k == movable_count) return;
    }
}

void heuristic(uint8_t* best) {
    uint8_t asked[PLAN_CANDIDATES] = {};
    bool done[PLAN_CANDIDATES] = {};
    for (uint16_t round = 0; round < movable_count; ++round) {
        int16_t pick = -1;
        for (uint16_t k = 0; k < movable_count; ++k)
            if (!done[k] && (pick < 0 || plan.candidates[movable[k]].resident_paras >
                                             plan.candidates[movable[pick]].resident_paras))
                pick = (int16_t)k;
        done[pick] = true;
        uint8_t chosen = 0;
        uint32_t least_room = 0xFFFFFFFFu;
        for (uint8_t o = 1; o < options(plan.candidates[movable[pick]]); ++o) {
            asked[pick] = o;
            if (try_placement(asked, nullptr) == 0) continue;
            uint32_t room = o <= plan.region_count ? plan.regions[o - 1].largest_paras : 0;
            if (chosen == 0 || room < least_room) {
                chosen = o;
                least_room = room;
            }
        }
        asked[pick] = chosen;
    }
    for (uint16_t k = 0; k < movable_count; ++k) best[k] = asked[k];
}

}  // namespace

void choose_placement() {
    movable_count = 0;
    for (uint16_t i = 0; i < plan.candidate_count; ++i) {
        Candidate& c = plan.candidates[i];
        c.region = 0;
        if (c.verdict != V_MOVES) continue;
        // In load order.
        uint16_t at = movable_count++;
        while (at > 0 && load_order_before(c, plan.candidates[movable[at - 1]])) {
            movable[at] = movable[at - 1];
            --at;
        }
        movable[at] = i;
    }
    uint8_t best[PLAN_CANDIDATES] = {};
    uint32_t placements = 1;
    for (uint16_t k = 0; k < movable_count && placements <= EXACT_PLACEMENTS; ++k)
        placements *= options(plan.candidates[movable[k]]);
    if (plan.region_count > 0 && movable_count > 0) {
        if (movable_count <= PLAN_EXACT_LIMIT && placements <= EXACT_PLACEMENTS)
            exact(best);
        else
            heuristic(best);
    }
    uint8_t regions[PLAN_CANDIDATES] = {};
    plan.freed_paras = try_placement(best, regions);
    uint16_t largest = 0;
    for (uint16_t b = 0; b < plan.free_count; ++b)
        if (plan.free_blocks[b].paras > largest) largest = plan.free_blocks[b].paras;
    for (uint16_t k = 0; k < movable_count; ++k) {
        Candidate& c = plan.candidates[movable[k]];
        if (best[k]) {
            c.region = regions[k];
            continue;
        }
        uint16_t need = paras_of(c.load_bytes);
        if (need < c.keep_paras) need = c.keep_paras;
        c.verdict = need > largest ? V_TOO_BIG : V_NO_ROOM;
    }
}
