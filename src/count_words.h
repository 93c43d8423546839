#pragma once

// Words in one chunk: runs of bytes other than the space byte, up to the first
// NUL. A chunk whose first byte is not a space (NUL included) starts a word
// there, so an empty string counts as one word.
int count_words(char *line);
