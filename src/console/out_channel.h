// The one text output of the report: the console, the DOS device PRN or the
// list file. Lines end with CR LF. After the first failed write the channel
// keeps the error and ignores further writes until the error is taken.
#pragma once

#include <stdint.h>
#include "base/run_config.h"
#include "base/text.h"

// OUTPUT_STDOUT is DOS standard output (handle 1, never closed): the report
// without the menu.

// Creates (or truncates) the file or opens PRN; the screen (the console)
// and standard output always open. False when DOS refuses.
bool channel_open(OutputDest kind, const char* file_name);
OutputDest channel_kind();
bool channel_is_open();
void channel_write(const char* s, uint16_t n);
inline void channel_write(const char* s) { channel_write(s, cstr_length(s)); }
template <uint16_t N>
inline void channel_write(const Text<N>& t) { channel_write(t.ch, t.length()); }
void channel_end_line();
// The form feed that starts a new printed page or list file page.
void channel_form_feed();
template <uint16_t N>
inline void channel_write_line(const Text<N>& t) { channel_write(t); channel_end_line(); }
inline void channel_write_line(const char* s) { channel_write(s); channel_end_line(); }
// Closes a file or device channel; a failing close counts as a write error.
void channel_close();
// True when a write or the close failed since the error was last taken;
// taking it clears it.
bool channel_take_error();
