// The program's module-level state, put back as it was before the first
// run so that every fuzz case starts as a fresh process would, without a
// fork. The fuzz build compiles every program source with
// program_sections.h included first: the program's variables then live in
// the sections quarn_data and quarn_bss, which the linker brackets with
// __start_ and __stop_ symbols.
#pragma once

namespace fuzz {

// Takes the copy the first time; puts it back every time after.
void restore_program_state();

}  // namespace fuzz
