// The ASCII table (F2 in the pager): the 256 character codes as a 16 x 16
// grid, row = high hexadecimal digit, column = low digit, each shown as the
// glyph the display draws for it, control codes included.
#pragma once

#include "ui/pager_views.h"

