#include "count_words.h"

#include <cstring>

int count_words(char *line) {
    int palabras = 0;
    bool hay_espacio = false;

    // The raw first byte decides, so an empty string still counts one.
    if (line[0] != ' ')
        palabras = 1;

    const int length = static_cast<int>(std::strlen(line));
    for (int i = 0; i < length; i++) {
        if (line[i] == ' ')
            hay_espacio = true;
        if (line[i] != ' ' && hay_espacio) {
            palabras++;
            hay_espacio = false;
        }
    }
    return palabras;
}
