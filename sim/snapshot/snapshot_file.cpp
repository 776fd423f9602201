/*
 * Turns the bytes of a snapshot into a Snapshot, or gives one message saying why it cannot. load
 * gathers the bytes from a regular file or a stream and hands them to parse, which checks the file
 * header and then walks the chunks in file order. Each chunk is bounded and its CRC compared
 * before take_chunk copies its data out through the put_ helpers and take_records. Rules that span
 * chunks wait until the END chunk has been seen, because chunks may refer to others that come
 * later. A refusal travels up as false, with its text in error.
 */
#include "sim/snapshot/snapshot_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace snapshot {

// Works bit by bit, lowest bit first. The inversions on entry and exit cancel when calls are
// chained, so passing the CRC of a first block as previous gives the CRC of both blocks together;
// 0 starts afresh.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t previous) {
    uint32_t crc = ~previous;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The subtraction makes a mask of all ones when the bit shifted out is 1, else 0, so the
        // polynomial goes in only for a 1 bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

uint32_t chunk_crc(uint16_t version, const uint8_t* header, const uint8_t* data, size_t n) {
    // The header's CRC goes in as previous, so the two runs equal one over header and data. The 8
    // bytes stop short of the stored CRC, which cannot cover itself.
    return crc32(data, n, version >= 2 ? crc32(header, 8) : 0);
}

namespace {

// Little-endian at any alignment. The top byte is widened first, since 80h or more shifted by 24
// would not fit a signed int.
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t u16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

std::string hex(uint64_t v) {
    std::ostringstream s;
    s << std::hex << std::uppercase << v << "h";
    return s.str();
}

// A view into the bytes parse was given: data owns nothing, so whatever the Snapshot keeps must be
// copied out.
struct Chunk {
    uint32_t type;
    size_t at;  // offset of the chunk header in the file
    const uint8_t* data;
    uint32_t length;
};

std::string where(const Chunk& c) { return "chunk " + chunk_name(c.type) + " at byte " + std::to_string(c.at); }

// The false result lets a check set its message and leave in one return statement.
bool fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// With bytes null, n copies of fill are stored instead. Chunks may overlap; the later one in the
// file wins.
bool put_memory(Snapshot& s, const Chunk& c, uint32_t address, const uint8_t* bytes, uint32_t n, uint8_t fill,
                std::string& error) {
    if (address < RECORD_MEMORY_END) {
        // Compared by subtraction, since address + n could wrap past 32 bits and slip under the
        // limit.
        if (n > RECORD_MEMORY_END - address)
            return fail(error, where(c) + ": memory from " + hex(address) + " runs past the HMA's end");
        for (uint32_t i = 0; i < n; ++i) {
            s.memory[address + i] = bytes ? bytes[i] : fill;
            s.known[address + i] = true;
        }
        return true;
    }
    return fail(error, where(c) + ": address " + hex(address) + " is beyond the first megabyte and the HMA");
}

bool put_extended(Snapshot& s, const Chunk& c, uint32_t address, const uint8_t* bytes, uint32_t n, uint8_t fill,
                  std::string& error) {
    // The test against 1 MB must come first: the subtractions after it would wrap for a lower
    // address.
    if (address < 0x100000 || address - 0x100000 > MAX_EXTENDED_BYTES ||
        n > MAX_EXTENDED_BYTES - (address - 0x100000))
        return fail(error, where(c) + ": extended memory at " + hex(address) + " is outside 1 MB to 65 MB");
    uint32_t from = address - 0x100000;
    // Grows only as far as the chunks reach. A gap left below this chunk reads 0 and stays marked
    // unknown.
    if (s.extended.size() < from + n) {
        s.extended.resize(from + n, 0);
        s.extended_known.resize(from + n, false);
    }
    for (uint32_t i = 0; i < n; ++i) {
        s.extended[from + i] = bytes ? bytes[i] : fill;
        s.extended_known[from + i] = true;
    }
    return true;
}

// Bytes of an EMS logical page (a page the file names reads 00h where no
// chunk gives its bytes).
bool put_ems(Snapshot& s, const Chunk& c, uint16_t handle, uint16_t page, uint32_t offset, const uint8_t* bytes,
             uint32_t n, uint8_t fill, std::string& error) {
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > EMS_PAGE_BYTES || n > EMS_PAGE_BYTES - offset)
        return fail(error, where(c) + ": " + std::to_string(n) + " bytes at " + std::to_string(offset) +
                               " run past the end of an EMS page");
    auto it = s.ems_pages.find({handle, page});
    if (it == s.ems_pages.end()) {
        // A fill of 9 bytes can create a whole 16 KB page, so the file's size does not bound the
        // memory used; this limit does, at 512 MB. Chunks for a page already present are not
        // counted again.
        if (s.ems_pages.size() >= 32768) return fail(error, where(c) + ": more than 32768 EMS pages");
        it = s.ems_pages.emplace(std::make_pair(handle, page), std::vector<uint8_t>(EMS_PAGE_BYTES, 0)).first;
    }
    for (uint32_t i = 0; i < n; ++i) it->second[offset + i] = bytes ? bytes[i] : fill;
    return true;
}

// A chunk of whole records of one layout, appended to `into`.
template <typename Record>
bool take_records(const Chunk& c, const char* what, std::vector<Record>& into, std::string& error) {
    // An empty chunk passes and adds nothing.
    if (c.length % sizeof(Record) != 0)
        return fail(error, where(c) + ": " + std::to_string(c.length) + " bytes, not whole " + what + " of " +
                               std::to_string(sizeof(Record)) + " bytes");
    for (uint32_t i = 0; i < c.length; i += sizeof(Record)) {
        Record r;
        // Copied rather than cast, because a record in the file may lie at an address unsuited to
        // its type.
        std::memcpy(&r, c.data + i, sizeof r);
        into.push_back(r);
    }
    return true;
}

// Takes one chunk whose length and CRC parse has already checked; what remains is whether the data
// fits its type. Returning false ends the whole parse.
bool take_chunk(Snapshot& s, const Chunk& c, bool& have_info, std::string& error) {
    const uint8_t* d = c.data;
    uint32_t n = c.length;
    if (c.type == CHUNK_INFO) {
        if (have_info) return fail(error, where(c) + ": a second INFO chunk");
        // A longer chunk is accepted and the bytes past the known fields are ignored.
        if (n < sizeof(SnapshotInfo)) return fail(error, where(c) + ": " + std::to_string(n) + " bytes, too short");
        std::memcpy(&s.info, d, sizeof(SnapshotInfo));
        have_info = true;
        return true;
    }
    if (c.type == CHUNK_MEMORY || c.type == CHUNK_EXTENDED) {
        if (n < 4) return fail(error, where(c) + ": no address");
        uint32_t address = u32(d);
        if (c.type == CHUNK_MEMORY) return put_memory(s, c, address, d + 4, n - 4, 0, error);
        return put_extended(s, c, address, d + 4, n - 4, 0, error);
    }
    if (c.type == CHUNK_FILL || c.type == CHUNK_EXTENDED_FILL) {
        // Four bytes of address, four of count and the fill byte.
        if (n != 9) return fail(error, where(c) + ": " + std::to_string(n) + " bytes, a fill has 9");
        uint32_t address = u32(d), count = u32(d + 4);
        if (c.type == CHUNK_FILL) return put_memory(s, c, address, nullptr, count, d[8], error);
        return put_extended(s, c, address, nullptr, count, d[8], error);
    }
    if (c.type == CHUNK_EMS_PAGE) {
        if (n != 4u + EMS_PAGE_BYTES)
            return fail(error, where(c) + ": " + std::to_string(n) + " bytes, an EMS page has 16388");
        return put_ems(s, c, u16(d), u16(d + 2), 0, d + 4, EMS_PAGE_BYTES, 0, error);
    }
    if (c.type == CHUNK_EMS_BYTES) {
        if (n < 6) return fail(error, where(c) + ": " + std::to_string(n) + " bytes, no handle, page and offset");
        return put_ems(s, c, u16(d), u16(d + 2), u16(d + 4), d + 6, n - 6, 0, error);
    }
    if (c.type == CHUNK_EMS_FILL) {
        // Handle, page, offset and count of two bytes each, then the fill byte.
        if (n != 9) return fail(error, where(c) + ": " + std::to_string(n) + " bytes, an EMS fill has 9");
        return put_ems(s, c, u16(d), u16(d + 2), u16(d + 4), nullptr, u16(d + 6), d[8], error);
    }
    if (c.type == CHUNK_CALLS) {
        // Calls may come in several chunks, so only the ones appended here are checked, and the
        // message counts from this chunk's start.
        const size_t before = s.calls.size();
        if (!take_records(c, "calls", s.calls, error)) return false;
        for (size_t i = before; i < s.calls.size(); ++i)
            if (s.calls[i].kind < RECORD_INT || s.calls[i].kind > RECORD_CPUID)
                return fail(error, where(c) + ": call " + std::to_string(i - before) + " of unknown kind " +
                                       std::to_string(s.calls[i].kind));
        return true;
    }
    if (c.type == CHUNK_CALL_FILLS) {
        for (uint32_t i = 0; i < n;) {
            if (n - i < sizeof(RecordedFill)) return fail(error, where(c) + ": a fill record cut short");
            RecordedFill f;
            std::memcpy(&f, d + i, sizeof f);
            // Stepping past the record first makes n - i the bytes left for its data. The call it
            // names is checked at the end of parse, as that call may stand in a later chunk.
            i += sizeof f;
            if (f.length > n - i || (uint32_t)f.offset + f.length > TRANSFER_SIZE)
                return fail(error, where(c) + ": a fill of " + std::to_string(f.length) + " bytes at " +
                                       std::to_string(f.offset) + " does not fit");
            s.fills.push_back({f.call, f.offset, std::vector<uint8_t>(d + i, d + i + f.length)});
            i += f.length;
        }
        return true;
    }
    if (c.type == CHUNK_OWN_BLOCKS) return take_records(c, "blocks", s.own_blocks, error);
    if (c.type == CHUNK_FILE) {
        // The layout is a size, a path length byte, the path and the bytes kept. n < 5 is tested
        // first because d[4] exists only beyond that.
        if (n < 5 || n < 5u + d[4]) return fail(error, where(c) + ": " + std::to_string(n) + " bytes, no size and path");
        // With n = 20 and a path of 13 characters, 2 bytes are kept; for a size of 10 the other 8
        // become 00h below.
        uint32_t size = u32(d), kept = n - 5u - d[4];
        // The size comes from the file and decides how much is allocated, hence the limit of 1 MB.
        if (kept > size || size > 0x100000u)
            return fail(error, where(c) + ": " + std::to_string(kept) + " bytes kept of a file of " +
                                   std::to_string(size));
        std::string bytes((const char*)d + 5 + d[4], kept);
        bytes.resize(size, '\0');
        s.files.push_back({std::string((const char*)d + 5, d[4]), bytes});
        return true;
    }
    if (c.type == CHUNK_PORTS) return take_records(c, "port reads", s.ports, error);
    if (c.type == CHUNK_END) return true;
    // A chunk of a later version: its CRC was good, its data is not needed.
    s.skipped.push_back(where(c));
    return true;
}

// What every capture holds: the BIOS data area and the first memory
// control block, found through the recorded answer of INT 21h AH=52h.
bool has_essentials(const Snapshot& s, std::string& error) {
    for (uint32_t a = 0x400; a < 0x500; ++a)
        if (!s.known[a]) return fail(error, "no BIOS data area (0040:0000 to 0040:00FF)");
    const RecordedCall* lol = nullptr;
    for (const RecordedCall& c : s.calls)
        if (c.kind == RECORD_INT && c.number == 0x21 && (c.in.ax >> 8) == 0x52) {
            lol = &c;
            break;
        }
    if (!lol) return fail(error, "no answer of INT 21h AH=52h (the list of lists, where the first MCB is)");
    // The word just before ES:BX holds the first MCB's segment. The cast keeps the offset within
    // its segment: 00C9:0026 gives 0C90h + 24h = 0CB4h, and BX = 0 gives offset FFFEh.
    uint32_t at = ((uint32_t)lol->out.es << 4) + (uint16_t)(lol->out.bx - 2);
    if (at + 2 > RECORD_MEMORY_END || !s.known[at] || !s.known[at + 1])
        return fail(error, "no list of lists at " + hex(at) + " (where the first MCB is)");
    // The word is a segment, so 0253h puts the MCB at 2530h. All 16 bytes of its header must be
    // held.
    uint32_t mcb = (uint32_t)(s.memory[at] | (s.memory[at + 1] << 8)) << 4;
    for (uint32_t a = mcb; a < mcb + 16; ++a)
        if (a >= RECORD_MEMORY_END || !s.known[a]) return fail(error, "no first MCB (at " + hex(mcb) + ")");
    return true;
}

}  // namespace

// Lowest byte first, the order in the file: 45h 4Eh 44h 20h gives END, its trailing space dropped.
// Unprintable bytes become ? so that a message stays readable.
std::string chunk_name(uint32_t type) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        char ch = (char)(type >> (8 * i));
        name += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

bool parse(const std::string& bytes, Snapshot& out, std::string& error) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (size < sizeof(SnapshotHeader) || std::memcmp(p, SNAPSHOT_MAGIC, sizeof SNAPSHOT_MAGIC) != 0)
        return fail(error, "not a machine snapshot (no QUARNSNP header)");
    uint16_t version = u16(p + 8), header_bytes = u16(p + 10);
    if (version < 1 || version > SNAPSHOT_VERSION)
        return fail(error, "snapshot format version " + std::to_string(version) + ", this quarn reads versions 1 to " +
                               std::to_string(SNAPSHOT_VERSION));
    // The header may be longer than the one known here; chunks start where it says it ends.
    if (header_bytes < sizeof(SnapshotHeader) || header_bytes > size)
        return fail(error, "file header of " + std::to_string(header_bytes) + " bytes does not fit the file");
    // Cleared only once the header is accepted. A later refusal leaves out partly filled, so
    // callers must go by the result.
    out = Snapshot();
    out.version = version;
    bool have_info = false, ended = false;
    size_t at = header_bytes;
    while (at < size) {
        if (size - at < sizeof(ChunkHeader))
            return fail(error, "the file ends inside a chunk header at byte " + std::to_string(at));
        Chunk c{u32(p + at), at, p + at + sizeof(ChunkHeader), u32(p + at + 4)};
        // Must precede the CRC, which reads all c.length bytes.
        if (c.length > size - at - sizeof(ChunkHeader))
            return fail(error, where(c) + ": " + std::to_string(c.length) + " bytes of data run past the file's end");
        if (chunk_crc(version, p + at, c.data, c.length) != u32(p + at + 8))
            return fail(error, where(c) + ": CRC mismatch (damaged)");
        if (!take_chunk(out, c, have_info, error)) return false;
        // Cannot pass size, by the check above, and moves on by at least a chunk header, so the
        // loop ends.
        at += sizeof(ChunkHeader) + c.length;
        if (c.type == CHUNK_END) {
            ended = true;
            break;
        }
    }
    if (!ended) return fail(error, "the file ends without its END chunk (cut short)");
    if (at != size) return fail(error, std::to_string(size - at) + " bytes after the END chunk");
    if (!have_info) return fail(error, "no INFO chunk (the start-up facts)");
    // Only now are all calls known, whatever the order of the chunks.
    for (const Snapshot::Fill& f : out.fills)
        if (f.call >= out.calls.size())
            return fail(error, "a fill names call " + std::to_string(f.call) + " of " + std::to_string(out.calls.size()));
    return has_essentials(out, error);
}

bool load(const std::string& path, Snapshot& out, std::string& error,
          const std::function<void(const std::string&)>& note) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return fail(error, path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail(error, path + ": a folder, not a snapshot");
    std::string bytes;
    if (S_ISREG(st.st_mode)) {
        if ((uint64_t)st.st_size > MAX_FILE_BYTES) return fail(error, path + ": larger than 256 MB, not a snapshot");
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(error, path + ": cannot be read");
        bytes.assign((size_t)st.st_size, '\0');
        in.read(bytes.data(), st.st_size);
        // A file that shrank since stat gives a short read, which fails here too.
        if (!in) return fail(error, path + ": cannot be read");
    } else {
        // A pipe (--snapshot <(...)), a FIFO or a device: read as a stream
        // to its end, with no time limit. Opening a FIFO waits for its
        // writer, so the user is told first.
        char link[64];
        // A shell's <(...) usually names a link whose text starts with pipe:. readlink adds no
        // terminator, so n is checked before comparing; a path that is no link gives -1 and counts
        // as no anonymous pipe.
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        bool anonymous_pipe = n > 5 && std::strncmp(link, "pipe:", 5) == 0;
        if (S_ISFIFO(st.st_mode) && !anonymous_pipe && note)
            note(path + ": a FIFO: reading it to its end once a writer opens it");
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return fail(error, path + ": " + std::strerror(errno));
        char buf[65536];
        for (;;) {
            ssize_t got = read(fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                // Saved because close may change errno.
                int e = errno;
                close(fd);
                return fail(error, path + ": " + std::strerror(e));
            }
            if (got == 0) break;
            bytes.append(buf, (size_t)got);
            // A stream tells no size beforehand, so the limit is tested after each piece and
            // overshot by one buffer at most.
            if (bytes.size() > MAX_FILE_BYTES) {
                close(fd);
                return fail(error, path + ": more than 256 MB, not a snapshot");
            }
        }
        close(fd);
    }
    if (!parse(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    // Skipped chunks are reported only for a snapshot that was accepted.
    if (note)
        for (const std::string& skipped : out.skipped)
            note(path + ": " + skipped + " skipped (a kind of chunk this quarn does not know)");
    return true;
}

}  // namespace snapshot
