// The C run-time calls the programs make for files and console text, on the machine's DOS file
// layer (the same data directory, handles and limits as INT 21h). Each is a platform call
// charged Costs::service_call; reads are charged Costs::file_byte per byte delivered.
//
//   FILE* f = vpc::crt::fopen("dane.dat", "rb");   // "rb" only: files are read-only
//   vpc::crt::fseek(f, offset, SEEK_SET); vpc::crt::fread(dst, 1, n, f); vpc::crt::fclose(f);
//   vpc::crt::printf("Using %s\n", name); vpc::crt::puts("Loading music");
#pragma once
#include <cstddef>
#include <cstdio>

#include "vpc/services/files.h"

namespace vpc::crt {

using FILE = Stream;

// nullptr when the name does not resolve, the mode is not "rb", or no handle is free.
FILE* fopen(const char* name, const char* mode);
// 0, or EOF for a stream that is not open.
int fclose(FILE* f);
// Moves the position (SEEK_SET, SEEK_CUR, SEEK_END); 0, or -1 (past the start, bad stream).
int fseek(FILE* f, long offset, int whence);
// The position, or -1 for a stream that is not open.
long ftell(FILE* f);
// Reads up to size*count bytes into host memory; the number of whole items read.
std::size_t fread(void* dst, std::size_t size, std::size_t count, FILE* f);
// Text and a newline to standard output; a non-negative value.
int puts(const char* text);
// Formatted text to standard output; the number of characters written.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits for a key and takes it without echo (an extended key gives 0, then its scan code).
int getch();

}  // namespace vpc::crt
