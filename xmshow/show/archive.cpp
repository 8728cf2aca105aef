#include "xmshow/show/archive.h"

#include <cstdio>
#include <string>

#include "vpc/pc.h"
#include "xmshow/show/picture_slots.h"

namespace xmshow {

namespace {

// The records' offsets, in record order.
constexpr std::uint32_t kRecordOffsets[kArchiveRecords] = {
    0x25800,  0x35B00,  0x45E00,  0x56100,  0x66400,  0x76700,  0x86A00,  0x96D00,   // 1-8
    0xA7000,  0xB6D00,  0xC6A00,  0xD6700,  0xE6400,  0xF6100,  0x105E00, 0x115B00,  // 9-16
    0x125800, 0x135500,                                                              // 17-18
    0x145200, 0x155500, 0x165800,                                                    // 19-21
    0x175B00, 0x185800,                                                              // 22-23
};

void check_record(int record) {
  if (record < 1 || record > kArchiveRecords)
    vpc::fault("no record " + std::to_string(record) + " in the archive");
}

// Opens the archive, seeks, reads `image_bytes` into the slot's image and 768 bytes into its
// palette. How much each read delivered is checked so that a cut archive says "Error"; the
// bytes that did arrive stay in place and the show goes on with them.
int load_record(int slot, std::uint32_t offset, std::uint32_t image_bytes) {
  if (slot < 0 || slot >= kPictureSlots) vpc::fault("no picture slot " + std::to_string(slot));
  vpc::crt::FILE* f = vpc::crt::fopen(kArchiveName, "rb");
  if (f == nullptr) {
    vpc::crt::puts("Error");
    return kArchiveMissing;
  }
  vpc::crt::fseek(f, static_cast<long>(offset), SEEK_SET);
  const std::size_t image = vpc::crt::fread(slot_images[slot], 1, image_bytes, f);
  const std::size_t palette = vpc::crt::fread(slot_palettes[slot], 1, kPaletteBytes, f);
  vpc::crt::fclose(f);
  if (image != image_bytes || palette != kPaletteBytes) {
    vpc::crt::puts("Error");
    return kRecordShort;
  }
  return kRecordLoaded;
}

}  // namespace

std::uint32_t record_offset(int record) {
  check_record(record);
  return kRecordOffsets[record - 1];
}

bool is_texture_record(int record) {
  check_record(record);
  return record <= 8 || (record >= 19 && record <= 21);
}

int load_texture_record(int slot, std::uint32_t offset) { return load_record(slot, offset, 65536); }

int load_picture_record(int slot, std::uint32_t offset) { return load_record(slot, offset, 64000); }

}  // namespace xmshow
