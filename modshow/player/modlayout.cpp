#include "modshow/player/modlayout.h"

#include <algorithm>
#include <cstring>

#include "modshow/player/playstate.h"

namespace modshow {

const sigentry sigtab[21] = {
    {"M!K!", 4},  {"FLT4", 4},  {"2CHN", 2},  {"4CHN", 4},  {"6CHN", 6},  {"8CHN", 8},
    {"10CH", 10}, {"12CH", 12}, {"14CH", 14}, {"16CH", 16}, {"18CH", 18}, {"20CH", 20},
    {"22CH", 22}, {"24CH", 24}, {"26CH", 26}, {"28CH", 28}, {"30CH", 30}, {"32CH", 32},
    {"OCTA", 8},  {"M.K.", 4},  {"----", 4},
};

modlayout readlayout(std::span<const std::uint8_t> file) {
  modlayout lay;  // old layout, 4 channels
  if (file.size() < kSigOffset + 4) return lay;
  for (int i = 0; i < 21; ++i) {
    if (std::memcmp(file.data() + kSigOffset, sigtab[i].sig, 4) != 0) continue;
    lay.channels = sigtab[i].channels;
    if (i < 20) {
      lay.samplecount = 31;
      lay.ordoffset = 952;
      lay.patoffset = 1084;
    }
    break;
  }
  return lay;
}

int patterncount(std::span<const std::uint8_t> file, const modlayout& lay) {
  int highest = 0;
  for (std::uint32_t i = 0; i < kOrderCount; ++i) {
    highest = std::max(highest, static_cast<int>(static_cast<std::int8_t>(file[lay.ordoffset + i])));
  }
  return highest + 1;
}

const char* modfaultname(modfault f) {
  switch (f) {
    case kModOk: return "ok";
    case kModTooShort: return "file shorter than the module headers";
    case kModOrderEntry: return "order entry of 128 or more in the song";
    case kModPatternsShort: return "patterns run past the end of the file";
    case kModCardMemory: return "samples larger than the sound card's memory";
  }
  return "?";
}

namespace {

// Clamps one sample header so that its data lies in the file from `at` on and its loop within
// its data. Returns the sample's length in bytes after the clamp.
std::uint32_t clampsample(std::uint8_t* h, std::uint32_t at, std::uint32_t filelen) {
  std::uint32_t words = be16(h + 22);
  const std::uint32_t avail = at < filelen ? (filelen - at) / 2 : 0;
  words = std::min(words, avail);
  putbe16(h + 22, words);
  h[24] &= 0x0F;
  h[25] = std::min<std::uint8_t>(h[25], 64);
  std::uint32_t r = be16(h + 26);
  std::uint32_t l = be16(h + 28);
  if (l == 0 || r >= words) {
    r = 0;
    l = 1;  // no loop
  } else if (r + l > words) {
    l = words - r;
  }
  putbe16(h + 26, r);
  putbe16(h + 28, l);
  return 2 * words;
}

}  // namespace

modfault checkmod(std::span<std::uint8_t> buf, std::uint32_t filelen, const modlayout& lay) {
  if (filelen > buf.size() || filelen < lay.patoffset) return kModTooShort;
  // The positions the song can reach: below its length, and position 0 always (a length of 0
  // plays position 0 for ever; one above 128 wraps at 128).
  const std::uint32_t played = std::clamp<std::uint32_t>(buf[lay.ordoffset - 2], 1, kOrderCount);
  for (std::uint32_t i = 0; i < played; ++i) {
    if (buf[lay.ordoffset + i] >= 0x80) return kModOrderEntry;
  }
  const std::uint64_t patend = lay.patoffset + std::uint64_t(patterncount(buf, lay)) *
                                                   (lay.channels * 4 * kRowsPerPattern);
  if (patend > filelen) return kModPatternsShort;
  std::uint32_t at = static_cast<std::uint32_t>(patend);
  for (std::uint32_t n = 0; n < lay.samplecount; ++n) {
    at += clampsample(buf.data() + 20 + kSampleHeaderSize * n, at, filelen);
  }
  return kModOk;
}

}  // namespace modshow
