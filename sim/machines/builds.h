// The build functions of the demo machines, one source file each.
#pragma once

namespace machines {

void build_at386();
void build_xt();
void build_pc();
void build_at_dos4();
void build_at_dos400();
void build_at_dos5();
void build_qemm();
void build_windows();
void build_damaged();
void build_freedos();
void build_dosbox();

}  // namespace machines
