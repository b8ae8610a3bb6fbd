#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one ends the run the way a
// sanitizer report does, so the fuzzer keeps the input as a reproducer.
#define FUZZ_REQUIRE(condition)                                                              \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
