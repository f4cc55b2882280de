// The desktop host: a window with 4:3 proportions and sharp scaling, the keyboard as PC scan
// codes, the mouse as the DOS mouse, an audio stream. Virtual time follows the wall clock, and
// the host sleeps whenever the machine waits.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/host/audio_ring.h"
#include "platform/host/host.h"
#include "platform/host/image_files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/render.h"

namespace platform {
namespace {

constexpr Time kLongestCatchUp = 250 * kMillisecond;
constexpr Time kPumpInterval = 4 * kMillisecond;
constexpr Time kShortestSleep = kMillisecond;
// Input is taken when the machine is at most this far behind the wall clock.
constexpr Time kInputLag = 2 * kMillisecond;
// Pointer motion this soon after the window changed size or place is the window's, not the
// reader's.
constexpr Time kWindowSettleTime = 250 * kMillisecond;
// The audio device asks for the stream in periods of this many frames (10.7 ms). While the
// machine waits, the device's own thread produces the stream up to the moment it needs, so that
// the machine's thread sleeps until its next event; the device plays the stream this margin
// behind (see the README for the figures), and at most this far behind after the machine ran
// ahead of the wall clock.
constexpr int kAudioPeriodFrames = 512;
constexpr size_t kAudioMarginFrames = audio::kSampleRate * 4 / 1000;
constexpr size_t kAudioMostQueuedFrames = audio::kSampleRate / 10;

// The PC key of an SDL scancode; scan 0 when the PC has no such key.
PcKey PcKeyOf(SDL_Scancode sc) {
  PcKey k;
  auto plain = [&](uint8_t s) { k.scan = s; };
  auto grey = [&](uint8_t s) {
    k.scan = s;
    k.extended = true;
  };
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    plain(letters[sc - SDL_SCANCODE_A]);
    return k;
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    plain(static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)));
    return k;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    plain(static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)));
    return k;
  }
  switch (sc) {
    case SDL_SCANCODE_RETURN: plain(0x1C); break;
    case SDL_SCANCODE_ESCAPE: plain(0x01); break;
    case SDL_SCANCODE_BACKSPACE: plain(0x0E); break;
    case SDL_SCANCODE_TAB: plain(0x0F); break;
    case SDL_SCANCODE_SPACE: plain(0x39); break;
    case SDL_SCANCODE_MINUS: plain(0x0C); break;
    case SDL_SCANCODE_EQUALS: plain(0x0D); break;
    case SDL_SCANCODE_LEFTBRACKET: plain(0x1A); break;
    case SDL_SCANCODE_RIGHTBRACKET: plain(0x1B); break;
    case SDL_SCANCODE_BACKSLASH: plain(0x2B); break;
    case SDL_SCANCODE_NONUSBACKSLASH: plain(0x56); break;
    case SDL_SCANCODE_SEMICOLON: plain(0x27); break;
    case SDL_SCANCODE_APOSTROPHE: plain(0x28); break;
    case SDL_SCANCODE_GRAVE: plain(0x29); break;
    case SDL_SCANCODE_COMMA: plain(0x33); break;
    case SDL_SCANCODE_PERIOD: plain(0x34); break;
    case SDL_SCANCODE_SLASH: plain(0x35); break;
    case SDL_SCANCODE_CAPSLOCK: plain(0x3A); break;
    case SDL_SCANCODE_NUMLOCKCLEAR: plain(0x45); break;
    case SDL_SCANCODE_SCROLLLOCK: plain(0x46); break;
    case SDL_SCANCODE_LSHIFT: plain(0x2A); break;
    case SDL_SCANCODE_RSHIFT: plain(0x36); break;
    case SDL_SCANCODE_LCTRL: plain(0x1D); break;
    case SDL_SCANCODE_RCTRL: grey(0x1D); break;
    case SDL_SCANCODE_LALT: plain(0x38); break;
    case SDL_SCANCODE_RALT: grey(0x38); break;
    case SDL_SCANCODE_KP_DIVIDE: grey(0x35); break;
    case SDL_SCANCODE_KP_MULTIPLY: plain(0x37); break;
    case SDL_SCANCODE_KP_MINUS: plain(0x4A); break;
    case SDL_SCANCODE_KP_PLUS: plain(0x4E); break;
    case SDL_SCANCODE_KP_ENTER: grey(0x1C); break;
    case SDL_SCANCODE_KP_7: plain(0x47); break;
    case SDL_SCANCODE_KP_8: plain(0x48); break;
    case SDL_SCANCODE_KP_9: plain(0x49); break;
    case SDL_SCANCODE_KP_4: plain(0x4B); break;
    case SDL_SCANCODE_KP_5: plain(0x4C); break;
    case SDL_SCANCODE_KP_6: plain(0x4D); break;
    case SDL_SCANCODE_KP_1: plain(0x4F); break;
    case SDL_SCANCODE_KP_2: plain(0x50); break;
    case SDL_SCANCODE_KP_3: plain(0x51); break;
    case SDL_SCANCODE_KP_0: plain(0x52); break;
    case SDL_SCANCODE_KP_PERIOD: plain(0x53); break;
    case SDL_SCANCODE_HOME: grey(0x47); break;
    case SDL_SCANCODE_UP: grey(0x48); break;
    case SDL_SCANCODE_PAGEUP: grey(0x49); break;
    case SDL_SCANCODE_LEFT: grey(0x4B); break;
    case SDL_SCANCODE_RIGHT: grey(0x4D); break;
    case SDL_SCANCODE_END: grey(0x4F); break;
    case SDL_SCANCODE_DOWN: grey(0x50); break;
    case SDL_SCANCODE_PAGEDOWN: grey(0x51); break;
    case SDL_SCANCODE_INSERT: grey(0x52); break;
    case SDL_SCANCODE_DELETE: grey(0x53); break;
    case SDL_SCANCODE_PRINTSCREEN: grey(0x37); break;
    case SDL_SCANCODE_PAUSE: k.pause = true; break;
    default: break;
  }
  return k;
}

class SdlHost : public Host {
 public:
  ~SdlHost() override { Close(); }

  bool Open() {
    // No X or Wayland display and no driver asked for (such as kmsdrm on a bare console):
    // there is nowhere to put a window.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER")) {
      return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // Without a display SDL may still pick a driver that draws nowhere; that is no window,
    // unless the user asked for that driver.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
        !(wanted && driver == wanted)) {
      SDL_Quit();
      return false;
    }
    window_ = SDL_CreateWindow("Skarnvale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                               720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, 320, 240);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    SDL_ShowCursor(SDL_DISABLE);
    OpenAudio();
    return true;
  }

  void Attach() override {
    origin_ = Clock::now();
    lastPump_ = 0;
    AttachAudio();
  }

  // Input is taken only once the machine has caught up with the wall clock, so that it reaches
  // the machine at the moment it came: a click's press and release, handed over together,
  // must not both be delivered by one catch-up after the machine was busy.
  Time Sync(Time proposed) override {
    Time wall = WallTime();
    if (wall - lastPump_ >= kPumpInterval && wall - proposed <= kInputLag) {
      lastPump_ = wall;
      Pump();
    }
    if (wall - proposed > kLongestCatchUp) {
      // A stall (the window dragged, the machine suspended): go on from here instead of
      // replaying every tick that was missed.
      origin_ += std::chrono::nanoseconds(wall - proposed);
      wall = proposed;
    }
    return std::max(proposed, wall);
  }

  Time Wait(Time now, Time until) override {
    Time behind = WallTime();
    if (behind - now > kInputLag) return std::clamp(behind, now, until);  // catch up first
    Pump();
    for (;;) {
      Time wall = WallTime();
      if (inputArrived_) {  // input ends the wait at the moment it came
        inputArrived_ = false;
        return std::clamp(wall, now, until);
      }
      // Less than a sleep's worth to go: run ahead of the wall clock by that little, rather
      // than spinning until it gets there; the next longer wait gives it back.
      if (until - wall < kShortestSleep) return until;
      int ms = static_cast<int>((until - wall) / kMillisecond);
      SDL_Event event;
      BeginSleep(now, until);
      bool woken = SDL_WaitEventTimeout(&event, ms);
      EndSleep();
      if (woken) {
        Handle(event);
        Pump();
      }
    }
  }

  void Frame() override {
    if (!DisplayChanged() && !exposed_) return;
    // Presenting can take a few milliseconds: the device gets the stream so far first.
    if (audioDevice_) audio::Flush(Now());
    exposed_ = false;
    int w = 0, h = 0;
    RenderRgb(pixels_, w, h);
    Present(w, h);
  }

  void Shutdown(int) override { Close(); }

 private:
  using Clock = std::chrono::steady_clock;

  Time WallTime() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin_).count();
  }

  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = audio::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kAudioPeriodFrames;
    want.callback = [](void* self, Uint8* stream, int len) {
      static_cast<SdlHost*>(self)->FillAudio(reinterpret_cast<int16_t*>(stream),
                                            static_cast<size_t>(len) / 4);
    };
    want.userdata = this;
    // SDL converts to whatever the device really plays.
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }

  // The machine sleeps from `now` until `until` at the latest: nothing changes the sound in
  // between, so the device's thread may produce the stream up to the wall clock meanwhile.
  void BeginSleep(Time now, Time until) {
    std::lock_guard<std::mutex> lock(sleepMutex_);
    sleeping_ = true;
    sleepFrom_ = now;
    sleepUntil_ = until;
  }

  // Once this returns, the device's thread produces nothing past the wall clock as read next.
  void EndSleep() {
    std::lock_guard<std::mutex> lock(sleepMutex_);
    sleeping_ = false;
  }

  // The device's thread. While the machine sleeps, it produces the stream up to the wall clock
  // itself; while the machine's thread is busy outside the program (presenting a frame,
  // changing the window) and the stream would run dry, it produces ahead of the machine rather
  // than play silence.
  void FillAudio(int16_t* out, size_t frames) {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            Clock::now().time_since_epoch()).count();
    {
      std::lock_guard<std::mutex> lock(sleepMutex_);
      if (sleeping_) audio::Flush(std::clamp(WallTime(), sleepFrom_, sleepUntil_));
    }
    audioRing_.KeepTime(now);
    size_t queued = audioRing_.Queued();
    if (audioRing_.Flowing() && queued < frames) audio::ProduceAhead(frames - queued);
    audioRing_.Read(out, frames, now);
  }

  void AttachAudio() {
    if (audioDevice_ == 0) return;
    audio::SetSink([this](const int16_t* frames, size_t count) { audioRing_.Write(frames, count); });
    SDL_PauseAudioDevice(audioDevice_, 0);
  }

  // The 4:3 picture's place in the window, letterboxed.
  SDL_Rect Viewport() const {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    int w = ww, h = ww * 3 / 4;
    if (h > wh) {
      h = wh;
      w = wh * 4 / 3;
    }
    return SDL_Rect{(ww - w) / 2, (wh - h) / 2, w, h};
  }

  void Present(int w, int h) {
    SDL_Rect view = Viewport();
    // Sharp scaling: nearest to the largest integer factor that fits, then linear to the view.
    int kx = std::max(1, view.w / w), ky = std::max(1, view.h / h);
    if (!frameTexture_ || textureW_ != w || textureH_ != h || scaledW_ != w * kx ||
        scaledH_ != h * ky) {
      if (frameTexture_) SDL_DestroyTexture(frameTexture_);
      if (scaledTexture_) SDL_DestroyTexture(scaledTexture_);
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
      frameTexture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
      scaledTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_TARGET, w * kx, h * ky);
      textureW_ = w;
      textureH_ = h;
      scaledW_ = w * kx;
      scaledH_ = h * ky;
    }
    SDL_UpdateTexture(frameTexture_, nullptr, pixels_.data(), w * 4);
    if (scaledTexture_ && SDL_SetRenderTarget(renderer_, scaledTexture_) == 0) {
      SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, scaledTexture_, nullptr, &view);
    } else {
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, frameTexture_, nullptr, &view);
    }
    SDL_RenderPresent(renderer_);
    if (!firstFramePresented_) ReportFirstFrame();
  }

  // For the start-up bench: the wall clock (realtime, ns) once the first frame is presented.
  void ReportFirstFrame() {
    firstFramePresented_ = true;
    if (!std::getenv("SKARNVALE_REPORT_FIRST_FRAME")) return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(stderr, "first frame %lld\n",
                 static_cast<long long>(std::chrono::nanoseconds(now).count()));
  }

  void Screenshot() {
    char name[64];
    std::time_t t = std::time(nullptr);
    std::strftime(name, sizeof name, "skarnvale-%Y%m%d-%H%M%S.png", std::localtime(&t));
    if (!WriteMonitorShot(name)) std::fprintf(stderr, "skarnvale: cannot write %s\n", name);
  }

  void ToggleFullScreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    exposed_ = true;
    windowChanged_ = WallTime();
  }

  void Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
  }

  // Window coordinates to the mouse driver's 640x200 text coordinates. Motion counts only when
  // the reader's hand moved the pointer: when the window changes size or place under a still
  // pointer (full screen on and off), the pointer's place in the picture changes without it.
  // Such motion comes with the same window coordinates as before, or just after the window
  // changed; the driver's position follows it, but the program sees no motion.
  void MouseTo(int x, int y) {
    SDL_Rect view = Viewport();
    float scale = 1.0f;
    int ww = 0, wh = 0, lw = 0, lh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &lw, &lh);
    if (ww > 0) scale = static_cast<float>(lw) / static_cast<float>(ww);
    int px = static_cast<int>(static_cast<float>(x) * scale) - view.x;
    int py = static_cast<int>(static_cast<float>(y) * scale) - view.y;
    int16_t mx = static_cast<int16_t>(std::clamp(px * 640 / std::max(1, view.w), 0, 639));
    int16_t my = static_cast<int16_t>(std::clamp(py * 200 / std::max(1, view.h), 0, 199));
    bool handMoved = (x != pointerX_ || y != pointerY_) &&
                     WallTime() - windowChanged_ >= kWindowSettleTime;
    pointerX_ = x;
    pointerY_ = y;
    // Motion counters run at 8 mickeys per 8 units across and 16 per 8 units down.
    int dx = mx - mouseX_, dy = my - mouseY_;
    mouseX_ = mx;
    mouseY_ = my;
    if (handMoved && (dx || dy)) mouse::HostMotion(dx, dy * 2);
    mouse::HostMoveTo(mx, my);
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: RequestQuit(); break;
      case SDL_WINDOWEVENT:
        exposed_ = true;
        if (event.window.event == SDL_WINDOWEVENT_MOVED ||
            event.window.event == SDL_WINDOWEVENT_RESIZED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          windowChanged_ = WallTime();
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = event.type == SDL_KEYDOWN;
        SDL_Scancode sc = event.key.keysym.scancode;
        if (down && sc == SDL_SCANCODE_F11) {
          ToggleFullScreen();
          break;
        }
        if (down && sc == SDL_SCANCODE_F12) {
          Screenshot();
          break;
        }
        if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) break;
        if (down && sc == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT)) {
          ToggleFullScreen();
          altEnter_ = true;
          break;
        }
        if (!down && sc == SDL_SCANCODE_RETURN && altEnter_) {
          altEnter_ = false;
          break;
        }
        PcKey key = PcKeyOf(sc);
        if (key.scan || key.pause) {
          if (!key.pause || down) KeyEvent(key, down);
          inputArrived_ = true;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        MouseTo(event.motion.x, event.motion.y);
        inputArrived_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                     : event.button.button == SDL_BUTTON_RIGHT ? 1
                     : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
        if (button < 0) break;
        MouseTo(event.button.x, event.button.y);
        mouse::HostButton(button, event.type == SDL_MOUSEBUTTONDOWN);
        inputArrived_ = true;
        break;
      }
      default: break;
    }
  }

  void Close() {
    if (audioDevice_) {
      SDL_CloseAudioDevice(audioDevice_);
      audioDevice_ = 0;
      audio::SetSink(nullptr);
    }
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    if (scaledTexture_) SDL_DestroyTexture(scaledTexture_);
    frameTexture_ = scaledTexture_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frameTexture_ = nullptr;
  SDL_Texture* scaledTexture_ = nullptr;
  int textureW_ = 0, textureH_ = 0, scaledW_ = 0, scaledH_ = 0;
  std::vector<uint32_t> pixels_;
  bool exposed_ = true;
  bool firstFramePresented_ = false;
  bool inputArrived_ = false;
  bool altEnter_ = false;
  int16_t mouseX_ = 320, mouseY_ = 100;
  int pointerX_ = -1, pointerY_ = -1;  // window coordinates of the last motion
  Time windowChanged_ = -kWindowSettleTime;  // when the window last changed size or place
  Clock::time_point origin_ = Clock::now();
  Time lastPump_ = 0;
  SDL_AudioDeviceID audioDevice_ = 0;
  std::mutex sleepMutex_;  // the machine's sleep, as the device's thread sees it
  bool sleeping_ = false;
  Time sleepFrom_ = 0, sleepUntil_ = 0;
  AudioRing audioRing_{kAudioMarginFrames, kAudioMostQueuedFrames, 2 * kAudioPeriodFrames,
                       audio::kSampleRate};
};

}  // namespace

std::unique_ptr<Host> MakeSdlHost() {
  auto host = std::make_unique<SdlHost>();
  if (!host->Open()) return nullptr;
  return host;
}

}  // namespace platform
