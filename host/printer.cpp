/*
 * Counts the pages in the captured printer bytes and words the note shown at exit from that count.
 */
#include "host/printer.h"

namespace host {

int printed_pages(const std::string& bytes) {
    int pages = 0;
    bool text = false;
    for (char c : bytes) {
        if (c == '\f') {
            ++pages;
            text = false;
        } else if (c != '\r' && c != '\n') {
            text = true;
        }
    }
    // A page still open at the end counts too: "A\fB" gives 2, but "A\f\r\n" gives 1.
    return pages + (text ? 1 : 0);
}

std::string printer_note(const std::string& bytes) {
    if (bytes.empty()) return "";
    int pages = printed_pages(bytes);
    std::string count = std::to_string(pages) + (pages == 1 ? " page" : " pages");
    return "quarn: the program printed " + count + " on the simulated printer (quarn --printer FILE keeps them)\n";
}

}  // namespace host
