#include "host/json_report.h"

#include <nlohmann/json.hpp>

#include "host/cp437.h"
#include "report/facts.h"

namespace host {

namespace {

using nlohmann::json;

json document;       // kinds: an array of records or one object
json current;        // the record being filled
std::string current_kind;
bool current_is_item = false;
bool open = false;

// Report texts are code page 437; JSON wants UTF-8.
std::string utf8(const char* s, uint16_t n) {
    std::string out;
    for (uint16_t i = 0; i < n; ++i) out += cp437_utf8((uint8_t)s[i]);
    return out;
}

void close_record() {
    if (!open) return;
    if (current_is_item)
        document[current_kind].push_back(current);
    else
        document[current_kind] = current;
    open = false;
}

void begin(const char* kind, bool item) {
    close_record();
    current = json::object();
    current_kind = kind;
    current_is_item = item;
    open = true;
}

void sink_item(const char* kind) { begin(kind, true); }
void sink_object(const char* kind) { begin(kind, false); }
void sink_number(const char* key, uint32_t v) {
    if (open) current[key] = v;
}
// Texts lose the blanks that pad them to their report columns.
void sink_text(const char* key, const char* s, uint16_t n) {
    while (n > 0 && s[n - 1] == ' ') --n;
    if (open) current[key] = utf8(s, n);
}
void sink_flag(const char* key, bool v) {
    if (open) current[key] = v;
}
void sink_end() { close_record(); }
void sink_error_line(const char* s, uint16_t n) { document["errors"].push_back(utf8(s, n)); }

const FactSink SINK = {sink_item, sink_object, sink_number, sink_text, sink_flag, sink_end, sink_error_line};

uint32_t hex_of(const json& j) { return (uint32_t)std::stoul(j.get<std::string>(), nullptr, 16); }

uint32_t linear_of(const std::string& address) {
    size_t colon = address.find(':');
    return (uint32_t)std::stoul(address.substr(0, colon), nullptr, 16) * 16u +
           (uint32_t)std::stoul(address.substr(colon + 1), nullptr, 16);
}

// The memory block (or system area part) whose memory holds the address:
// "mcb" of the block, "segment" of the area; null when none does.
json owner_of(const std::string& address) {
    uint32_t at = linear_of(address);
    if (document.contains("memory_blocks"))
        for (const json& b : document["memory_blocks"]) {
            if (b["contains_chain"].get<bool>()) continue;
            uint32_t from = hex_of(b["mcb"]) * 16u;
            uint32_t to = from + 16u + b["paragraphs"].get<uint32_t>() * 16u;
            if (at >= from && at < to) return json{{"mcb", b["mcb"]}};
        }
    if (document.contains("system_area"))
        for (const json& a : document["system_area"]) {
            uint32_t from = hex_of(a["segment"]) * 16u;
            uint32_t to = from + a["paragraphs"].get<uint32_t>() * 16u;
            if (at >= from && at < to) return json{{"system_area", a["segment"]}};
        }
    return nullptr;
}

}  // namespace

void json_collect_start() {
    document = json::object();
    open = false;
    fact_sink = &SINK;
}

std::string snapshot_identity(const std::string& file, const std::string& producer, int year, int month, int day,
                              int hour, int minute, int dos_major, int dos_minor, const std::string& bios_date,
                              int model_byte) {
    char when[32], version[8], model[4];
    snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
    snprintf(version, sizeof version, "%d.%02d", dos_major, dos_minor);
    snprintf(model, sizeof model, "%02X", model_byte & 0xFF);
    json j = {{"file", file}, {"producer", producer}, {"captured", when}, {"dos_version", version},
              {"bios_date", bios_date}, {"model_byte", model}};
    return j.dump();
}

std::string json_document(const std::string& machine_name, const std::string& snapshot_json) {
    close_record();
    fact_sink = nullptr;
    // The system information states the DOS facts in every whole report:
    // without them no report was made (the program ended before it).
    if (!document.contains("dos")) return "";
    json out = json::object();
    out["format"] = JSON_FORMAT;
    out["machine"] = machine_name;
    if (!snapshot_json.empty()) out["snapshot"] = json::parse(snapshot_json);
    // Every list the schema names is there, empty when the walks found none.
    for (const char* k : {"memory_blocks", "sub_blocks", "system_area", "devices", "vectors", "saved_vectors",
                          "vectors_nowhere", "multiplex", "alternate_multiplex", "adapter_areas",
                          "adapter_runs", "option_roms", "memory_summary", "programs", "drives", "errors"})
        if (!document.contains(k)) document[k] = json::array();
    // Which block holds each device driver: the same walk's blocks, looked up.
    for (json& d : document["devices"]) d["block"] = owner_of(d["address"].get<std::string>());
    out.update(document);
    return out.dump(2) + "\n";
}

}  // namespace host
