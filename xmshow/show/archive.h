// The data archive "dane.dat": the 640x480 title picture at offset 0, then 23 records at fixed
// offsets, each a texture (65536 image bytes, 768 palette bytes) or a picture (64000 + 768).
// The readers open the archive afresh for every record.
#pragma once
#include <cstdint>

namespace xmshow {

inline constexpr const char* kArchiveName = "dane.dat";
inline constexpr std::uint32_t kTitlePictureBytes = 153600;
inline constexpr std::uint32_t kTextureRecordBytes = 65536 + 768;
inline constexpr std::uint32_t kPictureRecordBytes = 64000 + 768;
inline constexpr std::uint32_t kArchiveBytes = 1660160;
inline constexpr int kArchiveRecords = 23;

// The archive offset of record 1-23.
std::uint32_t record_offset(int record);
// True for the texture records (1-8, 19-21), false for the picture records (9-18, 22, 23).
bool is_texture_record(int record);

// Results of the readers.
inline constexpr int kRecordLoaded = 0;
inline constexpr int kArchiveMissing = 1;  // "dane.dat" cannot be opened; the slot is untouched
inline constexpr int kRecordShort = 2;     // the file ended early; the bytes read are in place

// Reads one texture record at `offset` into picture slot `slot` (0-3): 65536 image bytes,
// then the 768 palette bytes. Prints "Error" when the archive cannot be opened or the record
// is cut short.
int load_texture_record(int slot, std::uint32_t offset);
// The same for a picture record: 64000 image bytes (the slot's last 1536 stay), 768 palette.
int load_picture_record(int slot, std::uint32_t offset);

}  // namespace xmshow
