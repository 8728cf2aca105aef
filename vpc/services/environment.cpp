/*
 * Builds the DOS environment block from the configured variables and the program path and checks
 * it, then places it in conventional memory with a zeroed PSP and gives each of the two a data
 * selector. environment_error runs the same builder only to get its message. build_process_blocks
 * reports any failure in ProcessBlocks::error rather than throwing, and psp_selector reads the
 * current machine's result and faults when that error is set.
 */
#include "vpc/services/environment.h"

#include <algorithm>

#include "vpc/machine/machine.h"

namespace vpc {

namespace {

constexpr std::uint32_t kLowestFree = 0x500;  // above the interrupt table and BIOS data area
constexpr std::uint8_t kDataAccess = 0xF2;

// True when the string holds no NUL, which would cut a string short in the block's NUL-terminated
// layout.
bool clean(const std::string& s) { return s.find('\0') == std::string::npos; }

// Rounds up; for example, 17 bytes take 2 paragraphs.
std::uint32_t paragraphs(std::size_t bytes) { return static_cast<std::uint32_t>((bytes + 15) / 16); }

// Returns nothing when no selector is left; otherwise the descriptor has the given base and limit
// and data access.
std::optional<std::uint16_t> data_selector(Memory& mem, std::uint32_t base, std::uint32_t limit) {
  const auto sel = mem.alloc_selector();
  if (!sel) return std::nullopt;
  Descriptor* d = mem.descriptor(*sel);
  d->base = base;
  d->limit = limit;
  d->access = kDataAccess;
  return sel;
}

std::string program_path(const MachineConfig& cfg) { return cfg.setting("program", "C:\\PROGRAM.EXE"); }

}  // namespace

std::vector<std::uint8_t> environment_block(
    const std::vector<std::pair<std::string, std::string>>& vars, const std::string& program,
    std::string* error) {
  std::vector<std::uint8_t> out;
  for (const auto& [name, value] : vars) {
    if (name.empty() || name.find('=') != std::string::npos || !clean(name) || !clean(value)) {
      *error = "the DOS environment variable \"" + name + "\" cannot be stored: a name must be "
               "non-empty without '=' and neither name nor value may hold a NUL";
      return {};
    }
    out.insert(out.end(), name.begin(), name.end());
    out.push_back('=');
    out.insert(out.end(), value.begin(), value.end());
    out.push_back(0);
  }
  // With no variables the block starts directly with this NUL.
  out.push_back(0);
  out.push_back(1);  // one string follows: the program's path
  out.push_back(0);
  if (!clean(program)) {
    *error = "the program path of the DOS environment may not hold a NUL";
    return {};
  }
  out.insert(out.end(), program.begin(), program.end());
  out.push_back(0);
  // The size is checked once everything is written, so the path counts toward the limit.
  if (out.size() > kMaxEnvironment) {
    *error = "the DOS environment would take " + std::to_string(out.size()) + " bytes, more than the " +
             std::to_string(kMaxEnvironment) + " a DOS environment block holds";
    return {};
  }
  return out;
}

std::string environment_error(const MachineConfig& cfg) {
  std::string error;
  environment_block(cfg.environment, program_path(cfg), &error);
  return error;
}

ProcessBlocks build_process_blocks(Memory& mem, const MachineConfig& cfg) {
  ProcessBlocks pb;
  const auto env = environment_block(cfg.environment, program_path(cfg), &pb.error);
  // A block that was built holds at least four bytes, so an empty one means error is set.
  if (env.empty()) return pb;
  const std::uint32_t env_paras = paragraphs(env.size());
  const std::uint32_t psp_paras = kPspSize / 16;
  // For example, a 40-byte environment takes 3 paragraphs, plus 16 for the PSP, which makes 304
  // bytes.
  const std::uint32_t need = (env_paras + psp_paras) * 16;

  // The environment block, then the PSP right below the arena; else the arena's first block.
  const MemoryConfig& mc = mem.config();
  std::uint32_t env_base = 0;
  // Places the blocks directly below the arena only when the arena start lies inside conventional
  // memory and leaves room above kLowestFree.
  if (mc.dos_arena_start <= mc.conventional_bytes && mc.dos_arena_start >= kLowestFree + need) {
    env_base = mc.dos_arena_start - need;
  } else if (const auto seg = mem.dos_alloc(env_paras + psp_paras)) {
    env_base = static_cast<std::uint32_t>(*seg) << 4;
  } else {
    pb.error = "no conventional memory is left for the program's PSP and environment";
    return pb;
  }
  // The PSP follows the environment's last paragraph directly.
  const std::uint32_t psp_base = env_base + env_paras * 16;

  auto envmem = mem.span(env_base, env_paras * 16);
  // Zeroed first so that the padding in the last paragraph reads as 0.
  std::fill(envmem.begin(), envmem.end(), 0);
  std::copy(env.begin(), env.end(), envmem.begin());
  auto psp = mem.span(psp_base, kPspSize);
  std::fill(psp.begin(), psp.end(), 0);

  const auto env_sel = data_selector(mem, env_base, env_paras * 16 - 1);
  const auto psp_sel = data_selector(mem, psp_base, kPspSize - 1);
  if (!env_sel || !psp_sel) {
    pb.error = "no descriptor is left for the program's PSP and environment";
    return pb;
  }
  psp[0] = 0xCD;  // INT 20h
  psp[1] = 0x20;
  // For example, 640 KB (A0000h) is stored as segment A000h.
  mem.write16(psp_base + 0x02, static_cast<std::uint16_t>(mc.conventional_bytes >> 4));
  mem.write16(psp_base + kPspEnvironment, *env_sel);
  // The tail length byte at 80h is already 0 from the fill.
  psp[0x81] = 0x0D;  // an empty command tail: length 0, then CR

  pb.env_segment = static_cast<std::uint16_t>(env_base >> 4);
  pb.env_selector = *env_sel;
  pb.psp_segment = static_cast<std::uint16_t>(psp_base >> 4);
  pb.psp_selector = *psp_sel;
  return pb;
}

// Checks the stored error on each call.
std::uint16_t psp_selector() {
  const ProcessBlocks& pb = Machine::current().dos.process();
  if (!pb.error.empty()) fault(pb.error);
  return pb.psp_selector;
}

}  // namespace vpc
