// Group 3 is an overlay group (tools/groups.txt): its code stays in
// GRPTEST.EXE after the load module and is read into a block of its own
// when it is held or first called.
#include "../shared.h"
#include "dosaccess/machine/machine.h"

int32_t g3_sum5(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e;
}

static int32_t g3_cube(int32_t x) { return x * g1_square(x); }

IntFn g3_cube_ptr() { return &g3_cube; }

// Lets go of the code it runs in: the loader must keep it while this call
// is on the return stack, so the calls after the release still run here.
int32_t g3_release_inside(int32_t x) {
    release_code((CodeGroup)3);
    return g1_square(x) + g0_triple(x);
}
