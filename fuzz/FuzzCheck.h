#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run with a report that libFuzzer keeps as a crash: a broken invariant is a finding
// like a memory error.
[[noreturn]] inline void fuzzInvariantBroken(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
