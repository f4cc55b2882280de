// The headless host: virtual time only, input and checks from a script, pictures, screens,
// port logs and recordings written to files.
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/audio.h"
#include "platform/host/host.h"
#include "platform/host/image_files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/render.h"

namespace platform {
namespace {

// A scripted "press" holds its key this long, and a "click" holds its button this long.
constexpr Time kPressTime = 50 * kMillisecond;
// A typed character is held down 40 ms and the next one starts 80 ms after it.
constexpr Time kTypeInterval = 80 * kMillisecond;
constexpr Time kTypeHold = 40 * kMillisecond;
constexpr int kExpectFailed = 3;
constexpr int kScriptError = 2;
// The status used both when the timeout fires and on "end".
constexpr int kStopped = 124;

// The key and shift state that type a character on a US keyboard.
bool KeyForCharacter(char c, PcKey& key, bool& shift) {
  // Each character's index in its row, unshifted or shifted, is added to that row's first scan
  // code. For example, 'W' is at row 1, index 1, which gives 0x11 with shift set.
  static const char* const kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* const kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const uint8_t kFirstScan[] = {0x02, 0x10, 0x1E, 0x2B};
  key = PcKey{};
  shift = false;
  if (c == ' ') {
    key.scan = 0x39;
    return true;
  }
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; kRows[row][i]; ++i) {
      if (kRows[row][i] == c || kShifted[row][i] == c) {
        shift = kShifted[row][i] == c;
        key.scan = static_cast<uint8_t>(kFirstScan[row] + i);
        if (row == 2 && i == 11) key.scan = 0x29;  // the backquote key sits left of 1
        return true;
      }
    }
  }
  // Any character outside these rows and the space cannot be typed, and the caller reports it as a
  // script error.
  return false;
}

class HeadlessHost : public Host {
 public:
  // Seconds become virtual-time nanoseconds, and the timeout is armed at that absolute time, not
  // relative to the script.
  HeadlessHost(std::string scriptPath, double timeoutSeconds)
      : scriptPath_(std::move(scriptPath)), timeout_(static_cast<Time>(timeoutSeconds * 1e9)) {}

  // The whole script is read here but parsed line by line as RunScript reaches it, so an error in
  // a later line is reported only when the script gets there.
  void Attach() override {
    if (!scriptPath_.empty()) {
      std::ifstream in(scriptPath_);
      if (!in) Fail(kScriptError, "cannot read the script " + scriptPath_);
      for (std::string line; std::getline(in, line);) lines_.push_back(line);
    }
    // The first step runs at the current time, as soon as the machine services events.
    scriptEvent_ = RegisterEvent("script", [this] { RunScript(); });
    ArmEvent(scriptEvent_, Now());
    timeoutEvent_ = RegisterEvent("timeout", [] { Terminate(kStopped); });
    ArmEvent(timeoutEvent_, timeout_);
  }

  void Shutdown(int) override {
    audio::SetSink(nullptr);  // the recording gets the sound up to the end
    wav_.Close();
  }

 private:
  struct Step {
    Time after = 0;  // how long the script waits before the next step
    std::function<void()> action;
  };

  [[noreturn]] void Fail(int status, const std::string& message) {
    std::fprintf(stderr, "skarnvale: %s\n", message.c_str());
    Terminate(status);
  }

  [[noreturn]] void LineError(const std::string& message) {
    Fail(kScriptError, scriptPath_ + ":" + std::to_string(lineNumber_) + ": " + message);
  }

  // Runs the steps that are due, then arms the event for the next one.
  void RunScript() {
    for (;;) {
      while (steps_.empty() && lineNumber_ < lines_.size()) Parse(lines_[lineNumber_++]);
      if (steps_.empty()) return;
      Step step = std::move(steps_.front());
      steps_.pop_front();
      if (step.action) step.action();
      if (step.after > 0) {
        ArmEvent(scriptEvent_, Now() + step.after);
        return;
      }
    }
  }

  // Takes the text between the first and the last double quote of the rest of the line, so `type
  // "a"b"` gives `a"b`. With fewer than two quotes the result is empty.
  static std::string Quoted(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    size_t open = rest.find('"'), close = rest.rfind('"');
    if (open == std::string::npos || close == open) return {};
    return rest.substr(open + 1, close - open - 1);
  }

  PcKey Key(const std::string& name) {
    PcKey key;
    if (!KeyFromName(name, key)) LineError("unknown key \"" + name + "\"");
    return key;
  }

  double Seconds(std::istringstream& in) {
    double s = -1;
    // A missing, non-numeric or negative value is a line error.
    if (!(in >> s) || s < 0) LineError("expected a number of seconds");
    return s;
  }

  std::string Word(std::istringstream& in, const char* what) {
    std::string w;
    if (!(in >> w)) LineError(std::string("expected ") + what);
    return w;
  }

  void Parse(const std::string& raw) {
    // Text after '#' is a comment, but a line holding a quote keeps its whole text. Quoted then
    // stops at the last quote, which drops such a trailing comment unless it holds a quote itself.
    std::string line = raw.substr(0, raw.find('#'));
    if (line.find('"') != std::string::npos) line = raw;  // '#' inside quoted text
    std::istringstream in(line);
    std::string command;
    // Blank and comment-only lines add no step.
    if (!(in >> command)) return;
    if (command == "wait") {
      // A wait is a step with only a delay.
      steps_.push_back({static_cast<Time>(Seconds(in) * 1e9), nullptr});
    } else if (command == "press" || command == "hold") {
      PcKey key = Key(Word(in, "a key"));
      // The key goes down, the script waits the held time, then the release step runs with no
      // delay, so the next line follows at once.
      Time held = command == "press" ? kPressTime : static_cast<Time>(Seconds(in) * 1e9);
      steps_.push_back({held, [key] { KeyEvent(key, true); }});
      steps_.push_back({0, [key] { KeyEvent(key, false); }});
    } else if (command == "type") {
      // Each character is two steps: shift down, then the key, and after the hold the key up, then
      // shift.
      for (char c : Quoted(in)) {
        PcKey key, shiftKey;
        bool shift = false;
        if (!KeyForCharacter(c, key, shift)) LineError(std::string("cannot type '") + c + "'");
        KeyFromName("LShift", shiftKey);
        steps_.push_back({kTypeHold, [=] {
                            if (shift) KeyEvent(shiftKey, true);
                            KeyEvent(key, true);
                          }});
        steps_.push_back({kTypeInterval - kTypeHold, [=] {
                            KeyEvent(key, false);
                            if (shift) KeyEvent(shiftKey, false);
                          }});
      }
    } else if (command == "click") {
      std::string side = Word(in, "left or right");
      int column = 0, row = 0;
      if (side != "left" && side != "right") LineError("expected left or right");
      // Column and row are text cells that become pixel positions at 8 per cell: column 41, row 13
      // gives (320, 96).
      if (!(in >> column >> row) || column < 1 || column > 80 || row < 1 || row > 25) {
        LineError("expected a column 1..80 and a row 1..25");
      }
      int button = side == "left" ? 0 : 1;
      steps_.push_back({kPressTime, [=] {
                          mouse::HostMoveTo(static_cast<int16_t>((column - 1) * 8),
                                            static_cast<int16_t>((row - 1) * 8));
                          mouse::HostButton(button, true);
                        }});
      steps_.push_back({0, [=] { mouse::HostButton(button, false); }});
    } else if (command == "mouse") {
      int dy = 0;
      if (!(in >> dy)) LineError("expected mickeys of vertical motion");
      // Only vertical relative motion can be scripted.
      steps_.push_back({0, [dy] { mouse::HostMotion(0, dy); }});
    } else if (command == "screen") {
      std::string path = Word(in, "a file");
      steps_.push_back({0, [this, path] { WriteScreen(path); }});
    } else if (command == "shot") {
      std::string path = Word(in, "a file");
      steps_.push_back({0, [this, path] {
                          if (!WriteMonitorShot(path)) Fail(kScriptError, "cannot write " + path);
                        }});
    } else if (command == "frame") {
      std::string path = Word(in, "a file");
      steps_.push_back({0, [this, path] {
                          NativeFrame frame;
                          RenderNative(frame);
                          if (!WritePngNative(path, frame)) Fail(kScriptError, "cannot write " + path);
                        }});
    } else if (command == "portlog") {
      std::string path = Word(in, "a file");
      // The ranges are parsed now, so a bad range is reported against this line rather than when
      // the step runs.
      std::vector<std::pair<int, int>> ranges = PortRanges(Word(in, "ports"));
      steps_.push_back({0, [this, path, ranges] { StartPortLog(path, ranges); }});
    } else if (command == "stop-portlog") {
      steps_.push_back({0, [this] {
                          SetPortRecorder(nullptr);
                          portLog_.reset();
                        }});
    } else if (command == "expect" || command == "expect-not") {
      std::string text = Quoted(in);
      bool wanted = command == "expect";
      // The line number is captured now because `lineNumber_` has moved on by the time the step
      // runs.
      int number = static_cast<int>(lineNumber_);
      steps_.push_back({0, [this, text, wanted, number] {
                          // The check reads the screen as it is when the step is reached, and a
                          // mismatch prints the whole visible screen.
                          bool found = VisibleTextScreen().find(text) != std::string::npos;
                          if (found != wanted) {
                            Fail(kExpectFailed, scriptPath_ + ":" + std::to_string(number) +
                                                    ": the screen " +
                                                    (wanted ? "does not show" : "shows") +
                                                    " \"" + text + "\"\n" + VisibleTextScreen());
                          }
                        }});
    } else if (command == "record") {
      std::string path = Word(in, "a file");
      steps_.push_back({0, [this, path] {
                          if (!wav_.Open(path, audio::kSampleRate)) {
                            Fail(kScriptError, "cannot write " + path);
                          }
                          audio::SetSink([this](const int16_t* f, size_t n) { wav_.Write(f, n); });
                        }});
    } else if (command == "stop-record") {
      steps_.push_back({0, [this] {
                          audio::SetSink(nullptr);
                          wav_.Close();
                        }});
    } else if (command == "end") {
      steps_.push_back({0, [] { Terminate(kStopped); }});
    } else {
      LineError("unknown command \"" + command + "\"");
    }
  }

  // Parses comma-separated hexadecimal items, each a single port or first-last: "3c8-3c9,61" gives
  // (0x3C8, 0x3C9) and (0x61, 0x61). Any parse failure, an out-of-range value or a reversed pair
  // becomes a line error naming that item.
  std::vector<std::pair<int, int>> PortRanges(const std::string& text) {
    std::vector<std::pair<int, int>> ranges;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
      size_t dash = item.find('-');
      try {
        int first = std::stoi(item.substr(0, dash), nullptr, 16);
        int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1), nullptr, 16);
        if (first < 0 || last > 0xFFFF || first > last) throw std::out_of_range("ports");
        ranges.emplace_back(first, last);
      } catch (const std::exception&) {
        LineError("bad port range \"" + item + "\"");
      }
    }
    return ranges;
  }

  void StartPortLog(const std::string& path, std::vector<std::pair<int, int>> ranges) {
    // The file is opened for appending. The recorder and the host each hold it, and "stop-portlog"
    // drops both so the stream is closed.
    portLog_ = std::make_shared<std::ofstream>(path, std::ios::app);
    if (!*portLog_) Fail(kScriptError, "cannot write " + path);
    std::shared_ptr<std::ofstream> log = portLog_;
    SetPortRecorder([log, ranges](Time when, uint16_t port, uint8_t value) {
      for (const auto& [first, last] : ranges) {
        if (port >= first && port <= last) {
          *log << when / kMicrosecond << ' ' << port << ' ' << int{value} << '\n';
          return;
        }
      }
    });
  }

  void WriteScreen(const std::string& path) {
    std::ofstream out(path);
    std::istringstream screen(VisibleTextScreen());
    for (std::string line; std::getline(screen, line);) {
      // Trailing spaces are trimmed, and a line of only spaces becomes empty because npos + 1
      // wraps to 0.
      line.erase(line.find_last_not_of(' ') + 1);
      out << line << '\n';
    }
    // The stream state is checked only after every line has been written.
    if (!out) Fail(kScriptError, "cannot write " + path);
  }

  std::string scriptPath_;
  Time timeout_;
  std::vector<std::string> lines_;
  size_t lineNumber_ = 0;
  std::deque<Step> steps_;
  EventSlot scriptEvent_ = -1;
  EventSlot timeoutEvent_ = -1;
  std::shared_ptr<std::ofstream> portLog_;
  WavWriter wav_;
};

}  // namespace

std::unique_ptr<Host> MakeHeadlessHost(const std::string& scriptPath, double timeoutSeconds) {
  return std::make_unique<HeadlessHost>(scriptPath, timeoutSeconds);
}

}  // namespace platform
