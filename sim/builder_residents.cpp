// Residents: handlers at addresses in their own memory that answer or chain
// to the previous vector, and the ready-made ones (multiplex ids, SHARE,
// Windows, DOS extender, HMA query, XMS, QEMM, alternate multiplex, EMS).
#include "sim/builder.h"
#include "sim/sim_internal.h"

namespace sim {

// The handler is tried first; when it returns false, the same registers, with whatever it changed,
// go on to the vector's former target. The newest resident on a vector therefore answers before
// older ones. The old vector must be read before set_vector, or the chain would lead back to this
// handler.
FarPtr install_resident(uint8_t vector, FarPtr at, ResidentHandler handler) {
    FarPtr previous = get_vector(vector);
    // EAh is a far jump and its pointer starts one byte later, so five bytes at the address are
    // taken: 0100h to 0104h for a handler at 0100h. Other entries in the segment must stay clear
    // of them.
    put_byte(at, 0xEA);
    put_far(far_ptr(at.seg, (uint16_t)(at.off + 1)), previous);
    set_handler(at, [previous, handler](Registers& r) {
        if (!handler(r)) run_at(previous, r);
    });
    set_vector(vector, at);
    return previous;
}

// Only function 0 of the id is answered, in AL with AH kept; its other functions pass down the
// chain.
void install_mux_id(FarPtr at, uint8_t id, uint8_t answer) {
    install_resident(0x2F, at, [id, answer](Registers& r) {
        if (hi(r.ax) != id || lo(r.ax) != 0) return false;
        set_lo(r.ax, answer);
        return true;
    });
}

void install_share(FarPtr at) {
    install_resident(0x2F, at, [](Registers& r) {
        if (r.ax != 0x1000) return false;
        set_lo(r.ax, 0xFF);
        return true;
    });
}

void install_windows(FarPtr at, bool enhanced, uint8_t major, uint8_t minor) {
    install_resident(0x2F, at, [enhanced, major, minor](Registers& r) {
        if (enhanced && r.ax == 0x1600) {
            // The major version goes in AL and the minor in AH, so 3.10 is returned as 0A03h.
            r.ax = make_word(minor, major);
            return true;
        }
        if (!enhanced && r.ax == 0x4680) {
            r.ax = 0;
            return true;
        }
        return false;
    });
}

void install_dos_extender(FarPtr at) {
    install_resident(0x2F, at, [](Registers& r) {
        if (r.ax != 0xF100) return false;
        set_lo(r.ax, 0xFF);
        r.si = 0x444F;
        r.di = 0x5358;
        return true;
    });
}

void install_hma_query(FarPtr at, uint16_t free_bytes, uint16_t first_free_offset) {
    install_resident(0x2F, at, [free_bytes, first_free_offset](Registers& r) {
        if (r.ax != 0x4A01) return false;
        r.bx = free_bytes;
        r.es = 0xFFFF;
        // With nothing free, ES:DI becomes FFFF:FFFF instead of pointing at a free area.
        r.di = free_bytes ? first_free_offset : 0xFFFF;
        return true;
    });
}

void install_mscdex(FarPtr at, uint8_t first_drive, uint8_t count) {
    install_resident(0x2F, at, [first_drive, count](Registers& r) {
        if (r.ax == 0x1500) {
            r.bx = count;
            r.cx = first_drive;
            return true;
        }
        if (r.ax == 0x150B) {
            // With first drive 3 and count 2, drives 3 and 4 give 5AD4h and drive 5 gives 0. BX is
            // set in both cases, so AX alone tells them apart.
            r.ax = (r.cx >= first_drive && r.cx < first_drive + count) ? 0x5AD4 : 0;
            r.bx = 0xADAD;
            return true;
        }
        return false;
    });
}

namespace {

void xms_entry(Registers& r) {
    uint32_t kb = hardware().extended_kb;
    uint8_t ah = hi(r.ax);
    switch (ah) {
    case 0x00:
        r.ax = 0x0300;
        r.bx = dos().xms_revision;
        r.dx = kb >= 64 && dos().xms_hma ? 1 : 0;
        return;
    case 0x01:
    case 0x02:
        // The HMA is never handed out here, even when function 00h reports it in DX; only the
        // error code differs between request and release.
        r.ax = 0;
        set_lo(r.bx, ah == 0x01 ? 0x91 : 0x93);
        return;
    // Global and local enables act alike and are not counted, so a single disable turns the gate
    // off.
    case 0x03:
    case 0x05:
        set_a20(true);
        r.ax = 1;
        return;
    case 0x04:
    case 0x06:
        set_a20(false);
        r.ax = 1;
        return;
    case 0x07:
        r.ax = a20() ? 1 : 0;
        set_lo(r.bx, 0);
        return;
    case 0x08: {
        // The first 64 KB are held back for the HMA: 1024 KB leaves 960. Largest block and total
        // are the same figure, capped at FFFFh.
        uint32_t free = kb > 64 ? kb - 64 : 0;
        r.ax = r.dx = (uint16_t)(free > 0xFFFF ? 0xFFFF : free);
        set_lo(r.bx, 0);
        return;
    }
    default:
        r.ax = 0;
        set_lo(r.bx, 0x80);
        return;
    }
}

}  // namespace

void install_xms(FarPtr at, FarPtr entry) {
    install_resident(0x2F, at, [entry](Registers& r) {
        if (r.ax == 0x4300) {
            set_lo(r.ax, 0x80);
            return true;
        }
        if (r.ax == 0x4310) {
            r.es = entry.seg;
            r.bx = entry.off;
            return true;
        }
        return false;
    });
    set_handler(entry, xms_entry);
    // Programs reach the entry by a far call, not an interrupt, so the byte there is a far return.
    put_byte(entry, 0xCB);
    // Reporting 0 KB through INT 15h keeps programs that bypass XMS off the extended memory. The
    // offset of 10h clears the five-byte jump of the first hook.
    install_resident(0x15, far_ptr(at.seg, (uint16_t)(at.off + 0x10)), [](Registers& r) {
        if (hi(r.ax) != 0x88) return false;
        r.ax = 0;
        r.flags &= (uint16_t)~FLAG_CARRY;
        return true;
    });
}

void install_qemm(FarPtr at, FarPtr entry, uint8_t mux_id, uint16_t first_umb) {
    install_resident(0x2F, at, [entry, mux_id](Registers& r) {
        if (hi(r.ax) != mux_id) return false;
        if (lo(r.ax) == 0x00) {
            set_lo(r.ax, 0xFF);
            return true;
        }
        if (lo(r.ax) == 0x01 && r.bx == 0x5145 && r.cx == 0x4D4D && r.dx == 0x3432) {
            r.bx = 0x4F4B;
            r.es = entry.seg;
            r.di = entry.off;
            return true;
        }
        return false;
    });
    // The segment is captured at installation, so a later add_upper_memory doesn't change this
    // answer. Zero means no upper memory and returns carry, as do other functions.
    set_handler(entry, [first_umb](Registers& r) {
        if (hi(r.ax) == 0x12 && first_umb != 0) {
            r.bx = first_umb;
            r.flags &= (uint16_t)~FLAG_CARRY;
        } else {
            r.flags |= FLAG_CARRY;
        }
    });
    put_byte(entry, 0xCB);
}

void install_amis(FarPtr at, const AmisFields& desc) {
    // Two space-padded fields of eight characters, longer names being cut; the description follows
    // at offset 16.
    std::string sig(16, ' ');
    for (size_t i = 0; i < 8 && i < desc.manufacturer.size(); ++i) sig[i] = desc.manufacturer[i];
    for (size_t i = 0; i < 8 && i < desc.product.size(); ++i) sig[8 + i] = desc.product[i];
    put_text(desc.signature_at, sig);
    put_asciiz(far_ptr(desc.signature_at.seg, (uint16_t)(desc.signature_at.off + 16)), desc.description);
    install_resident(0x2D, at, [desc](Registers& r) {
        if (hi(r.ax) != desc.mux) return false;
        switch (lo(r.ax)) {
        case 0x00:
            set_lo(r.ax, 0xFF);
            r.cx = make_word(desc.major, desc.minor);
            r.dx = desc.signature_at.seg;
            r.di = desc.signature_at.off;
            return true;
        case 0x01:
            if (is_null(desc.private_entry)) {
                set_lo(r.ax, 0x00);
            } else {
                set_lo(r.ax, 0xFF);
                r.dx = desc.private_entry.seg;
                r.bx = desc.private_entry.off;
            }
            return true;
        // Once the multiplex number matches, unknown functions are answered with AL = 0 rather
        // than chained.
        default:
            set_lo(r.ax, 0x00);
            return true;
        }
    });
}

void install_ems(uint16_t driver_seg, EmsConfig config, FarPtr nul) {
    FarPtr header = far_ptr(driver_seg, 0);
    write_device(header, END_OF_CHAIN, 0xC000, 0x0040, 0x0050, "EMMXXXX0");
    // A null pointer leaves the header in memory but out of the device chain.
    if (!is_null(nul)) link_device_after(nul, header);
    // The config is a copy, so any entry the caller set is replaced without touching the caller's
    // own. The offset must agree with the ems_handler address that install_answers records.
    config.entry = far_ptr(driver_seg, 0x0100);
    enable_ems(config);
}

}  // namespace sim
