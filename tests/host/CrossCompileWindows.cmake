# Compiles every Windows-only host source with the mingw-w64 cross compiler (compile only, no
# link), so that code which only a Windows build would see is checked on every CI run.
#   cmake -DCOMPILER=<x86_64-w64-mingw32-g++> -DSOURCE_DIR=<host/windows> -DOUTPUT_DIR=<dir> -P CrossCompileWindows.cmake
if(NOT COMPILER OR NOT EXISTS "${COMPILER}")
    message(FATAL_ERROR "x86_64-w64-mingw32-g++ not found: install the Debian package g++-mingw-w64-x86-64 (scripts/install-deps)")
endif()
file(GLOB sources "${SOURCE_DIR}/*.cpp")
if(NOT sources)
    message(FATAL_ERROR "no Windows sources found in ${SOURCE_DIR}")
endif()
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    execute_process(
        COMMAND "${COMPILER}" -std=c++20 -Wall -Wextra -Wpedantic -Werror -DUNICODE -D_UNICODE
                -I "${SOURCE_DIR}" -c "${source}" -o "${OUTPUT_DIR}/${name}.o"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cross compilation of ${source} failed")
    endif()
    message(STATUS "compiled ${name}.cpp for Windows")
endforeach()
