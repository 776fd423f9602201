// The machine snapshot reader (sim/snapshot/snapshot_file.cpp): the input
// is read as a file as it stands, and again as the chunks of a file whose
// CRCs are made right, so that the chunk parsers see what the fuzzer makes
// of them (input: type, a 16-bit length, the data; again and again). A file
// the reader takes starts the snapshot machine.
#include <cstring>
#include <string>

#include "sim/snapshot/snapshot_file.h"
#include "sim/snapshot/snapshot_machine.h"

namespace {

std::string chunked_file(const uint8_t* data, size_t size) {
    std::string file("QUARNSNP\x01\x00\x0c\x00", 12);
    size_t at = 0;
    auto add = [&file](const char* type, const uint8_t* bytes, uint32_t n) {
        uint32_t crc = snapshot::crc32(bytes, n);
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

void read(const std::string& bytes) {
    snapshot::Snapshot s;
    std::string error;
    if (snapshot::parse(bytes, s, error)) snapshot::start_machine(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    read(std::string(reinterpret_cast<const char*>(data), size));
    read(chunked_file(data, size));
    return 0;
}
