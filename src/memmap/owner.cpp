// Who owns the block in hand: a series of sources tried in a fixed order
// (MCB name, environment trailer, owner markers, EMS frame, video segment),
// then the names already found for the same owner in this report.
#include "devices/driver_state.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "dosaccess/layout/mcb.h"
#include "dosaccess/layout/psp.h"
#include "memmap/memmap.h"
#include "memmap/walk_state.h"
#include "report/format.h"

namespace {

const uint16_t MCB_NAME_FIELD = offsetof(McbHeader, name);
const uint16_t OWNER_DR_DOS_XMS_UMB = 6;
const uint16_t OWNER_DR_DOS_EXCLUDED = 7;
const uint16_t OWNER_UMB_END = 10;
const uint32_t RELEASED_ENV_LIMIT = 4096;   // the count offset of a released environment is below it

struct Collected {
    Text<8> name;
    bool bad;
};

// Up to 8 bytes from m:k; a zero byte ends the name, a byte that cannot
// stand in a name is left out and spoils it.
Collected collect_mcb_name(uint16_t m, uint16_t k) {
    Collected c;
    c.bad = false;
    for (uint16_t i = 0; i < 8; ++i) {
        uint8_t b = peek_byte(m, (uint16_t)(k + i));
        if (b == 0) break;
        if (is_name_char(b))
            c.name.append((char)b);
        else
            c.bad = true;
    }
    return c;
}

// The program path behind an environment's count word at e:x. A path that
// has not ended within 255 bytes is not a path: it counts as spoilt.
bool collect_path(uint16_t e, uint16_t x, Text255& path) {
    path.clear();
    bool bad = false;
    for (uint16_t i = 0;; ++i) {
        uint8_t b = peek_byte(e, (uint16_t)(x + 2 + i));
        if (b == 0) break;
        if (i >= Text255::capacity()) return true;
        if (is_path_char(b))
            path.append((char)b);
        else
            bad = true;
    }
    return bad;
}

bool mcb_name_is(uint16_t s, char a, char b) {
    return peek_byte(s, MCB_NAME_FIELD) == (uint8_t)a && peek_byte(s, MCB_NAME_FIELD + 1) == (uint8_t)b;
}

void add_unallocated(uint16_t s) {
    if (s < conventional_top) unallocated_paragraphs += (uint32_t)block.size_paras + 1u;
}

// An acceptable name from an MCB name field or the PSP's name bytes.
bool take_name(uint16_t m, uint16_t k) {
    Collected c = collect_mcb_name(m, k);
    if (c.bad || is_bad_name(c.name)) return false;
    block.owner_name = c.name;
    return true;
}

// The program path of the environment at block.psp.environment_segment,
// scanned with the block's own size as the limit.
bool take_environment_path(uint16_t min_dos) {
    block.env_end_found = false;
    block.check_environment = true;
    uint16_t e = block.psp.environment_segment;
    find_environment_end(e, (uint32_t)block.size_paras * 16u);
    if (snapshot.dos_major < min_dos) return false;
    if (!block.env_end_found || peek_byte(e, block.env_count_offset) != 0x01) return false;
    Text255 path;
    bool bad = collect_path(e, block.env_count_offset, path);
    if (path.empty() || bad || is_bad_name(path)) return false;
    block.owner_name = path;
    return true;
}

void released_environment_of_free_block(uint16_t s) {
    block.released_environment = true;
    block.check_environment = true;
    block.psp.environment_segment = (uint16_t)(s + 1);
    uint16_t e = block.psp.environment_segment;
    // Only an end below offset 4096 names a released environment, so the
    // scan of a large free block stops there.
    uint32_t limit = (uint32_t)block.size_paras * 16u;
    find_environment_end(e, limit < RELEASED_ENV_LIMIT ? limit : RELEASED_ENV_LIMIT);
    if (block.env_end_found && block.env_count_offset > 16 && block.env_count_offset < RELEASED_ENV_LIMIT &&
        peek_byte(e, block.env_count_offset) == 0x01) {
        Text255 path;
        bool bad = collect_path(e, block.env_count_offset, path);
        if (!path.empty() && !bad) {
            block.released_program_name = path;
            return;
        }
    }
    block.released_environment = false;
}

void fallback_rules(uint16_t s, bool& unresolved) {
    uint16_t owner = block.owner;
    uint16_t parent = block.psp.parent_psp;
    uint16_t dos = snapshot.dos_major;

    block.owner_name = "<unknown>";
    if (s == snapshot.first_mcb) {
        block.owner_name = "Default vectors  (PSP only)";
        block.psp_details_valid = false;
    }
    if (owner == 0) {
        if (dos >= 3)
            released_environment_of_free_block(s);
        else
            block.released_environment = false;
        block.owner_name = "Memory not allocated";
        add_unallocated(s);
    }
    switch (owner) {
    case OWNER_DR_DOS_XMS_UMB: block.owner_name = "DR-DOS XMS UMB"; break;
    case OWNER_DR_DOS_EXCLUDED: block.owner_name = "DR-DOS excluded memory"; break;
    case OWNER_CONFIG: block.owner_name = "CONFIG.SYS"; break;
    case OWNER_UMB_END: block.owner_name = "UMB end block"; break;
    default: break;
    }
    if (owner == parent && owner != 0) block.owner_name = "Command interpreter";

    if (block.owner_name.equals("<unknown>")) {
        bool has_mcb = true;
        uint16_t m = s;
        if (block.is_environment_block) {
            m = (uint16_t)(owner - 1);
        } else if (!block.is_program_block) {
            m = (uint16_t)(owner - 1);
            has_mcb = is_mcb_signature(peek_byte(m, offsetof(McbHeader, signature)));
        }
        if (has_mcb) take_name(m, MCB_NAME_FIELD);
    }
    if (block.owner_name.equals("<unknown>") && dos >= 4 && block.size_paras < 256)
        take_environment_path(4);
    if (block.owner_name.equals("<unknown>") && block.size_paras < 256) {
        block.psp.environment_segment = (uint16_t)(s + 1);
        take_environment_path(3);
    }
    if (block.owner_name.equals("<unknown>") && block.is_program_block) {
        if (take_name((uint16_t)(s + 1), PSP_NAME_FIELD)) block.psp_details_valid = false;
    }
    if (block.owner_name.equals("<unknown>") && ems_present && ems_status() == 0) {
        uint16_t frame = ems_page_frame();
        if (frame == (uint16_t)(s + 1)) {
            block.owner_name = "EMS page frame at ";
            block.owner_name += hex_word(frame);
            if (block.size_paras > 0x1000) block.owner_name += "/locked-out";
            block.psp_details_valid = false;
            unresolved = false;
        }
    }
    if (block.owner_name.equals("<unknown>") && (uint16_t)(s + 1) == 0xB800) {
        block.owner_name = "Video";
        block.psp_details_valid = false;
        unresolved = false;
    }
}

// Names found earlier in this report for the same owner; a new name is
// kept while there is room (40 owners), without a word when there is none.
void use_cache(bool unresolved) {
    int16_t hit = -1;
    for (uint16_t i = 0; i < owner_cache_count; ++i) {
        if (owner_cache[i] == block.owner) {
            hit = (int16_t)i;
            break;
        }
    }
    if (unresolved && hit >= 0 && block.owner != block.psp.parent_psp)
        block.owner_name = owner_names.get((uint16_t)hit);
    bool worth_keeping = block.owner != 0 && block.owner != OWNER_CONFIG &&
                         !block.owner_name.equals("<unknown>") && !block.owner_name.equals("Video");
    if (hit < 0 && owner_cache_count < OWNER_CACHE_SIZE && worth_keeping) {
        owner_cache[owner_cache_count] = block.owner;
        owner_names.put(owner_cache_count, block.owner_name);
        ++owner_cache_count;
    }
}

}  // namespace

void classify_owner() {
    uint16_t s = block.mcb_segment;
    uint16_t owner = block.owner;
    uint16_t parent = block.psp.parent_psp;
    uint16_t dos = snapshot.dos_major;

    block.owner_name.clear();
    bool unresolved = true;
    block.released_environment = false;

    if (block.is_program_block && dos > 3) {
        Collected c = collect_mcb_name(s, MCB_NAME_FIELD);
        if (owner == parent && owner != 0) block.owner_name = "Command interpreter ";
        block.owner_name += c.name;
        if (c.bad || block.owner_name.empty())
            block.owner_name.clear();
        else
            unresolved = false;
    }

    if (dos == 3 && block.is_environment_block && unresolved) {
        uint16_t e = block.psp.environment_segment;
        if (peek_byte(e, block.env_count_offset) == 0x01) {
            unresolved = false;
            // Taken as it stands, every byte, in upper case.
            for (uint16_t i = 0; block.owner_name.length() < Text79::capacity(); ++i) {
                uint8_t b = peek_byte(e, (uint16_t)(block.env_count_offset + 2 + i));
                if (b == 0) break;
                block.owner_name.append(upper_char((char)b));
            }
        }
    }

    if (dos >= 5 && unresolved) {
        if (mcb_name_is(s, 'S', 'C')) {
            unresolved = false;
            block.owner_name =
                (s >= conventional_top || past_conventional_end) ? "Locked-out" : "System code";
        } else if (block.signature == MCB_MIDDLE && owner != 0 && past_conventional_end) {
            unresolved = false;
            block.owner_name = "Memory not allocated";
            add_unallocated(s);
        }
    }

    if (dos < 5 && unresolved && block.signature == MCB_MIDDLE && owner != 0 && past_conventional_end) {
        unresolved = false;
        block.owner_name = "Not allocated or locked-out;";
    }

    if (unresolved) fallback_rules(s, unresolved);

    use_cache(unresolved);

    block.block_remark.clear();
    if (owner == snapshot.current_psp) block.block_remark = "  (Current program)";
    if (block.size_paras == 0) block.block_remark = "  (MCB only)";
}
