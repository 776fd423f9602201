// DOS file services on a host folder that stands for the current directory
// C:\ : create, open, close, read, write, delete, seek, attributes, IOCTL,
// current directory, find first/next. Names are upper-cased and cut to 8.3
// per path component as DOS does; host entries whose names are not valid
// 8.3 names are not visible. The devices PRN (LPT1), CON, AUX and NUL open
// in any directory, with or without an extension.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "dosaccess/layout/exe_header.h"
#include "dosaccess/layout/find_data.h"
#include "sim/sim_internal.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

const uint16_t E_FUNCTION = 1, E_NOT_FOUND = 2, E_PATH = 3, E_TOO_MANY = 4, E_DENIED = 5,
               E_HANDLE = 6, E_NO_MORE = 0x12;

// The parameter is unsigned so that characters from 80h up are not taken for control characters.
bool bad_char(unsigned char c) {
    return c < 0x20 || std::string_view("\"*+,/:;<=>?[\\]|").find((char)c) != std::string_view::npos;
}

std::string upper(std::string s) {
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

// A path component as DOS keeps it: NAME cut to 8, EXT cut to 3, upper
// case. Empty when it holds characters DOS does not allow (wildcards
// allowed when asked).
std::string dos83(std::string_view comp, bool wildcards = false) {
    size_t dot = comp.find('.');
    std::string name(comp.substr(0, dot)), ext;
    if (dot != std::string_view::npos) ext = std::string(comp.substr(dot + 1));
    // This also refuses "." and "..", whose name part is empty; resolve() handles those two before
    // it calls here.
    if (name.empty()) return "";
    for (char c : name + ext) {
        if (wildcards && (c == '*' || c == '?')) continue;
        // The extension starts after the first dot, so a dot found here is a second one and makes
        // the name invalid.
        if (bad_char((unsigned char)c) || c == '.' || c == ' ') return "";
    }
    // The cut comes after the character check, so a bad character in the part that is dropped
    // still spoils the name. "longfilename.text" becomes LONGFILE.TEX.
    name = upper(name.substr(0, 8));
    ext = upper(ext.substr(0, 3));
    return ext.empty() ? name : name + "." + ext;
}

// Whether a host name is visible to DOS, and under which name.
std::string visible_name(const std::string& host) {
    size_t dot = host.find('.');
    std::string name = host.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : host.substr(dot + 1);
    // Host names are not cut as typed names are: one that is too long stays hidden, otherwise two
    // host files could share a DOS name by truncation.
    if (name.empty() || name.size() > 8 || ext.size() > 3) return "";
    if (dot != std::string::npos && ext.empty()) return "";
    // A second dot can pass the length test, as in "a.b.c" with the extension "b.c", but dos83()
    // then refuses it.
    std::string d = dos83(host);
    return d;
}

// 11-byte FCB form of a 8.3 name or pattern ('*' fills with '?').
std::string fcb11(const std::string& dotted) {
    std::string out(11, ' ');
    size_t dot = dotted.find('.');
    std::string parts[2] = {dotted.substr(0, dot), dot == std::string::npos ? "" : dotted.substr(dot + 1)};
    const size_t start[2] = {0, 8}, len[2] = {8, 3};
    for (int p = 0; p < 2; ++p)
        for (size_t i = 0; i < len[p] && i < parts[p].size(); ++i) {
            if (parts[p][i] == '*') {
                for (size_t j = i; j < len[p]; ++j) out[start[p] + j] = '?';
                break;
            }
            out[start[p] + i] = parts[p][i];
        }
    return out;
}

// A '?' also matches the blank padding, so "A?.TXT" finds A.TXT.
bool matches(const std::string& pattern11, const std::string& name11) {
    for (int i = 0; i < 11; ++i)
        if (pattern11[i] != '?' && pattern11[i] != name11[i]) return false;
    return true;
}

OpenFile::Kind device_kind(const std::string& comp) {
    std::string base = upper(comp.substr(0, comp.find('.')));
    if (base == "PRN" || base == "LPT1") return OpenFile::printer;
    if (base == "NUL") return OpenFile::nul;
    if (base == "CON") return OpenFile::console;
    if (base == "AUX" || base == "COM1") return OpenFile::aux;
    // `closed` serves as the answer for a name that is no device.
    return OpenFile::closed;
}

// On an error, or when `device` is set, resolve() returns early and the host fields are still
// empty, so callers test those two first.
struct Resolved {
    uint16_t error = 0;
    OpenFile::Kind device = OpenFile::closed;
    std::string host_dir;   // host directory holding the entry
    std::string last;       // the last component as given
    std::string dos_name;   // its 8.3 form (empty when invalid)
    std::string host_path;  // existing host entry, or empty
    bool is_dir = false;
};

// Finds a visible entry of dir whose DOS name is dos_name.
std::string find_entry(const std::string& dir, const std::string& dos_name, bool& is_dir) {
    std::error_code ec;
    std::string best;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string host = e.path().filename().string();
        if (visible_name(host) != dos_name) continue;
        // On a host that tells case apart, "readme.txt" and "README.TXT" are both README.TXT to
        // DOS. The one spelled exactly so wins; failing that, the first one met is kept.
        if (best.empty() || host == dos_name) {
            best = e.path().string();
            is_dir = e.is_directory(ec);
        }
    }
    return best;
}

// The machine file a path names: the path made whole (drive, root) and
// upper-cased; nullptr when it is none.
const std::string* machine_file(FarPtr name_at) {
    if (st().machine_files.empty()) return nullptr;
    std::string path = upper(peek_asciiz(name_at.seg, name_at.off, 128));
    // With current drive 0, "CONFIG.SYS" becomes "A:CONFIG.SYS" here and "A:\CONFIG.SYS" on the
    // next line, which is the form the map's keys need for a match.
    if (path.size() < 2 || path[1] != ':') path = std::string(1, (char)('A' + st().dos.current_drive)) + ":" + path;
    if (path.size() < 3 || path[2] != '\\') path = path.substr(0, 2) + "\\" + path.substr(2);
    auto it = st().machine_files.find(path);
    return it == st().machine_files.end() ? nullptr : &it->second;
}

Resolved resolve(FarPtr name_at, bool wildcards = false) {
    Resolved r;
    std::string path = peek_asciiz(name_at.seg, name_at.off, 128);
    if (path.size() >= 2 && path[1] == ':') {
        int drive = std::toupper((unsigned char)path[0]) - 'A';
        // The drive of the machine's own files (a snapshot's boot drive A:)
        // stands for the host folder too.
        bool machine_drive = false;
        for (const auto& f : st().machine_files) machine_drive = machine_drive || f.first[0] - 'A' == drive;
        // A drive letter passes if it is the current drive or the first letter of some machine
        // file's path; it is then dropped, as both lead to the same host folder.
        if (drive != st().dos.current_drive && !machine_drive) {
            r.error = E_PATH;
            return r;
        }
        path = path.substr(2);
    }
    std::vector<std::string> comps;
    std::string cur;
    for (char c : path) {
        // Both slashes separate, and empty components vanish, so a leading backslash makes no
        // difference: the current directory is the root.
        if (c == '\\' || c == '/') {
            if (!cur.empty()) comps.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) comps.push_back(cur);
    // A path with no component, such as "\" or "C:", names no entry and is an error.
    if (comps.empty()) {
        r.error = E_PATH;
        return r;
    }
    r.last = comps.back();
    comps.pop_back();
    // Devices are recognised before any directory is looked at, so they open without a host folder
    // and even behind a directory that does not exist.
    r.device = device_kind(r.last);
    if (r.device != OpenFile::closed) return r;
    if (st().folder.empty()) {
        r.error = E_PATH;
        return r;
    }
    // The host folders of the directories walked so far (empty: C:\ itself).
    std::vector<std::string> dirs;
    for (const std::string& c : comps) {
        if (c == ".") continue;
        if (c == "..") {
            // There is nothing above the root, so ".." there is a path error.
            if (dirs.empty()) {
                r.error = E_PATH;
                return r;
            }
            dirs.pop_back();
            continue;
        }
        std::string d = dos83(c);
        auto mounted = st().mounts.find(d);
        // Mounts exist only directly below the root, and they are tried first, so a mounted name
        // hides a host directory of the same name.
        if (dirs.empty() && !d.empty() && mounted != st().mounts.end()) {
            dirs.push_back(mounted->second);
            continue;
        }
        const std::string& here = dirs.empty() ? st().folder : dirs.back();
        bool is_dir = false;
        std::string found = d.empty() ? "" : find_entry(here, d, is_dir);
        if (found.empty() || !is_dir) {
            r.error = E_PATH;
            return r;
        }
        dirs.push_back(found);
    }
    r.host_dir = dirs.empty() ? st().folder : dirs.back();
    r.dos_name = dos83(r.last, wildcards);
    // A pattern names no single entry, so host_path stays empty for searches. It is also empty for
    // a valid name that does not exist yet, which is what creating a file relies on.
    if (!wildcards && !r.dos_name.empty()) r.host_path = find_entry(r.host_dir, r.dos_name, r.is_dir);
    return r;
}

// Returns nullptr for a number past the table as well as for a closed entry; callers answer both
// with E_HANDLE.
OpenFile* handle(uint16_t h) {
    auto& files = st().files;
    if (h >= files.size() || files[h].kind == OpenFile::closed) return nullptr;
    return &files[h];
}

// The lowest free number is given, as DOS does. Programs count on it when they close a standard
// handle and open a file to take its place.
int free_handle() {
    auto& files = st().files;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].kind == OpenFile::closed) return (int)i;
    return -1;
}

void open_common(Registers& r, bool create) {
    // Creating skips the machine files, so a new file of the same name goes to the host folder.
    if (const std::string* bytes = create ? nullptr : machine_file(far_ptr(r.ds, r.dx))) {
        int h = free_handle();
        if (h < 0) {
            dos_error(r, E_TOO_MANY);
            return;
        }
        OpenFile f;
        // Mode 0 makes f_write() refuse this handle, so the registered bytes cannot be changed
        // through it.
        f.mode = 0;
        // Every open gets its own temporary copy, which gives the handle a position of its own and
        // lets the other calls treat it like a host file.
        f.f = std::tmpfile();
        if (!f.f) {
            dos_error(r, E_DENIED);
            return;
        }
        std::fwrite(bytes->data(), 1, bytes->size(), f.f);
        // Without going back to the start, the first read would begin behind the bytes just
        // written.
        std::rewind(f.f);
        f.kind = OpenFile::file;
        st().files[h] = f;
        r.ax = (uint16_t)h;
        clear_carry(r);
        return;
    }
    Resolved p = resolve(far_ptr(r.ds, r.dx));
    if (p.error) {
        dos_error(r, p.error);
        return;
    }
    // A handle is found before the host file is opened, because opening for create empties an
    // existing file. The table entry itself is filled only at the end, so a failure leaves it
    // free.
    int h = free_handle();
    if (h < 0) {
        dos_error(r, E_TOO_MANY);
        return;
    }
    OpenFile f;
    // Only the low three bits of AL are the access mode, so 42h opens as mode 2; 3 to 7 are
    // refused below. A created file can be both read and written.
    f.mode = create ? 2 : (uint8_t)(lo(r.ax) & 7);
    if (f.mode > 2) {
        dos_error(r, 0x0C);
        return;
    }
    if (p.device != OpenFile::closed) {
        f.kind = p.device;
    } else {
        if (p.dos_name.empty()) {
            dos_error(r, create ? E_PATH : E_NOT_FOUND);
            return;
        }
        if (p.is_dir) {
            dos_error(r, E_DENIED);
            return;
        }
        if (!create && p.host_path.empty()) {
            dos_error(r, E_NOT_FOUND);
            return;
        }
        // An existing file keeps its host spelling; a new one gets the upper-case 8.3 name, which
        // find_entry() will find again.
        f.host_path = p.host_path.empty() ? p.host_dir + "/" + p.dos_name : p.host_path;
        // Mode 1 is opened as "r+b" because a plain write mode would empty the file. f_read()
        // enforces the ban on reading by looking at `mode`.
        const char* how = create ? "w+b" : (f.mode == 0 ? "rb" : "r+b");
        f.f = std::fopen(f.host_path.c_str(), how);
        if (!f.f) {
            dos_error(r, E_DENIED);
            return;
        }
        f.kind = OpenFile::file;
    }
    st().files[h] = f;
    r.ax = (uint16_t)h;
    clear_carry(r);
}

void f_create(Registers& r) { open_common(r, true); }
void f_open(Registers& r) { open_common(r, false); }

void f_close(Registers& r) {
    OpenFile* f = handle(r.bx);
    if (!f) {
        dos_error(r, E_HANDLE);
        return;
    }
    // Devices have no host stream to close. Resetting the entry is what makes its number free
    // again.
    if (f->f) std::fclose(f->f);
    *f = OpenFile();
    clear_carry(r);
}

void store(const Registers& r, const std::string& bytes) {
    // The offset is cut to 16 bits, so a buffer that crosses the end of the segment goes on at its
    // start.
    for (size_t i = 0; i < bytes.size(); ++i) set_mem8(r.ds, (uint16_t)(r.dx + i), (uint8_t)bytes[i]);
}

std::string read_console(uint16_t handle_no, uint16_t n) {
    State& s = st();
    std::string out;
    // Asking for no bytes must return before a key is read, and before back() is called on an
    // empty string.
    if (n == 0) return out;
    if (handle_no == 0 && s.key_mode == KeyMode::redirected) {
        size_t left = s.key_file.size() - s.key_pos;
        // At the end of the redirected input the empty result becomes AX = 0 in f_read(), which a
        // program takes as end of file.
        if (left == 0) {
            note_input_ran_out();
            return out;
        }
        size_t k = std::min<size_t>(left, n);
        out = s.key_file.substr(s.key_pos, k);
        s.key_pos += k;
        return out;
    }
    out += (char)console_read_byte();
    while (out.size() < n && s.have_pending_scan) out += (char)console_read_byte();
    // Enter gives CR and LF when there is room for both; a read of a single byte gets the CR
    // alone.
    if (out.back() == '\r' && out.size() < n) out += '\n';
    return out;
}

void f_read(Registers& r) {
    OpenFile* f = handle(r.bx);
    if (!f) {
        dos_error(r, E_HANDLE);
        return;
    }
    std::string bytes;
    switch (f->kind) {
    case OpenFile::console: bytes = read_console(r.bx, r.cx); break;
    case OpenFile::file: {
        if (f->mode == 1) {
            dos_error(r, E_DENIED);
            return;
        }
        bytes.resize(r.cx);
        size_t got = std::fread(bytes.data(), 1, r.cx, f->f);
        // Near the end of the file fewer bytes arrive than CX asked for, and AX reports the number
        // actually read.
        bytes.resize(got);
        break;
    }
    // The printer, AUX and NUL deliver nothing, so reading them succeeds with AX = 0.
    default: break;
    }
    store(r, bytes);
    r.ax = (uint16_t)bytes.size();
    clear_carry(r);
}

void f_write(Registers& r) {
    OpenFile* f = handle(r.bx);
    if (!f) {
        dos_error(r, E_HANDLE);
        return;
    }
    std::string bytes = peek_bytes(r.ds, r.dx, r.cx);
    State& s = st();
    switch (f->kind) {
    case OpenFile::console:
        if (f->error_channel) emit_stderr(bytes);
        else emit_stdout(bytes);
        break;
    case OpenFile::printer: s.printer += bytes; break;
    case OpenFile::file: {
        if (f->mode == 0) {
            dos_error(r, E_DENIED);
            return;
        }
        if (r.cx == 0) {  // a write of 0 bytes sets the file's size
            // Flushing first puts buffered data in the file before it is resized to the current
            // position; written later, it could make the file longer again.
            std::fflush(f->f);
            std::error_code ec;
            fs::resize_file(f->host_path, (uintmax_t)std::ftell(f->f), ec);
            f->written = true;
            r.ax = 0;
            clear_carry(r);
            return;
        }
        // A full disk shows as a short count and not as an error: with 100 bytes free, a write of
        // 512 returns AX = 100 with carry clear, and the next one returns 0.
        uint64_t n = std::min<uint64_t>(r.cx, s.disk_free);
        size_t put = n ? std::fwrite(bytes.data(), 1, (size_t)n, f->f) : 0;
        // Flushed at once so that the size read by a search, or through another handle, includes
        // this write.
        std::fflush(f->f);
        // UINT64_MAX stands for a disk without a limit and must not be counted down.
        if (s.disk_free != UINT64_MAX) s.disk_free -= put;
        f->written = true;
        r.ax = (uint16_t)put;
        clear_carry(r);
        return;
    }
    default: break;
    }
    r.ax = r.cx;
    clear_carry(r);
}

void f_delete(Registers& r) {
    Resolved p = resolve(far_ptr(r.ds, r.dx));
    if (p.error) {
        dos_error(r, p.error);
        return;
    }
    if (p.device != OpenFile::closed || p.host_path.empty() || p.is_dir) {
        // A directory is refused as denied; a device name or a missing file is reported as not
        // found.
        dos_error(r, p.is_dir ? E_DENIED : E_NOT_FOUND);
        return;
    }
    std::error_code ec;
    if (!fs::remove(p.host_path, ec)) {
        dos_error(r, E_DENIED);
        return;
    }
    clear_carry(r);
}

void f_seek(Registers& r) {
    OpenFile* f = handle(r.bx);
    if (!f) {
        dos_error(r, E_HANDLE);
        return;
    }
    uint8_t how = lo(r.ax);
    if (how > 2) {
        dos_error(r, E_FUNCTION);
        return;
    }
    if (f->kind != OpenFile::file) {
        // Devices have no position, so a seek on one succeeds and reports 0.
        r.ax = r.dx = 0;
        clear_carry(r);
        return;
    }
    // CX:DX is a signed number: FFFFh and FFF6h make -10, which with method 2 means ten bytes
    // before the end of the file.
    int32_t offset = (int32_t)(((uint32_t)r.cx << 16) | r.dx);
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (std::fseek(f->f, offset, whence[how]) != 0) {
        dos_error(r, E_FUNCTION);
        return;
    }
    long pos = std::ftell(f->f);
    // The new position goes back in DX:AX, so 12345h gives DX = 1 and AX = 2345h.
    r.ax = (uint16_t)pos;
    r.dx = (uint16_t)(pos >> 16);
    clear_carry(r);
}

void f_attributes(Registers& r) {
    if (machine_file(far_ptr(r.ds, r.dx))) {
        if (lo(r.ax) == 0) r.cx = 0x20;
        clear_carry(r);
        return;
    }
    Resolved p = resolve(far_ptr(r.ds, r.dx));
    // A device name has no host path and therefore ends as not found here.
    if (p.error || p.host_path.empty()) {
        dos_error(r, p.error ? p.error : E_NOT_FOUND);
        return;
    }
    // Only AL = 0 asks for the attributes; CX is left alone for other values.
    if (lo(r.ax) == 0) r.cx = p.is_dir ? 0x10 : 0x20;
    clear_carry(r);
}

uint16_t device_info(uint16_t h, const OpenFile& f) {
    switch (f.kind) {
    case OpenFile::console:
        // Redirected input must not look like the keyboard: 0042h is the value an unwritten file
        // gets below, 0002h with 40h.
        if (h == 0 && st().key_mode == KeyMode::redirected) return 0x0042;
        return 0x80D3;
    case OpenFile::printer: return 0x80A0;
    case OpenFile::nul: return 0x8084;
    case OpenFile::aux: return 0x80C0;
    // Bit 40h stays set until the first write through this handle.
    case OpenFile::file: return (uint16_t)(0x0002 | (f.written ? 0 : 0x40));
    default: return 0;
    }
}

void f_ioctl(Registers& r) {
    uint8_t al = lo(r.ax);
    // These calls take a drive and not a handle, so they must be answered before BX is looked up
    // in the table.
    if (al == 0x08 || al == 0x09) {  // drive calls
        if (ioctl_drive_table(r)) return;
        if (al == 0x08) r.ax = 1;    // fixed disk
        else r.dx = 0;
        clear_carry(r);
        return;
    }
    OpenFile* f = handle(r.bx);
    if (!f) {
        dos_error(r, E_HANDLE);
        return;
    }
    switch (al) {
    case 0x00:
        r.dx = device_info(r.bx, *f);
        // The information word is returned in AX as well as in DX.
        r.ax = r.dx;
        break;
    case 0x01: break;
    case 0x06: {
        bool ready;
        if (f->kind == OpenFile::console && r.bx == 0 && st().key_mode == KeyMode::redirected)
            ready = st().key_pos < st().key_file.size();
        else if (f->kind == OpenFile::console)
            ready = console_input_ready();
        else if (f->kind == OpenFile::file) {
            // The end is found by seeking there, so the position has to be put back or the next
            // read would find nothing.
            long pos = std::ftell(f->f);
            std::fseek(f->f, 0, SEEK_END);
            ready = std::ftell(f->f) > pos;
            std::fseek(f->f, pos, SEEK_SET);
        } else {
            ready = false;
        }
        // Only AL carries the answer; AH keeps its value.
        set_lo(r.ax, ready ? 0xFF : 0x00);
        break;
    }
    case 0x07: set_lo(r.ax, 0xFF); break;
    case 0x0A: r.dx = 0; break;
    default: dos_error(r, E_FUNCTION); return;
    }
    clear_carry(r);
}

void f_current_dir(Registers& r) {
    // DOS gives this path without drive and leading backslash, so the root is the empty string.
    set_mem8(r.ds, r.si, 0);
    r.ax = 0x0100;
    clear_carry(r);
}

// ----- find first / next; the search is kept in the DTA's reserved bytes.

void fill_dta(const fs::path& p, const std::string& dos_name, uint16_t index, uint16_t id) {
    FarPtr dta = st().dos.dta;
    struct stat sb {};
    ::stat(p.c_str(), &sb);
    std::tm tm{};
    localtime_r(&sb.st_mtime, &tm);
    // Hours, minutes and two-second steps are packed into one word: 13:45:30 gives 26624 + 1440 +
    // 15 = 6DAFh.
    uint16_t time = (uint16_t)((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    // Years count from 1980 while tm_year counts from 1900, and tm_mon starts at 0: 5 March 2024
    // gives 22528 + 96 + 5 = 5865h.
    uint16_t date = (uint16_t)(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    bool dir = S_ISDIR(sb.st_mode);
    uint32_t size = dir ? 0 : (uint32_t)sb.st_size;
    auto at = [&](size_t field) { return (uint16_t)(dta.off + field); };
    // The simulated DOS keeps its place in the search where DOS does: the
    // next match's index as the entry, the search's id as the cluster.
    set_mem16(dta.seg, at(offsetof(FindData, entry)), index);
    set_mem16(dta.seg, at(offsetof(FindData, cluster)), id);
    set_mem8(dta.seg, at(offsetof(FindData, attribute)), dir ? 0x10 : 0x20);
    set_mem16(dta.seg, at(offsetof(FindData, time)), time);
    set_mem16(dta.seg, at(offsetof(FindData, date)), date);
    // The size is stored as two words, the low one first.
    set_mem16(dta.seg, at(offsetof(FindData, size)), (uint16_t)size);
    set_mem16(dta.seg, at(offsetof(FindData, size) + 2), (uint16_t)(size >> 16));
    // The rest of the field is filled with zeros, which ends the name and clears what a longer
    // earlier match left there.
    for (int i = 0; i < (int)sizeof(FindData::name); ++i)
        set_mem8(dta.seg, (uint16_t)(at(offsetof(FindData, name)) + i),
                 i < (int)dos_name.size() ? (uint8_t)dos_name[i] : 0);
}

// Fills the DTA with the index-th match on, or fails with "no more files".
void find_from(Registers& r, uint16_t id, uint16_t index) {
    // The id comes from the program's memory, so an unknown one is possible; it ends the search.
    auto it = st().searches.find(id);
    if (it == st().searches.end()) {
        dos_error(r, E_NO_MORE);
        return;
    }
    const Search& s = it->second;
    std::vector<std::pair<std::string, fs::path>> hits;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(s.host_dir, ec)) {
        std::string name = visible_name(e.path().filename().string());
        if (name.empty()) continue;
        // Directories are listed only when the search asked for them with attribute bit 10h, while
        // files are listed whatever the attributes say.
        if (e.is_directory(ec) && !(s.attributes & 0x10)) continue;
        if (matches(s.pattern11, fcb11(name))) hits.emplace_back(name, e.path());
    }
    // The folder is read anew on every call, in whatever order the host gives. Sorting makes an
    // index mean the same match from call to call as long as the set of matches does not change.
    std::sort(hits.begin(), hits.end());
    if (index >= hits.size()) {
        dos_error(r, E_NO_MORE);
        return;
    }
    // The stored index is already that of the following match, so f_find_next() passes it on
    // unchanged.
    fill_dta(hits[index].second, hits[index].first, (uint16_t)(index + 1), id);
    r.ax = 0;
    clear_carry(r);
}

void f_find_first(Registers& r) {
    // Here the wildcards are allowed through, and the result is a folder and a pattern and not an
    // existing entry.
    Resolved p = resolve(far_ptr(r.ds, r.dx), true);
    if (p.error || p.device != OpenFile::closed) {
        dos_error(r, p.error ? p.error : E_NO_MORE);
        return;
    }
    if (p.dos_name.empty()) {
        dos_error(r, E_NO_MORE);
        return;
    }
    State& s = st();
    uint16_t id = s.next_search++;
    // When the counter wraps it skips 0 and goes on from 1, so a very old search with the same id
    // is replaced.
    if (s.next_search == 0) s.next_search = 1;
    s.searches[id] = Search{p.host_dir, fcb11(p.dos_name), r.cx};
    FarPtr dta = s.dos.dta;
    // The drive is stored counting from 1, so A:, which is 0 in current_drive, becomes 1.
    set_mem8(dta.seg, (uint16_t)(dta.off + offsetof(FindData, drive)), (uint8_t)(s.dos.current_drive + 1));
    std::string pat = fcb11(p.dos_name);
    for (int i = 0; i < 11; ++i)
        set_mem8(dta.seg, (uint16_t)(dta.off + offsetof(FindData, pattern) + i), (uint8_t)pat[i]);
    set_mem8(dta.seg, (uint16_t)(dta.off + offsetof(FindData, search_attribute)), lo(r.cx));
    find_from(r, id, 0);
}

// All it needs is in the DTA, so a program can run several searches side by side by giving each
// its own DTA.
void f_find_next(Registers& r) {
    FarPtr dta = st().dos.dta;
    find_from(r, mem16(dta.seg, (uint16_t)(dta.off + offsetof(FindData, cluster))),
              mem16(dta.seg, (uint16_t)(dta.off + offsetof(FindData, entry))));
}

const ServiceEntry FILES[] = {
    {0x3C, f_create}, {0x3D, f_open},  {0x3E, f_close},      {0x3F, f_read},
    {0x40, f_write},  {0x41, f_delete},{0x42, f_seek},       {0x43, f_attributes},
    {0x44, f_ioctl},  {0x47, f_current_dir}, {0x4E, f_find_first}, {0x4F, f_find_next},
};

}  // namespace

bool dos_file_service(uint8_t ah, Registers& r) {
    return dispatch(FILES, sizeof FILES / sizeof FILES[0], ah, r);
}

// Saving and restoring a checkpoint start with this, because the copied state would otherwise
// carry host stream pointers. Device handles have no stream and stay open.
void close_all_files() {
    for (OpenFile& f : st().files) {
        if (f.f) {
            std::fclose(f.f);
            f = OpenFile();
        }
    }
}

void reset_files() {
    State& s = st();
    // Handles 0 to 4 are set right after this, so file_handles must be at least 5.
    s.files.assign(s.dos.file_handles, OpenFile());
    s.files[0].kind = OpenFile::console;
    s.files[1].kind = OpenFile::console;
    s.files[2].kind = OpenFile::console;
    // Handle 2 is the console too, but f_write() sends its bytes to the error output.
    s.files[2].error_channel = true;
    s.files[3].kind = OpenFile::aux;
    s.files[4].kind = OpenFile::printer;
}

void set_current_folder(const std::string& host_folder) { st().folder = host_folder; }
const std::string& current_folder() { return st().folder; }

void add_machine_file(const std::string& dos_path, const std::string& bytes) {
    // Keys are stored in upper case because machine_file() compares upper-cased paths. The path
    // has to be whole, in the form "A:\NAME"; resolve() also takes its first letter as a drive.
    st().machine_files[upper(dos_path)] = bytes;
}

std::string program_file_bytes(uint32_t size, bool exe, uint32_t image_bytes, uint16_t min_paras) {
    std::string b(size, '\0');
    // A file too short for the 32 bytes set aside for the header stays all zeros, even when an EXE
    // was asked for.
    if (!exe || size < 32) return b;
    const uint32_t header = 32;
    uint32_t total = header + image_bytes;
    ExeHeader h = ExeHeader();
    h.signature = EXE_SIGNATURE;
    // The header gives the length as 512-byte pages and the bytes used in the last one: an image
    // of 1000 bytes makes 1032 in total, so 3 pages with 8 in the last. An exact multiple gives 0
    // here, which means a full last page.
    h.last_page_bytes = (uint16_t)(total % 512);
    h.pages = (uint16_t)((total + 511) / 512);
    h.header_paras = header / 16;
    h.min_alloc = min_paras;
    h.max_alloc = 0xFFFF;
    std::memcpy(&b[0], &h, sizeof h);
    return b;
}

void mount_directory(const std::string& dos_name, const std::string& host_folder) {
    // The name is brought to the form that resolve() looks up; one that is not valid is ignored.
    std::string d = dos83(dos_name);
    if (d.empty()) return;
    // An empty host folder removes the mount.
    if (host_folder.empty()) st().mounts.erase(d);
    else st().mounts[d] = host_folder;
}
void set_disk_free(uint64_t bytes) { st().disk_free = bytes; }
void set_disk_full(bool full) { st().disk_free = full ? 0 : UINT64_MAX; }

}  // namespace sim
