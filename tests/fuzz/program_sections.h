// Included before every program source of the fuzz build (clang -include):
// the program's initialised and zeroed variables go to sections of their
// own, so that the harness can find and reset them (program_state.h).
#pragma clang section bss = "quarn_bss" data = "quarn_data"
