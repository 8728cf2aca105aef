#include "vpc/host/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "vpc/host/frame_queue.h"
#include "vpc/host/pacing.h"
#include "vpc/host/program.h"
#include "vpc/host/standard_streams.h"
#include "vpc/host/window_fit.h"
#include "vpc/host/window_keys.h"
#include "vpc/host/window_raster.h"
#include "vpc/host/x11_display.h"
#include "vpc/host/x11_keys.h"

namespace vpc::host {

namespace {

constexpr int kDrainMs = 200;  // longest wait at the end for the queued sound to play out

ns_t wall_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// SDL's queued audio device.
class SdlAudio final : public AudioOut {
 public:
  SdlAudio(SDL_AudioDeviceID id, std::size_t buffer_frames) : id_(id), buffer_frames_(buffer_frames) {}
  void queue(const std::int16_t* samples, std::size_t frames) override {
    SDL_QueueAudio(id_, samples, static_cast<std::uint32_t>(frames * 4));
  }
  std::size_t queued_frames() override { return SDL_GetQueuedAudioSize(id_) / 4; }
  std::size_t latency_frames() override { return buffer_frames_; }

 private:
  SDL_AudioDeviceID id_;
  std::size_t buffer_frames_;
};

// Keeps the chatter of the display and sound libraries off stderr while they probe for
// devices; what matters reaches the user as one line built from SDL_GetError().
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

class WindowHost final : public Host {
 public:
  explicit WindowHost(const HostOptions& opts) : Host(opts) {}
  ~WindowHost() override {
    if (audio_) SDL_CloseAudioDevice(audio_);
    // The video closes as a guarded call: a display lost as it closes, after the run's end, cuts
    // the closing short, where SDL would otherwise wait for ever for the window's unmapping.
    if (!x11_display_lost()) x11_guarded([](void* self) { static_cast<WindowHost*>(self)->close_video(); }, this);
    // On a lost display SDL's video is left as it is: closing it would talk to the display
    // again, and Xlib ends the process when it closes a broken connection.
    if (x11_display_lost()) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    SDL_Quit();
  }

  std::string open(const char* name) {
    name_ = name;
    QuietStderr quiet;
    // Ctrl-C and SIGTERM end a window run like a headless one (signals.h), not as a close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!x11_open_guarded([](void* self) { static_cast<WindowHost*>(self)->open_video(); }, this)) {
      // The display went away while the window opened: the outputs are opened as for any run,
      // which then ends at its first step, paced by nothing but the wall clock meanwhile.
      pacer_ = std::make_unique<WallPacer>(&wall_now);
      return "";
    }
    // Likewise for a window destroyed by another client as it opened: the run ends at its first
    // step, as when the window is closed.
    if (x11_window_gone()) {
      pacer_ = std::make_unique<WallPacer>(&wall_now);
      return "";
    }
    if (!open_error_.empty()) return open_error_;
    // Without a sound device the window still runs, paced by the wall clock, without sound.
    audio_note_ = open_audio();
    if (audio_) {
      sdl_audio_ = std::make_unique<SdlAudio>(audio_, audio_buffer_);
      pacer_ = std::make_unique<AudioPacer>(*sdl_audio_);
    } else {
      pacer_ = std::make_unique<WallPacer>(&wall_now);
      SDL_SetWindowTitle(window_, (std::string(name) + " (no sound)").c_str());
    }
    SDL_StartTextInput();
    return "";
  }

  // "" when the window has the size asked for, else the one line that says what it has.
  const std::string& fit_note() const { return fit_note_; }
  // "" with a sound device, else why there is none.
  const std::string& audio_note() const { return audio_note_; }

  bool live_keys() const override { return true; }

 protected:
  void play(const std::int16_t* samples, std::size_t frames, ns_t now) override {
    pacer_->play(samples, frames, now);
  }

  // Every frame goes to the queue, from which the one being heard is shown.
  bool shows_frames() const override { return true; }
  void show(const Frame& f) override { frames_.add(f); }

  void pace(Machine& m) override {
    step(m);
    while (pacer_->ahead()) {
      SDL_Delay(2);
      step(m);
    }
  }

  // The run ends with the display it shows on, lost or reporting an error of its own: its files
  // are completed as at any other end, and the program ends with the status of an output that
  // cannot be written. A window destroyed by another client ends it as a closed one does.
  void check_display(Machine& m) {
    if (x11_display_lost()) end_by_display(m, x11_lost_display_name(), "was lost");
    if (x11_window_gone()) throw HostStop{0};
    const std::string error = x11_display_error();
    if (!error.empty()) end_by_display(m, x11_error_display_name(), "reported " + error);
  }

  // "the display :0 `what` at 73.42 s of virtual time; the run ends there", said and noted as
  // the end's reason.
  [[noreturn]] void end_by_display(Machine& m, const std::string& display, const std::string& what) {
    char line[400];
    std::snprintf(line, sizeof line, "the display %s %s at %.2f s of virtual time; the run ends there", display.c_str(),
                  what.c_str(), static_cast<double>(m.now()) / kNsPerSecond);
    note_end_reason(line);
    say_line(name_, line);
    throw HostStop{kUsageStatus};
  }

  void end(Machine&) override {
    if (!audio_) return;
    for (int waited = 0; waited < kDrainMs && SDL_GetQueuedAudioSize(audio_) > 0; waited += 5) SDL_Delay(5);
  }

 private:
  // Keys and window events in, the frame being heard out; nothing is drawn once the display is
  // known to be lost (while the window opened, or by the events just taken in).
  void step(Machine& m) {
    check_display(m);
    pump(m);
    check_display(m);
    if (!frame_fitted_) fit_frame(true);
    present();
  }

  // Destroys the texture, the renderer and the window, and closes SDL's video. Run under
  // x11_guarded(), as open_video() is.
  void close_video() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
      x11_before_destroying(window_);
      SDL_DestroyWindow(window_);
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // SDL's video, the window and its renderer, or why not in open_error_. Run under
  // x11_open_guarded(): between its SDL and X calls no object with a destructor is alive.
  void open_video() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      open_error_ = std::string("no display: ") + SDL_GetError();
      return;
    }
    // SDL falls back to drawing into memory when there is no display at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      open_error_ = "no display";
      return;
    }
    // The window never outgrows the display's usable area (without the panels and docks).
    if (SDL_GetDisplayUsableBounds(0, &usable_) != 0) usable_ = SDL_Rect{};
    const WindowSize size = fit_window(opts_.scale, usable_.w, usable_.h);
    fit_note_ = host::fit_note(opts_.scale, usable_.w, usable_.h, 0, 0, size);
    // Nearest pixels for the upscaled picture; a shrunk one is averaged before it is uploaded.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // SDL has no pixel format for a screen of deeper colour (30 bits, 10 a channel), where it
    // draws into a visual of 8 bits a channel that the screen offers beside its own: the window
    // is first made hidden, to find that visual on its display, and then made with it (or as it
    // was, when there is none).
    SDL_DisplayMode desktop{};
    const bool deep = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.format == SDL_PIXELFORMAT_UNKNOWN;
    const auto make_window = [&](Uint32 flags) {
      window_ = SDL_CreateWindow(name_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                 size.height, SDL_WINDOW_RESIZABLE | flags);
    };
    make_window(deep ? SDL_WINDOW_HIDDEN : 0);
    if (window_ && deep) {
      char visual[24];
      const bool found = x11_visual_for_deep_colour(window_, visual);
      SDL_DestroyWindow(window_);
      if (found) SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual);
      make_window(0);
      if (found) SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    }
    if (!window_) {
      open_error_ = cannot_open();
      return;
    }
    x11_watch_window(window_);
    // SDL's software renderer, drawing into the window's own X image: the picture is a raster
    // of about 330x260, which the processor scales at any window size with ease. An OpenGL
    // renderer runs driver threads on the display's connection, and these fault when the
    // display goes away in the middle of a present, where the run must end by its own path.
    // No vsync: presenting must not hold virtual time back; the audio queue paces the run.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      open_error_ = cannot_open();
      return;
    }
    x11_survive_lost_display(window_);
    // Nothing is drawn into a window found gone already.
    if (x11_window_gone()) return;
    fit_frame(false);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }

  // "the window cannot be opened on the display ...: why" for a window or renderer that SDL
  // cannot create on a display it reached. What it needs of the display is read first, into
  // plain data: no string is alive while Xlib may find the connection broken and jump out.
  std::string cannot_open() const {
    const X11Screen screen = x11_screen(window_);
    const char* name = screen.name;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!*name && driver && std::strcmp(driver, "x11") == 0 && std::getenv("DISPLAY")) name = std::getenv("DISPLAY");
    std::string why = x11_colour_shortfall(screen);
    if (why.empty()) why = SDL_GetError();
    return "the window cannot be opened on the display" + (*name ? " " + std::string(name) : std::string()) + ": " + why;
  }

  // The window's frame (title bar and borders) counts towards what must fit the usable area.
  // SDL knows its size once the window manager has framed the window, at its opening or a
  // little later; the first time it is known the window shrinks to the largest scale with
  // which the whole window fits, if it does not fit as it is, and moves inside the usable
  // area. A note made after the opening is said at once.
  void fit_frame(bool say_note) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
      frame_fitted_ = true;  // this video driver does not tell: nothing to wait for
      return;
    }
    if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
    frame_fitted_ = true;
    if (usable_.w <= 0 || usable_.h <= 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int frame_w = left + right, frame_h = top + bottom;
    if (w + frame_w <= usable_.w && h + frame_h <= usable_.h) return;
    const WindowSize size = fit_window(opts_.scale, usable_.w, usable_.h, frame_w, frame_h);
    SDL_SetWindowSize(window_, size.width, size.height);
    SDL_SetWindowPosition(window_, usable_.x + left + (usable_.w - size.width - frame_w) / 2,
                          usable_.y + top + (usable_.h - size.height - frame_h) / 2);
    fit_note_ = host::fit_note(opts_.scale, usable_.w, usable_.h, frame_w, frame_h, size);
    if (say_note && !fit_note_.empty()) say_line(name_, fit_note_);
  }

  // SDL_PollEvent() as a guarded call: false once the queue is empty or the display is lost.
  static bool poll_event(SDL_Event& e) {
    struct Poll {
      SDL_Event* e;
      int got;
    } poll{&e, 0};
    return x11_guarded([](void* p) { static_cast<Poll*>(p)->got = SDL_PollEvent(static_cast<Poll*>(p)->e); }, &poll) &&
           poll.got != 0;
  }

  // x11_key_event() as a guarded call: it may ask the display for its keyboard's description.
  static std::optional<X11KeyEvent> key_event_facts(const SDL_SysWMmsg& msg) {
    struct Ask {
      const SDL_SysWMmsg* msg;
      std::optional<X11KeyEvent> facts;
    } ask{&msg, std::nullopt};
    x11_guarded([](void* a) { static_cast<Ask*>(a)->facts = x11_key_event(*static_cast<Ask*>(a)->msg); }, &ask);
    return ask.facts;
  }

  void pump(Machine& m) {
    SDL_Event e;
    std::vector<Keystroke> typed;
    // The display's facts of a key event come as its raw event, just before the key's own; the
    // state it leaves holds once the key's own event has been taken.
    std::optional<X11KeyEvent> facts;
    const auto done_with_facts = [&] {
      if (facts) keys_.display_state(facts->after);
      facts.reset();
    };
    const auto press_typed = [&] {
      for (const Keystroke& k : typed) press_key(m, k);
      typed.clear();
    };
    while (poll_event(e)) {
      if (e.type == SDL_SYSWMEVENT) {
        take_window_system_event(e.syswm);
        done_with_facts();
        facts = key_event_facts(*e.syswm.msg);
        continue;
      }
      switch (e.type) {
        case SDL_QUIT: throw HostStop{0};
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw HostStop{0};
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            exposed_ = true;
          break;
        case SDL_KEYDOWN:
          keys_.key_down(e.key, facts && facts->press ? &facts->at : nullptr, typed);
          break;
        case SDL_KEYUP:
          keys_.key_up(e.key, typed);
          break;
        case SDL_TEXTINPUT:
          keys_.text(e.text.text, typed);
          break;
        default: break;
      }
      done_with_facts();
      press_typed();
    }
    keys_.flush(typed);
    press_typed();
  }

  // One of the X events SDL passes on: the window destroyed by another client ends the run as a
  // closed window does.
  static void take_window_system_event(const SDL_SysWMEvent& e) {
    if (x11_window_event(e.msg)) throw HostStop{0};
  }

  std::string open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no audio device: ") + SDL_GetError();
    SDL_AudioSpec want{};
    want.freq = AudioBus::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_ == 0) return std::string("no audio device: ") + SDL_GetError();
    audio_buffer_ = have.samples;
    SDL_PauseAudioDevice(audio_, 0);
    return "";
  }

  // Shows the frame that belongs to the sound being heard, when it is a new one or the window
  // needs drawing again: the whole raster, the picture inside its overscan border
  // (window_raster.h), fills the largest 4:3 area of the window, scaled up by nearest pixels, or
  // shrunk by averaging (shrink_box).
  void present() {
    bool fresh = false;
    const Frame* f = frames_.pick(pacer_->heard(), fresh);
    if (!fresh && !exposed_) return;
    exposed_ = false;
    if (fresh && f->width > 0 && f->height > 0) compose_raster(*f, raster_);
    if (raster_.width <= 0) return;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    const Rect area = picture_area(out_w, out_h);
    if (area.w <= 0 || area.h <= 0) return;
    const bool shrink = shrinks(raster_.width, raster_.height, area.w, area.h);
    const int tw = shrink ? area.w : raster_.width, th = shrink ? area.h : raster_.height;
    if (!texture_ || tex_w_ != tw || tex_h_ != th) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, tw, th);
      tex_w_ = tw;
      tex_h_ = th;
    }
    if (!texture_) return;
    if (shrink) {
      const std::vector<std::uint8_t> small = shrink_box(raster_.rgb.data(), raster_.width, raster_.height, tw, th);
      SDL_UpdateTexture(texture_, nullptr, small.data(), tw * 3);
    } else {
      SDL_UpdateTexture(texture_, nullptr, raster_.rgb.data(), tw * 3);
    }
    const SDL_Rect dst{area.x, area.y, area.w, area.h};
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    x11_guarded([](void* r) { SDL_RenderPresent(static_cast<SDL_Renderer*>(r)); }, renderer_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  std::size_t audio_buffer_ = 0;
  std::string audio_note_;
  std::string fit_note_;
  std::string name_;          // the program's, for its messages
  WindowKeys keys_;
  SDL_Rect usable_{};         // the display's usable area
  bool frame_fitted_ = false;  // the window's frame has been counted
  std::string open_error_;     // why the window could not be opened, or ""
  Raster raster_;  // what the window shows, drawn again when the window changes
  std::unique_ptr<SdlAudio> sdl_audio_;
  std::unique_ptr<Pacer> pacer_;
  FrameQueue frames_;
  bool exposed_ = false;
};

}  // namespace

std::unique_ptr<Host> open_window_host(const HostOptions& opts, const char* name, std::string& why,
                                       std::string& fit_note) {
  auto host = std::make_unique<WindowHost>(opts);
  why = host->open(name);
  if (!why.empty()) return nullptr;
  why = host->audio_note();
  fit_note = host->fit_note();
  return host;
}

}  // namespace vpc::host
