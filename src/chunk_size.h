#pragma once
// A chunk ends after a newline or after this many bytes: the reference reads it with fgets
// into a buffer one byte larger, for the NUL that ends the string. The loop, the reference
// and the tests' model all take the number from here.
constexpr int max_chunk_bytes = 49;
