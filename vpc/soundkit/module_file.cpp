#include "vpc/machine/machine.h"
#include "vpc/soundkit/kit.h"

namespace vpc::soundkit {

int read_module_file(Machine& m, const char* name, std::vector<std::uint8_t>& out) {
  out.clear();
  FileLayer& files = m.dos.files();
  const FileLayer::Result opened = files.open(name);
  if (!opened.ok()) return opened.error == kDosFileNotFound ? kSoundFileNotFound : kSoundFileRead;
  const auto handle = static_cast<std::uint16_t>(opened.value);
  const FileLayer::Result size = files.remaining(handle);
  int result = kSoundOk;
  if (!size.ok()) {
    result = kSoundFileRead;
  } else if (size.value > m.mem.config().extended_bytes) {
    // The module has to fit in the extended-memory pool; a larger file is refused before any
    // of it is read.
    result = kSoundOutOfMemory;
  } else {
    out.resize(size.value);
    const FileLayer::Result got = files.read(handle, out.data(), size.value);
    if (!got.ok() || got.value != size.value) result = kSoundFileRead;
    m.spend(m.costs.file_byte * static_cast<ns_t>(got.value));
  }
  files.close(handle);
  if (result != kSoundOk) out.clear();
  return result;
}

}  // namespace vpc::soundkit
