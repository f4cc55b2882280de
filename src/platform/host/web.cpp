// The web host: the magazine in a browser page. Frames go to a canvas, the audio stream to an
// AudioWorklet, keys (as PC scan codes) and the mouse come from the page, and the files the
// program writes are kept in the browser's storage. Virtual time follows the wall clock; the
// machine's waits become the page's own waits (ASYNCIFY), so the page stays responsive and
// idles when the program waits. The page's side is web/skarnvale_page.js.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/render.h"

// The program file as built: a stand-in for the program, then the issue's archive.
extern const unsigned char kWebProgramImage[];
extern const size_t kWebProgramImageSize;

// The page's side (web/skarnvale_page.js).
EM_ASYNC_JS(void, PageSleep, (double ms), { await Module.skarnvale_page.sleep(ms); });
EM_JS(double, PageNow, (), { return performance.now(); });
EM_JS(int, PageTakeInput, (int* events, int most), {
  return Module.skarnvale_page.takeInput(events >> 2, most);
});
EM_JS(void, PageDrawFrame, (const uint8_t* rgba, int width, int height), {
  Module.skarnvale_page.drawFrame(rgba, width, height);
});
EM_JS(void, PagePlay, (const int16_t* frames, int count), {
  Module.skarnvale_page.play(frames >> 1, count);
});
EM_JS(void, PageKeepFiles, (), { Module.skarnvale_page.keepFiles(); });
EM_JS(void, PageOffer, (const char* name, const uint8_t* bytes, int size), {
  Module.skarnvale_page.offer(UTF8ToString(name), bytes, size);
});
EM_JS(void, PageEnded, (int code), { Module.skarnvale_page.ended(code); });

namespace platform {
namespace {

// The browser's storage is mounted here by the page before the program starts; the program
// runs in it, so its own file, its forms and its printer file are kept.
constexpr const char* kStorage = "/skarnvale";
constexpr const char* kProgramName = "/skarnvale/SKARNVALE.EXE";
constexpr const char* kIssueIdName = "/skarnvale/ISSUE.ID";

constexpr Time kLongestCatchUp = 250 * kMillisecond;
// A busy program gives the page a turn at least this often, so that input and drawing go on.
constexpr Time kLongestBusy = 40 * kMillisecond;
constexpr Time kShortestSleep = kMillisecond;
constexpr Time kInputLag = 2 * kMillisecond;
// The stream goes to the page in pieces of at least this many frames (20 ms): each piece costs
// a message to the audio thread, and the worklet holds 50 ms before it plays.
constexpr size_t kPlayPiece = audio::kSampleRate / 50;

// One input event from the page: four numbers.
enum InputKind { kKey = 1, kMotion = 2, kButton = 3 };

// A name for a file's bytes of this run, for the page's download.
std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  uint8_t buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  return n == 0;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && done == size;
}

// The built program file's identity: a stored copy made from another build is replaced.
std::string ImageId() {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < kWebProgramImageSize; ++i) {
    hash = (hash ^ kWebProgramImage[i]) * 1099511628211ull;
  }
  char id[40];
  std::snprintf(id, sizeof id, "%016llx-%zu", static_cast<unsigned long long>(hash),
                kWebProgramImageSize);
  return id;
}

class WebHost : public Host {
 public:
  void Attach() override {
    origin_ = PageNow();
    lastTurn_ = 0;
    // The page drops what comes before its sound is on.
    audio::SetSink([this](const int16_t* frames, size_t count) {
      stream_.insert(stream_.end(), frames, frames + count * 2);
    });
    dos::SetFileDoneHook([this](const std::string& path, dos::FileDone kind) {
      FileDone(path, kind);
    });
    // Earlier visits' print jobs stay in the printer file; only new ones are offered.
    struct stat st {};
    if (::stat(Config().printer.c_str(), &st) == 0) {
      printed_[Config().printer] = static_cast<size_t>(st.st_size);
    }
  }

  Time Sync(Time proposed) override {
    Time wall = WallTime();
    if (wall - proposed <= kInputLag) TakeInput();
    if (wall - proposed > kLongestCatchUp) {
      // A stall (the tab in the background, a slow page): go on from here.
      origin_ += static_cast<double>(wall - proposed) / 1e6;
      wall = proposed;
    }
    if (stream_.size() >= kPlayPiece * 2) Play();
    if (wall - lastTurn_ >= kLongestBusy) {
      // Busy for a while without waiting: the page gets a turn.
      PageSleep(0);
      lastTurn_ = WallTime();
    }
    return std::max(proposed, wall);
  }

  Time Wait(Time now, Time until) override {
    Time wall = WallTime();
    if (wall - now > kInputLag) return std::clamp(wall, now, until);  // catch up first
    if (TakeInput()) return std::clamp(wall, now, until);
    if (until - wall < kShortestSleep) return until;
    // Nothing changes the sound before `until`: the page gets the stream up to there, then
    // the program sleeps until then or until input comes.
    audio::Flush(until);
    if (stream_.size() >= kPlayPiece * 2) Play();
    PageSleep(static_cast<double>(until - wall) / 1e6);
    lastTurn_ = WallTime();
    TakeInput();
    return std::clamp(WallTime(), now, until);
  }

  void Frame() override {
    if (!DisplayChanged()) return;
    int w = 0, h = 0;
    RenderRgb(pixels_, w, h);
    rgba_.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels_.size(); ++i) {
      const uint32_t p = pixels_[i];
      rgba_[i * 4] = static_cast<uint8_t>(p >> 16);
      rgba_[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
      rgba_[i * 4 + 2] = static_cast<uint8_t>(p);
      rgba_[i * 4 + 3] = 255;
    }
    PageDrawFrame(rgba_.data(), w, h);
  }

  void Shutdown(int code) override {
    Play();
    PageEnded(code);
  }

 private:
  Time WallTime() const { return static_cast<Time>((PageNow() - origin_) * 1e6); }

  void Play() {
    if (stream_.empty()) return;
    PagePlay(stream_.data(), static_cast<int>(stream_.size() / 2));
    stream_.clear();
  }

  // Hands the page's input to the machine; true when there was any.
  bool TakeInput() {
    int events[4 * 64];
    int count = PageTakeInput(events, 64);
    for (int i = 0; i < count; ++i) {
      const int* e = events + i * 4;
      switch (e[0]) {
        case kKey: {
          PcKey key;
          key.scan = static_cast<uint8_t>(e[1]);
          key.extended = (e[2] & 1) != 0;
          key.pause = (e[2] & 2) != 0;
          if (!key.pause || e[3]) KeyEvent(key, e[3] != 0);
          break;
        }
        case kMotion: {
          // The page gives the position in the mouse driver's 640x200 coordinates, and
          // whether the reader's hand moved it (not the page changing size under it).
          const int16_t x = static_cast<int16_t>(std::clamp(e[1], 0, 639));
          const int16_t y = static_cast<int16_t>(std::clamp(e[2], 0, 199));
          // Motion counters run at 8 mickeys per 8 units across and 16 per 8 units down.
          const int dx = x - mouseX_, dy = y - mouseY_;
          mouseX_ = x;
          mouseY_ = y;
          if (e[3] && (dx || dy)) mouse::HostMotion(dx, dy * 2);
          mouse::HostMoveTo(x, y);
          break;
        }
        case kButton: mouse::HostButton(e[1], e[2] != 0); break;
        default: break;
      }
    }
    return count > 0;
  }

  // Files the program finished: everything goes to storage; forms and print jobs are also
  // offered to the reader as downloads.
  void FileDone(const std::string& path, dos::FileDone kind) {
    if (kind != dos::FileDone::kProgram) {
      std::vector<uint8_t> bytes;
      if (ReadWholeFile(path, bytes)) {
        std::string name = BaseName(path);
        size_t from = 0;
        if (kind == dos::FileDone::kPrint) {
          // The printer file grows by one job at a time: the job is its new bytes.
          size_t& offered = printed_[path];
          from = std::min(offered, bytes.size());
          offered = bytes.size();
          name = "print-" + std::to_string(++printJobs_) + ".txt";
        }
        if (from < bytes.size()) {
          PageOffer(name.c_str(), bytes.data() + from, static_cast<int>(bytes.size() - from));
        }
      }
    }
    PageKeepFiles();
  }

  double origin_ = 0;  // the page's clock (ms) at virtual time 0
  Time lastTurn_ = 0;
  std::vector<uint32_t> pixels_;
  std::vector<uint8_t> rgba_;
  std::vector<int16_t> stream_;
  int16_t mouseX_ = 320, mouseY_ = 100;
  std::map<std::string, size_t> printed_;
  int printJobs_ = 0;
};

}  // namespace

std::string PrepareWebProgramFile() {
  // The page's runtime starts with a file-creation mask of 0777, which would make every file
  // the magazine creates (a saved form) unreadable; a shell's usual mask instead.
  ::umask(022);
  // The stored copy holds the reader's settings; it is kept unless another build made it.
  const std::string id = ImageId();
  std::vector<uint8_t> stored;
  bool current = ReadWholeFile(kIssueIdName, stored) &&
                 std::string(stored.begin(), stored.end()) == id &&
                 ::access(kProgramName, R_OK) == 0;
  if (!current) {
    bool ok = WriteWholeFile(kProgramName, kWebProgramImage, kWebProgramImageSize) &&
              WriteWholeFile(kIssueIdName, reinterpret_cast<const uint8_t*>(id.data()),
                             id.size());
    if (!ok) std::fprintf(stderr, "skarnvale: cannot write the program file to storage\n");
    PageKeepFiles();
  }
  if (::chdir(kStorage) != 0) std::fprintf(stderr, "skarnvale: no storage folder\n");
  return kProgramName;
}

std::unique_ptr<Host> MakeWebHost() { return std::make_unique<WebHost>(); }

}  // namespace platform

// For the page's tests and tools: the visible text screen and its cells.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* skarnvale_screen_text() {
  static std::string text;
  text = platform::VisibleTextScreen();
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* skarnvale_screen_cells() {
  static std::vector<uint8_t> cells;
  cells = platform::VisibleTextCells();
  return cells.data();
}
}
