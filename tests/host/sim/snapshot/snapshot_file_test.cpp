// The snapshot reader refuses damaged, cut and hostile files with a message
// naming what is wrong, and never reads past their end (the host tests run
// under AddressSanitizer); and what QUARN /W writes, and how it fails.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sim/machines/machines.h"
#include "sim/snapshot/snapshot_file.h"
#include "support/session.h"

namespace {

const machines::MachineEntry& machine(const char* name) { return *machines::find_machine(name); }

// One capture of the XT, made once for the file's tests.
const std::string& xt_snapshot() {
    static const std::string file = [] {
        SessionResult r = run_session({.machine = machine("xt").build, .command_line = "/W"});
        return r.files["QUARN.SNP"];
    }();
    return file;
}

uint32_t u32_at(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
void put_u32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

const uint8_t* bytes_of(const std::string& s, size_t at = 0) { return reinterpret_cast<const uint8_t*>(s.data()) + at; }

// A chunk with a correct CRC, of format version 2 (or 1).
std::string chunk(const char* type, const std::string& data, uint16_t version = 2) {
    std::string c(12, '\0');
    std::memcpy(c.data(), type, 4);
    put_u32(c, 4, (uint32_t)data.size());
    put_u32(c, 8, snapshot::chunk_crc(version, bytes_of(c), bytes_of(data), data.size()));
    return c + data;
}

// The file's chunks, each as its header and data.
std::vector<std::string> chunks_of(const std::string& file) {
    std::vector<std::string> out;
    for (size_t at = 12; at + 12 <= file.size();) {
        uint32_t n = u32_at(file, at + 4);
        out.push_back(file.substr(at, 12 + n));
        at += 12 + n;
    }
    return out;
}

// The same capture as a file of format version 1: the CRC of each chunk
// over its data only.
std::string as_version_1(const std::string& file) {
    std::string v1 = file.substr(0, 12);
    v1[8] = 1;
    for (const std::string& c : chunks_of(file)) v1 += chunk(c.substr(0, 4).c_str(), c.substr(12), 1);
    return v1;
}

// The file without the chunks keep() refuses.
std::string without(const std::string& file, bool (*drop)(const std::string& chunk)) {
    std::string out = file.substr(0, 12);
    for (const std::string& c : chunks_of(file))
        if (!drop(c)) out += c;
    return out;
}

std::string le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The file with a chunk put in front of its first chunk.
std::string with_chunk_first(const std::string& file, const std::string& c) { return file.substr(0, 12) + c + file.substr(12); }

std::string refused(const std::string& bytes) {
    snapshot::Snapshot s;
    std::string error;
    EXPECT_FALSE(snapshot::parse(bytes, s, error));
    return error;
}

TEST(SnapshotFile, ACaptureReadsBackWithItsFacts) {
    const std::string& file = xt_snapshot();
    ASSERT_GT(file.size(), 1000u);
    snapshot::Snapshot s;
    std::string error;
    ASSERT_TRUE(snapshot::parse(file, s, error)) << error;
    EXPECT_EQ(s.info.dos_major, 3);
    EXPECT_EQ(s.info.dos_minor, 30);
    EXPECT_STREQ(s.info.producer, "QUARN");
    EXPECT_FALSE(s.calls.empty());
    EXPECT_TRUE(s.known[0x0000]);   // the vector table
    EXPECT_TRUE(s.known[0xFFFFE]);  // the model byte
    EXPECT_EQ(s.memory[0xFFFFE], 0xFE);
    EXPECT_TRUE(s.extended.empty());  // an XT has none
}

TEST(SnapshotFile, DamagedFilesAreRefusedNamingTheFault) {
    const std::string& good = xt_snapshot();
    std::string flipped = good;
    flipped[40] ^= 0x01;  // inside the first chunk's data
    std::string version = good;
    version[8] = 3;
    std::string type = good;
    type[12] ^= 0x01;   // the first chunk's type: the CRC covers it
    std::string length = good;
    length[16] ^= 0x01;  // its length
    std::string huge = good;
    put_u32(huge, 16, 0xFFFFFFF0u);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty", "", "not a machine snapshot (no QUARNSNP header)"},
        {"foreign", "GIF89a" + std::string(100, 'x'), "not a machine snapshot (no QUARNSNP header)"},
        {"newer version", version, "snapshot format version 3, this quarn reads versions 1 to 2"},
        {"a chunk's type changed", type, "at byte 12: CRC mismatch (damaged)"},
        {"a chunk's length changed", length, "at byte 12: "},
        {"no BIOS data area",
         without(good, [](const std::string& c) {
             return (c.substr(0, 4) == "MEM " || c.substr(0, 4) == "FILL") && u32_at(c, 12) <= 0x400 &&
                    (c.substr(0, 4) == "MEM " ? u32_at(c, 12) + c.size() - 16 : u32_at(c, 12) + u32_at(c, 16)) > 0x400;
         }),
         "no BIOS data area (0040:0000 to 0040:00FF)"},
        {"no calls", without(good, [](const std::string& c) { return c.substr(0, 4) == "CALL" || c.substr(0, 4) == "CFIL"; }),
         "no answer of INT 21h AH=52h (the list of lists, where the first MCB is)"},
        {"one bit changed", flipped, "chunk " + snapshot::chunk_name(u32_at(good, 12)) + " at byte 12: CRC mismatch (damaged)"},
        {"length past the end", huge, "at byte 12: 4294967280 bytes of data run past the file's end"},
        {"cut inside a chunk", good.substr(0, good.size() / 2), "run past the file's end"},
        {"cut before END", good.substr(0, good.size() - 12), "the file ends without its END chunk (cut short)"},
        {"cut in a header", good.substr(0, 18), "the file ends inside a chunk header at byte 12"},
        {"bytes after END", good + "xyz", "3 bytes after the END chunk"},
        {"memory past the HMA", with_chunk_first(good, chunk("MEM ", le32(0x10FF00) + std::string(512, 'a'))),
         "chunk MEM at byte 12: memory from 10FF00h runs past the HMA's end"},
        {"fill beyond the HMA", with_chunk_first(good, chunk("FILL", le32(0x200000) + le32(16) + "\x01")),
         "chunk FILL at byte 12: address 200000h is beyond the first megabyte and the HMA"},
        {"huge extended fill", with_chunk_first(good, chunk("XFIL", le32(0x100000) + le32(0xFFFFFFFF) + "\x01")),
         "chunk XFIL at byte 12: extended memory at 100000h is outside 1 MB to 65 MB"},
        {"part of a call", with_chunk_first(good, chunk("CALL", std::string(47, '\x01'))),
         "chunk CALL at byte 12: 47 bytes, not whole calls of 48 bytes"},
        {"call of no kind", with_chunk_first(good, chunk("CALL", std::string(48, '\x07'))),
         "chunk CALL at byte 12: call 0 of unknown kind 7"},
        {"short EMS page", with_chunk_first(good, chunk("EMSP", std::string(100, '\0'))),
         "chunk EMSP at byte 12: 100 bytes, an EMS page has 16388"},
        {"EMS bytes past the page", with_chunk_first(good, chunk("EMSB", std::string("\1\0\2\0\xF0\x3F", 6) + std::string(32, 'e'))),
         "chunk EMSB at byte 12: 32 bytes at 16368 run past the end of an EMS page"},
        {"EMS fill past the page", with_chunk_first(good, chunk("EMSF", std::string("\1\0\2\0\0\0\x01\x40\0", 9))),
         "chunk EMSF at byte 12: 16385 bytes at 0 run past the end of an EMS page"},
        {"EMS part with no offset", with_chunk_first(good, chunk("EMSB", std::string(5, '\0'))),
         "chunk EMSB at byte 12: 5 bytes, no handle, page and offset"},
        {"two INFO", with_chunk_first(good, chunk("INFO", std::string(40, '\0'))), "a second INFO chunk"},
        {"part of an own block", with_chunk_first(good, chunk("OWNB", std::string(19, '\0'))),
         "chunk OWNB at byte 12: 19 bytes, not whole blocks of 20 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(refused(c.bytes).find(c.message), std::string::npos) << refused(c.bytes);
    }
}

// An EMS page is whole (EMSP, as the first captures wrote it) or made of
// runs of bytes and of one value (EMSB, EMSF); what no run gives reads 00h.
TEST(SnapshotFile, EmsPagesComeWholeOrInRuns) {
    std::string whole = chunk("EMSP", std::string("\1\0\3\0", 4) + std::string(16384, 'w'));
    std::string bytes = chunk("EMSB", std::string("\2\0\5\0\x00\x01", 6) + "abc");
    std::string fill = chunk("EMSF", std::string("\2\0\5\0\x00\x20\x00\x10\x7E", 9));
    snapshot::Snapshot s;
    std::string error;
    ASSERT_TRUE(snapshot::parse(with_chunk_first(with_chunk_first(with_chunk_first(xt_snapshot(), whole), bytes), fill),
                                s, error))
        << error;
    ASSERT_EQ(s.ems_pages.size(), 2u);
    EXPECT_EQ(s.ems_pages[std::make_pair(uint16_t{1}, uint16_t{3})], std::vector<uint8_t>(16384, (uint8_t)0x77));
    const std::vector<uint8_t>& p = s.ems_pages[std::make_pair(uint16_t{2}, uint16_t{5})];
    EXPECT_EQ(p[0x0FF], 0);
    EXPECT_EQ(std::string(p.begin() + 0x100, p.begin() + 0x103), "abc");
    EXPECT_EQ(p[0x2000], 0x7E);
    EXPECT_EQ(p[0x2FFF], 0x7E);
    EXPECT_EQ(p[0x3000], 0);
}

TEST(SnapshotFile, UnknownChunksOfALaterVersionAreSkippedAndNamed) {
    snapshot::Snapshot s;
    std::string error;
    EXPECT_TRUE(snapshot::parse(with_chunk_first(xt_snapshot(), chunk("NEW!", "anything")), s, error)) << error;
    EXPECT_EQ(s.skipped, std::vector<std::string>{"chunk NEW! at byte 12"});
}

// Files of the first format version read as written: the same machine.
TEST(SnapshotFile, Version1FilesAreStillRead) {
    snapshot::Snapshot v2, v1;
    std::string error;
    ASSERT_TRUE(snapshot::parse(xt_snapshot(), v2, error)) << error;
    ASSERT_TRUE(snapshot::parse(as_version_1(xt_snapshot()), v1, error)) << error;
    EXPECT_EQ(v1.version, 1);
    EXPECT_EQ(v2.version, 2);
    EXPECT_EQ(v1.memory, v2.memory);
    EXPECT_EQ(v1.calls.size(), v2.calls.size());
    // A version 1 CRC in a version 2 file is a damaged chunk.
    std::string mixed = as_version_1(xt_snapshot());
    mixed[8] = 2;
    EXPECT_NE(refused(mixed).find("CRC mismatch"), std::string::npos);
}

// Random damage, and damage behind a corrected CRC so that the chunk
// parsers see it: every file parses or is refused, none is read past.
TEST(SnapshotFile, RandomDamageIsParsedOrRefusedWithoutReadingPastTheEnd) {
    const std::string& good = xt_snapshot();
    std::mt19937 rng(13);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        switch (round % 4) {
        case 0: bytes.resize(rng() % bytes.size()); break;
        case 1:
            for (int k = 0; k < 8; ++k) bytes[rng() % bytes.size()] = (char)rng();
            break;
        case 2: bytes.insert(rng() % bytes.size(), std::string(rng() % 64, (char)rng())); break;
        case 3: {
            // Chunk headers (type and length) changed, CRCs made right.
            size_t at = 12;
            while (at + 12 <= bytes.size()) {
                uint32_t n = u32_at(bytes, at + 4);
                if (n > bytes.size() - at - 12) break;
                if (rng() % 3 == 0) bytes[at + 12 + (n ? rng() % n : 0)] ^= (char)(1 + rng() % 255);
                if (rng() % 7 == 0) bytes[at + (rng() % 4)] = "MFXECPIE"[rng() % 8];
                put_u32(bytes, at + 8,
                        snapshot::chunk_crc(2, bytes_of(bytes, at), bytes_of(bytes, at + 12),
                                            std::min<size_t>(n, bytes.size() - at - 12)));
                at += 12 + n;
            }
            break;
        }
        }
        snapshot::Snapshot s;
        std::string error;
        if (!snapshot::parse(bytes, s, error)) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// QUARN /W

TEST(Capture, WritesTheNamedFileAndSaysItsSize) {
    SessionResult r = run_session({.machine = machine("at386").build, .command_line = "/Wbefore"});
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.files.count("BEFORE.SNP"), 1u);
    EXPECT_EQ(r.standard_output, "BEFORE.SNP written, " + std::to_string(r.files["BEFORE.SNP"].size()) + " bytes\r\n");
    // An ordinary machine stays in the tens to a few hundred KB.
    EXPECT_LT(r.files["BEFORE.SNP"].size(), 400u * 1024);
}

TEST(Capture, LimitsOfExtendedMemoryAndEmsPagesCanBeRaisedOrLowered) {
    SessionResult r = run_session({.machine = machine("at386").build, .command_line = "/WSMALL:64:2"});
    ASSERT_EQ(r.exit_code, 0);
    snapshot::Snapshot s;
    std::string error;
    ASSERT_TRUE(snapshot::parse(r.files["SMALL.SNP"], s, error)) << error;
    EXPECT_EQ(s.info.extended_kb_kept, 64);
    EXPECT_EQ(s.info.ems_pages_kept, 2);
    EXPECT_EQ(s.ems_pages.size(), 2u);
    EXPECT_EQ(s.extended.size(), 64u * 1024);
}

TEST(Capture, ChangesNothingOnTheScreenOrBelowTheProgram) {
    // /? ends before anything reaches the screen: the machine as built.
    SessionResult before = run_session({.machine = machine("at386").build, .command_line = "/?"});
    SessionResult after = run_session({.machine = machine("at386").build, .command_line = "/W"});
    ASSERT_EQ(after.exit_code, 0);
    // The vector table, DOS and every block below the program, video
    // memory, upper memory and the HMA as the machine was built. The EMS page
    // frame's first page is left out: the capture mapped EMS pages there
    // over the saved map and restored it, and a physical page with nothing
    // mapped shows what the simulated manager left in it.
    const uint32_t below_program = 0x0BC2 * 16;
    ASSERT_GE(before.memory.size(), 0x10FFF0u);
    EXPECT_TRUE(std::equal(after.memory.begin(), after.memory.begin() + below_program, before.memory.begin()));
    for (uint32_t i = 0xB8000; i < 0x10FFF0; ++i)
        if (after.memory[i] != before.memory[i] && (i < 0xD0000 || i >= 0xD4000)) {
            ADD_FAILURE() << std::hex << "first difference at " << i << "\n" << after.final_screen.all_text();
            break;
        }
}

TEST(Capture, ASwitchOutsideTheRulesNamesThePartAndEndsWithItsOwnCode) {
    struct Case {
        const char* switches;
        const char* line;
    } cases[] = {
        {"/WNINECHARS", "Error => /Wname: the name takes up to 8 letters, digits or _"},
        {"/WA-B", "Error => /Wname: the name takes up to 8 letters, digits or _"},
        {"/W:99999", "Error => /Wname:KB: KB is a number from 0 to 65535"},
        {"/WX:12Q", "Error => /Wname:KB: KB is a number from 0 to 65535"},
        {"/WX::3", "Error => /Wname:KB: KB is a number from 0 to 65535"},
        {"/WX:1:4097", "Error => /Wname:KB:PAGES: PAGES is a number from 0 to 4096"},
        {"/WX:1:2:3", "Error => /Wname:KB:PAGES: nothing may follow PAGES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        SessionResult r = run_session({.machine = machine("xt").build, .command_line = c.switches});
        EXPECT_EQ(r.exit_code, 7);
        EXPECT_EQ(r.standard_output, std::string(c.line) + "\r\n");
        EXPECT_TRUE(r.files.empty());
    }
}

// S and T are the recorded switches they always were: /S does not capture.
TEST(Capture, SAndTWriteNothing) {
    SessionResult r = run_session({.machine = machine("xt").build, .command_line = "/S /T /RD"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.standard_output.find("DEVICE DRIVERS"), std::string::npos);
    EXPECT_TRUE(r.files.empty());
}

// The file grows on the drive it is written to while the pass runs; the
// free space the snapshot holds for that drive is the space before the
// file was created, whichever way the call names the drive.
TEST(Capture, TheFreeSpaceOfItsDriveIsTheOneBeforeTheFile) {
    const uint64_t free_bytes = 1u << 20;
    SessionResult r = run_session({.machine =
                                       [] {
                                           machine("at386").build();
                                           sim::dos().drives.clear();  // the free space from the folder's disk
                                           sim::set_disk_free(free_bytes);
                                       },
                                   .command_line = "/W"});
    ASSERT_EQ(r.exit_code, 0) << r.standard_output;
    snapshot::Snapshot s;
    std::string error;
    ASSERT_TRUE(snapshot::parse(r.files["QUARN.SNP"], s, error)) << error;
    int answers = 0;
    for (const RecordedCall& c : s.calls) {
        if (c.kind != RECORD_INT || c.number != 0x21 || (c.in.ax >> 8) != 0x36 || c.out.ax == 0xFFFF) continue;
        ++answers;
        EXPECT_EQ(c.out.bx, free_bytes / 4096) << "DL=" << (c.in.dx & 0xFF);
    }
    EXPECT_GT(answers, 0);
}

TEST(Capture, AFullDiskLeavesNoFileAndItsOwnCode) {
    SessionResult r = run_session({.machine = machine("xt").build, .command_line = "/W", .disk_full = true});
    EXPECT_EQ(r.exit_code, 10);
    EXPECT_EQ(r.standard_output, "Error => QUARN.SNP not written (disk full or write error)\r\n");
    EXPECT_EQ(r.files.count("QUARN.SNP"), 0u);
}

}  // namespace
