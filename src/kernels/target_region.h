#pragma once
// Opens and closes a region of code compiled for an instruction set beyond the build's
// baseline, with either compiler. A kernel opens its region before it includes the shared
// loop, so that the loop is compiled for that instruction set by construction, and after
// every standard header, whose inline functions would otherwise be compiled for it too.

#define PALABRAS_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define PALABRAS_TARGET_REGION_BEGIN(features)                                                     \
    PALABRAS_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define PALABRAS_TARGET_REGION_END() PALABRAS_PRAGMA(clang attribute pop)
#else
#define PALABRAS_TARGET_REGION_BEGIN(features)                                                     \
    PALABRAS_PRAGMA(GCC push_options) PALABRAS_PRAGMA(GCC target(features))
#define PALABRAS_TARGET_REGION_END() PALABRAS_PRAGMA(GCC pop_options)
#endif
