// A one-line editor with a default text.
#pragma once

#include <stdint.h>
#include "base/text.h"

// Edits text in a field of at most max characters at column, row. The first
// key drops the default unless it is Enter; Right then brings the default
// back one character at a time. Ends on Enter.
void edit_line(Text79& text, uint8_t row, uint8_t column, bool highlighted, uint8_t max);
