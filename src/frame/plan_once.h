// The upper memory plan without the menu (/P): the plan to standard output
// and the .NEW files beside the start-up files, then the program ends.
#pragma once

[[noreturn]] void plan_once();
