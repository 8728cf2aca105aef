#include "vpc/host/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "vpc/host/frame_queue.h"
#include "vpc/host/pacing.h"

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

// BIOS codes of the keys that type no text.
std::uint16_t special_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return 0x011B;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x1C0D;
    case SDLK_TAB: return 0x0F09;
    case SDLK_BACKSPACE: return 0x0E08;
    case SDLK_UP: return 0x4800;
    case SDLK_DOWN: return 0x5000;
    case SDLK_LEFT: return 0x4B00;
    case SDLK_RIGHT: return 0x4D00;
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F10) return static_cast<std::uint16_t>((0x3B + (k - SDLK_F1)) << 8);
  return 0;
}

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
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (audio_) SDL_CloseAudioDevice(audio_);
    SDL_Quit();
  }

  std::string open(const char* title) {
    QuietStderr quiet;
    // Ctrl-C and SIGTERM end a window run like a headless one (signals.h), not as a close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::string("no display: ") + SDL_GetError();
    // SDL falls back to drawing into memory when there is no display at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
      return "no display";
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    const int w = 320 * opts_.scale, h = 240 * opts_.scale;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) return std::string("no display: ") + SDL_GetError();
    // No vsync: presenting must not hold virtual time back; the audio queue paces the run.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return std::string("no display: ") + SDL_GetError();
    // Every logical picture (320x200, 320x400, 640x480) fills a 4:3 area of square pixels.
    SDL_RenderSetLogicalSize(renderer_, 640, 480);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);

    // Without a sound device the window still runs, paced by the wall clock, without sound.
    audio_note_ = open_audio();
    if (audio_) {
      sdl_audio_ = std::make_unique<SdlAudio>(audio_, audio_buffer_);
      pacer_ = std::make_unique<AudioPacer>(*sdl_audio_);
    } else {
      pacer_ = std::make_unique<WallPacer>(&wall_now);
    }
    SDL_StartTextInput();
    return "";
  }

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
    pump(m);
    present();
    while (pacer_->ahead()) {
      SDL_Delay(2);
      pump(m);
      present();
    }
  }

  void end(Machine&) override {
    if (!audio_) return;
    for (int waited = 0; waited < kDrainMs && SDL_GetQueuedAudioSize(audio_) > 0; waited += 5) SDL_Delay(5);
  }

 private:
  void pump(Machine& m) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: throw HostStop{0};
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw HostStop{0};
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
          break;
        case SDL_KEYDOWN:
          if (const std::uint16_t code = special_key(e.key.keysym.sym)) press_key(m, code);
          break;
        case SDL_TEXTINPUT:
          for (const char* p = e.text.text; *p; ++p)
            if (const auto code = char_key(*p)) press_key(m, *code);
          break;
        default: break;
      }
    }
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

  // Shows the frame that belongs to the sound being heard, when it is a new one.
  void present() {
    bool fresh = false;
    const Frame* f = frames_.pick(pacer_->heard(), fresh);
    if (fresh && f->width > 0 && f->height > 0) {
      if (!texture_ || tex_w_ != f->width || tex_h_ != f->height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     f->width, f->height);
        tex_w_ = f->width;
        tex_h_ = f->height;
      }
      if (texture_) SDL_UpdateTexture(texture_, nullptr, f->rgb.data(), f->width * 3);
    } else if (!exposed_) {
      return;
    }
    exposed_ = false;
    if (!texture_) return;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  std::size_t audio_buffer_ = 0;
  std::string audio_note_;
  std::unique_ptr<SdlAudio> sdl_audio_;
  std::unique_ptr<Pacer> pacer_;
  FrameQueue frames_;
  bool exposed_ = false;
};

}  // namespace

std::unique_ptr<Host> open_window_host(const HostOptions& opts, const char* title,
                                               std::string& why) {
  auto host = std::make_unique<WindowHost>(opts);
  why = host->open(title);
  if (!why.empty()) return nullptr;
  why = host->audio_note();
  return host;
}

}  // namespace vpc::host
