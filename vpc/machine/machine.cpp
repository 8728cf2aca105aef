/*
 * Builds the virtual PC from its profile and moves its time and interrupts. The constructor wires
 * the chips to the board, points every interrupt vector at a BIOS default handler, attaches the
 * BIOS, DOS and DPMI services, adds the card's sound devices and makes this machine the current
 * one. Each platform call charges its cost through spend(), which fires due events and, through
 * deliver_interrupts(), acknowledges pending IRQs at the PIC and runs their vectors by dispatch()
 * on the caller's stack. Idle waits run to the next scheduled deadline and fault where nothing
 * could end them.
 */
#include "vpc/machine/machine.h"

#include <atomic>
#include <cstdio>
#include <limits>

#include "vpc/machine/sound_cards.h"

namespace vpc {

namespace {
// A handler that enables interrupts and is interrupted again adds one level; the 65th level
// faults.
constexpr int kMaxNesting = 64;

// The BIOS's own interrupt handlers, the vectors' contents at power-on.
void bios_timer(void* ctx) {
  Machine& m = *static_cast<Machine*>(ctx);
  // One tick more in the BIOS tick count, then a non-specific end of interrupt (0x20) to the
  // master PIC frees its line.
  m.mem.write32(Memory::kTickCount, m.mem.read32(Memory::kTickCount) + 1);
  m.out8(0x20, 0x20);
}
void bios_rtc(void* ctx) {
  Machine& m = *static_cast<Machine*>(ctx);
  // Reads the clock's status register C through index port 0x70 and data port 0x71, which
  // acknowledges the RTC's interrupt so that it can raise the next one.
  m.out8(0x70, 0x0C);
  (void)m.in8(0x71);
  // A slave line reaches the processor through the master's cascade line, so both PICs need an end
  // of interrupt, slave first.
  m.out8(0xA0, 0x20);
  m.out8(0x20, 0x20);
}
void bios_master_irq(void* ctx) { static_cast<Machine*>(ctx)->out8(0x20, 0x20); }
void bios_slave_irq(void* ctx) {
  Machine& m = *static_cast<Machine*>(ctx);
  m.out8(0xA0, 0x20);
  m.out8(0x20, 0x20);
}
void bios_iret(void*) {}

// An unparsable "card" setting faults with the parser's one-line reason; an empty setting is the
// card "none".
CardProfile card_of(const MachineConfig& cfg) {
  CardProfile card;
  std::string error;
  if (!parse_card(cfg.setting("card"), &card, &error)) fault(error);
  return card;
}

// The profile as the machine runs it: the card's usual environment variables added to the
// ones given (which win).
MachineConfig effective(const MachineConfig& cfg) {
  // Works on a copy; add_card_environment() adds only names not already given, so a variable the
  // caller set keeps its value.
  MachineConfig out = cfg;
  add_card_environment(card_of(cfg), out.environment);
  return out;
}
}  // namespace

void fault(const std::string& message) { throw Fault{message}; }

Machine::Machine(const MachineConfig& cfg)
    : cfg_(effective(cfg)), costs(cfg.costs), mem(cfg.memory) {
  console_ = [](int handle, std::string_view text) {
    std::FILE* f = handle == 2 ? stderr : stdout;
    if (std::ferror(f)) return;  // its reader has gone (a closed pipe): the copy stops there
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
  };
  // The newest machine takes over as current, so platform calls go to it.
  current_ = this;
  pic.attach(ports);
  install_bios_vectors();
  pit.attach(board_);
  rtc.attach(board_);
  dma.attach(board_);
  vga.attach(board_);
  bios.attach(*this);
  dos.attach(*this);
  dpmi.attach(*this);
  // The setting already parsed inside effective(), so this second parse cannot fault.
  install_sound_devices(*this, card_of(cfg_));
}

Machine::~Machine() {
  // The added devices are destroyed in the body, while every part they were attached to is still
  // alive.
  found_.clear();
  extra_.clear();
  // Left alone when a newer machine is current; otherwise current() faults with "no machine is
  // running" rather than reaching this destroyed one.
  if (current_ == this) current_ = nullptr;
}

std::size_t Machine::next_device_slot() {
  // Shared by every machine, so a type's slot is the same index in each machine's found_.
  static std::atomic<std::size_t> next{0};
  return next++;
}

void Machine::no_current() { fault("no machine is running"); }

void Machine::install_bios_vectors() {
  // A vector with no handler of its own returns at once.
  const FarPtr iret = cpu.handler(&bios_iret, this);
  for (int n = 0; n < 256; ++n) cpu.set_vector(static_cast<std::uint8_t>(n), iret);
  // IRQ 1–7 map to vectors 0x09–0x0F and IRQ 9–15 to 0x71–0x77; these handlers only send end of
  // interrupt, so a line nobody serves does not stay in service. IRQ 0 and 8 get their own
  // handlers below.
  for (int irq = 1; irq < 8; ++irq)
    cpu.set_vector(static_cast<std::uint8_t>(0x08 + irq), cpu.handler(&bios_master_irq, this));
  for (int irq = 1; irq < 8; ++irq)
    cpu.set_vector(static_cast<std::uint8_t>(0x70 + irq), cpu.handler(&bios_slave_irq, this));
  cpu.set_vector(0x08, cpu.handler(&bios_timer, this));
  cpu.set_vector(0x70, cpu.handler(&bios_rtc, this));
}

void Machine::spend_until(ns_t target) {
  while (sched.fire_next(target)) deliver_interrupts();
  sched.set_now(target);
  deliver_interrupts();
}

void Machine::idle() {
  if (!cpu.interrupts_enabled())
    fault("the program waits for an interrupt with interrupts disabled");
  // Example: the program unmasked IRQ 0 and 5 (own 0x21) and both are masked again: the fault
  // reads "every line it unmasked (IRQ 0, 5) is masked". With own 0, any open line passes.
  const std::uint16_t own = pic.unmasked_by_program();
  if ((pic.open_lines() & (own ? own : 0xFFFF)) == 0) {
    std::string lines;
    for (int irq = 0; irq < 16; ++irq)
      if (own >> irq & 1) lines += (lines.empty() ? " " : ", ") + std::to_string(irq);
    fault(own ? "the program waits for an interrupt, but every line it unmasked (IRQ" + lines + ") is masked"
              : "the program waits for an interrupt, but every interrupt line is masked");
  }
  run_to_next_event();
}

void Machine::wait_for_key() {
  if (keyboard.no_more_keys()) fault("the program waits for a key, but no more keys will come");
  run_to_next_event();
}

void Machine::run_to_next_event() {
  const ns_t next = sched.next_deadline();
  // The maximum deadline means no event is scheduled; spending up to it would never end the wait.
  if (next == std::numeric_limits<ns_t>::max())
    fault("the program waits for an interrupt, but nothing is left that could raise one");
  spend(next - sched.now());
}

void Machine::deliver_interrupts() {
  // The flag is checked each turn, since dispatch() restores the flag the handler left.
  while (cpu.interrupts_enabled() && pic.deliverable()) {
    const int vec = pic.acknowledge();
    if (vec < 0) break;
    dispatch(static_cast<std::uint8_t>(vec));
  }
}

void Machine::sti() {
  cpu.set_interrupts(true);
  // What was held pending is delivered at once after the flag is set.
  deliver_interrupts();
}

void Machine::dispatch(std::uint8_t n) {
  if (dispatch_depth_ >= kMaxNesting) fault("interrupt handlers nested too deeply");
  const bool saved = cpu.interrupts_enabled();
  cpu.set_interrupts(false);
  ++dispatch_depth_;
  // The guard undoes depth and flag even when the handler leaves by a thrown Fault.
  struct Restore {
    Machine& m;
    bool flag;
    ~Restore() {
      --m.dispatch_depth_;
      m.cpu.set_interrupts(flag);
    }
  } restore{*this, saved};
  cpu.call(cpu.vector(n));
}

std::uint8_t Machine::in8(std::uint16_t port) {
  // The device sees the port at the current time; events falling due during the cost fire after
  // the value is taken.
  const std::uint8_t v = ports.read8(port);
  spend(costs.port_io);
  return v;
}
std::uint16_t Machine::in16(std::uint16_t port) {
  const std::uint16_t v = ports.read16(port);
  spend(costs.port_io);
  return v;
}
void Machine::out8(std::uint16_t port, std::uint8_t v) {
  ports.write8(port, v);
  spend(costs.port_io);
}
void Machine::out16(std::uint16_t port, std::uint16_t v) {
  ports.write16(port, v);
  spend(costs.port_io);
}

void Machine::int86(std::uint8_t n, Regs& r) {
  // A BIOS mode set charges the video memory it clears itself; everything else is one call.
  const bool mode_set = n == 0x10 && r.ah() == 0x00;
  switch (n) {
    case 0x10: bios.int10(r); break;
    case 0x16: bios.int16(r); break;
    case 0x21: dos.int21(r); break;
    case 0x31: dpmi.int31(r); break;
    default: {
      char buf[48];
      std::snprintf(buf, sizeof buf, "INT %02Xh is not provided by this machine", n);
      fault(buf);
    }
  }
  if (!mode_set) spend(costs.service_call);
}

void Machine::console(int handle, std::string_view text, bool crt) {
  if (console_) console_(handle, text);
  if (!crt) {
    bios.teletype(text);
    return;
  }
  std::string screen;
  screen.reserve(text.size() + 8);
  for (const char c : text) {
    // Example: "A\nB" reaches the screen as "A\r\nB", while the sink got it unchanged.
    if (c == '\n') screen += '\r';
    screen += c;
  }
  bios.teletype(screen);
}

}  // namespace vpc
