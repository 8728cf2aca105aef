// Writes a generator's finished bytes to its output file, reporting failures on stderr.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Returns the generator's exit status: 0 when all bytes were written, 1 otherwise.
inline int write_output(const char* tool, const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot create %s\n", tool, path);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
        return 1;
    }
    return 0;
}
