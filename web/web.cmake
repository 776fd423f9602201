# quarn for the browser: host/ as the Linux program has it (options, the
# terminal front end, snapshots, --report, --json, --diff), with the page as
# its terminal (web/terminal.cpp in place of host/terminal.cpp) and an entry
# the page calls (web/entry.cpp) in place of the process's main.
#
# Built with Debian's emscripten by tools/web (emcmake cmake -S . -B
# build/web-obj), which lays out build/web/ from the files this makes.
#
# Each run of the program is one instance of the module, as each run of quarn
# is one process: the page starts a fresh instance for a session, a report or
# a JSON document. A session waits for keys with Asyncify: the program's key
# wait gives the page its turn and comes back with the keys typed meanwhile.

# Asyncify instruments every function that may be on the stack while the
# program waits for a key, which is most of them; web/asyncify-remove.txt
# names large ones that never are (the machine builders, the snapshot
# reader, the JSON writer, the comparison of snapshots, the renderer, parts
# of the C++ library), which keeps the module within the page's budget.

# nlohmann-json is header-only: its folder alone, not all of /usr/include,
# whose C library headers are not the browser's.
set(WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${WEB_INCLUDE})
if(NOT EXISTS ${WEB_INCLUDE}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${WEB_INCLUDE}/nlohmann SYMBOLIC)
endif()

# C++ exceptions end the program (INT 21h AH=4Ch unwinds through it), as in
# the Linux build.
foreach(t quarn_program quarn_sim)
  target_compile_options(${t} PRIVATE -fexceptions)
endforeach()
# Link-time optimisation across the program, the simulated PC and host/:
# a tenth less code.
foreach(t quarn_program quarn_sim)
  target_compile_options(${t} PRIVATE -flto)
endforeach()

include(${CMAKE_SOURCE_DIR}/cmake/install.cmake)
# The help file is C:\HELP\QUARN.HLP as on Linux: it is packed into the
# module's file system at /usr/share/quarn.
set_source_files_properties(${CMAKE_SOURCE_DIR}/host/help_file.cpp PROPERTIES
  COMPILE_DEFINITIONS "QUARN_HELP_SUBDIR=\"share/quarn\";QUARN_HELP_INSTALLED=\"/usr/share/quarn\";QUARN_HELP_SOURCE=\"\"")
# host/main.cpp's main is the program's entry, called by web/entry.cpp.
set_source_files_properties(${CMAKE_SOURCE_DIR}/host/main.cpp PROPERTIES COMPILE_DEFINITIONS "main=quarn_main")

file(GLOB HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/*.cpp)
list(FILTER HOST_SOURCES EXCLUDE REGEX "/host/terminal\\.cpp$")
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.cpp)
add_executable(quarn_web ${HOST_SOURCES} ${WEB_SOURCES})
target_include_directories(quarn_web PRIVATE ${CMAKE_SOURCE_DIR} ${WEB_INCLUDE})
target_compile_options(quarn_web PRIVATE -fexceptions -flto)
target_link_libraries(quarn_web PRIVATE quarn_program quarn_sim)
set_target_properties(quarn_web PROPERTIES OUTPUT_NAME quarn RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(quarn_web PRIVATE
  -fexceptions
  -flto
  -Oz
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=262144
  -sASYNCIFY_REMOVE=@${CMAKE_SOURCE_DIR}/web/asyncify-remove.txt
  -sMODULARIZE=1
  -sEXPORT_NAME=createQuarn
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=_quarn_run,_quarn_glyph,_quarn_printer_size,_quarn_printer_bytes,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
  --embed-file ${CMAKE_SOURCE_DIR}/help/QUARN.HLP@/usr/share/quarn/QUARN.HLP)
