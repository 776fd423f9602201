// The machine snapshot reader (sim/snapshot/snapshot_file.cpp) and the
// program on the machines it starts. The input is read three times:
//   - as a file as it stands (the reader must refuse what is damaged);
//   - as the same file with every chunk's CRC made right, so that what the
//     fuzzer makes of a capture's memory, calls and ports gets past the CRC
//     check; the snapshot machine then starts and the program runs on it
//     (one of the sessions of harness.h, chosen by the input's length);
//   - as the chunks of a new file (input: type, a 16-bit length, the data;
//     again and again), so that the chunk parsers see small made-up chunks.
#include <cstring>
#include <string>

#include "harness.h"
#include "sim/snapshot/snapshot_file.h"
#include "sim/snapshot/snapshot_machine.h"

namespace {

std::string chunked_file(const uint8_t* data, size_t size) {
    std::string file("QUARNSNP\x02\x00\x0c\x00", 12);
    size_t at = 0;
    auto add = [&file](const char* type, const uint8_t* bytes, uint32_t n) {
        uint8_t header[8];
        std::memcpy(header, type, 4);
        std::memcpy(header + 4, &n, 4);
        uint32_t crc = snapshot::chunk_crc(2, header, bytes, n);
        file.append(type, 4);
        file.append(reinterpret_cast<const char*>(&n), 4);
        file.append(reinterpret_cast<const char*>(&crc), 4);
        file.append(reinterpret_cast<const char*>(bytes), n);
    };
    while (at + 6 <= size) {
        char type[4];
        std::memcpy(type, data + at, 4);
        uint32_t n = (uint32_t)(data[at + 4] | (data[at + 5] << 8));
        at += 6;
        if (n > size - at) n = (uint32_t)(size - at);
        add(type, data + at, n);
        at += n;
    }
    add("END ", nullptr, 0);
    return file;
}

// The file with each chunk's CRC computed again, as far as the chunk
// lengths go.
std::string crcs_made_right(std::string file) {
    auto u32 = [&file](size_t at) {
        return (uint32_t)(uint8_t)file[at] | (uint32_t)(uint8_t)file[at + 1] << 8 |
               (uint32_t)(uint8_t)file[at + 2] << 16 | (uint32_t)(uint8_t)file[at + 3] << 24;
    };
    if (file.size() < 12) return file;
    size_t at = (uint8_t)file[10] | (uint8_t)file[11] << 8;
    while (at >= 12 && at + 12 <= file.size()) {
        uint32_t n = u32(at + 4);
        if (n > file.size() - at - 12) break;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data());
        uint32_t crc = snapshot::chunk_crc((uint16_t)(p[8] | p[9] << 8), p + at, p + at + 12, n);
        std::memcpy(&file[at + 8], &crc, 4);
        at += 12 + (size_t)n;
    }
    return file;
}

bool read(const std::string& bytes, snapshot::Snapshot& s) {
    std::string error;
    return snapshot::parse(bytes, s, error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file(reinterpret_cast<const char*>(data), size);
    {
        snapshot::Snapshot s;
        read(file, s);
    }
    {
        snapshot::Snapshot s;
        if (read(crcs_made_right(file), s)) {
            snapshot::start_machine(s);
            fuzz::run_snapshot_script(size);
        }
    }
    snapshot::Snapshot s;
    if (read(chunked_file(data, size), s)) snapshot::start_machine(s);
    return 0;
}
