// Looks at a recording of the magazine's sound (a WAV file, or raw 16-bit stereo at 48 kHz as a
// sound server's monitor gives it) for the window's sound test and benchmark.
//
//   sound_check gaps FILE [MIN_MS]
//       the first and last sound (seconds) and every run of silence longer than MIN_MS
//       (default 5) between them: "first F", "last L", then "gap START LENGTH_MS" lines
//   sound_check compare WINDOW HEADLESS [MIN_MS]
//       aligns the two recordings at their first sound and prints every gap longer than MIN_MS
//       in WINDOW that HEADLESS does not have at the same moment ("dropout START LENGTH_MS"),
//       then "dropouts N"
//   sound_check quiet FILE LEVEL AFTER [WATCH_LOG]
//       the first moment after AFTER (seconds into FILE; with a watch log, a time of the
//       monotonic clock) from which the sound stays within +-LEVEL for 50 ms: "quiet T" (seconds
//       into FILE) and, with a watch log, "written W" (when that frame reached the file)
//   sound_check loud FILE LEVEL AFTER [WATCH_LOG]
//       the same for the first moment after AFTER at which the sound goes beyond +-LEVEL:
//       "loud T" and, with a watch log, "written W"
//   sound_check now
//       the monotonic clock, in seconds
//   sound_check watch SECONDS FILE
//       for SECONDS, every millisecond: notes when FILE (a recording being written) grew
//       ("size T BYTES") and when a processor stood still for more than 5 ms ("stall FROM TO"),
//       in seconds of the monotonic clock. A virtual machine's host can stop a processor for
//       tens of milliseconds; the sound server then plays silence, whatever the program did.
//   sound_check compare WINDOW HEADLESS [MIN_MS] WATCH_LOG [UNTIL]
//       with a log of `watch` over WINDOW's recording: a gap in WINDOW that was written within
//       100 ms after a stall of the machine ended is the stall's ("stalled START LENGTH_MS"),
//       not a dropout; gaps written after UNTIL (monotonic clock: when the program was asked
//       to end) are not looked at
//
// Silence is an exact zero on both sides of a frame: the synthesiser's output is zero only
// where nothing sounds, and the audio path never adds noise.
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

struct Gap {
  size_t start = 0, length = 0;  // in frames
};

// A WAV file's 16-bit stereo data, or a raw file as it is.
bool Load(const char* path, std::vector<int16_t>& samples) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(f);
  size_t offset = 0;
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    offset = 12;
    while (offset + 8 <= bytes.size()) {
      uint32_t size = bytes[offset + 4] | bytes[offset + 5] << 8 | bytes[offset + 6] << 16 |
                      static_cast<uint32_t>(bytes[offset + 7]) << 24;
      if (std::memcmp(bytes.data() + offset, "data", 4) == 0) {
        offset += 8;
        break;
      }
      offset += 8 + size;
    }
  }
  size_t count = (bytes.size() - std::min(offset, bytes.size())) / 4 * 2;
  samples.resize(count);
  if (count) std::memcpy(samples.data(), bytes.data() + offset, count * 2);
  return true;
}

bool Silent(const std::vector<int16_t>& s, size_t frame) {
  return s[2 * frame] == 0 && s[2 * frame + 1] == 0;
}

size_t Frames(const std::vector<int16_t>& s) { return s.size() / 2; }

// The first and last frame with sound; false when there is none.
bool SoundSpan(const std::vector<int16_t>& s, size_t& first, size_t& last) {
  size_t n = Frames(s);
  first = 0;
  while (first < n && Silent(s, first)) ++first;
  if (first == n) return false;
  last = n - 1;
  while (Silent(s, last)) --last;
  return true;
}

std::vector<Gap> Gaps(const std::vector<int16_t>& s, size_t minFrames) {
  std::vector<Gap> gaps;
  size_t first = 0, last = 0;
  if (!SoundSpan(s, first, last)) return gaps;
  for (size_t i = first; i <= last;) {
    if (!Silent(s, i)) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i <= last && Silent(s, i)) ++i;
    if (i - start > minFrames) gaps.push_back({start, i - start});
  }
  return gaps;
}

// True when frames [start, start + length) of s are all silent.
bool SilentSpan(const std::vector<int16_t>& s, long start, size_t length) {
  if (start < 0) return false;
  for (size_t i = 0; i < length; ++i) {
    size_t f = static_cast<size_t>(start) + i;
    if (f >= Frames(s) || !Silent(s, f)) return false;
  }
  return true;
}

double Monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One watcher on each processor: a processor that the virtual machine's host takes away for a
// while stops whatever runs on it, the sound server's threads or the program's.
int Watch(double seconds, const char* path) {
  const double end = Monotonic() + seconds;
  std::mutex out;
  auto watch = [&](int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
    double last = Monotonic();
    off_t lastSize = -1;
    for (;;) {
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
      double now = Monotonic();
      std::lock_guard<std::mutex> lock(out);
      if (now - last > 0.005) std::printf("stall %.4f %.4f\n", last, now);
      struct stat st {};
      if (cpu == 0 && stat(path, &st) == 0 && st.st_size != lastSize) {
        lastSize = st.st_size;
        std::printf("size %.4f %lld\n", now, static_cast<long long>(st.st_size));
      }
      last = now;
      if (now >= end) return;
    }
  };
  std::vector<std::thread> watchers;
  const int cpus = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  for (int cpu = 0; cpu < cpus; ++cpu) watchers.emplace_back(watch, cpu);
  for (std::thread& t : watchers) t.join();
  return 0;
}

// What a watch log says about a recording: when its bytes were written, and the stalls.
struct WatchLog {
  std::vector<std::pair<double, long long>> sizes;
  std::vector<std::pair<double, double>> stalls;

  bool Load(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char kind[16];
    double a = 0, b = 0;
    while (std::fscanf(f, "%15s %lf %lf", kind, &a, &b) == 3) {
      if (std::strcmp(kind, "size") == 0) sizes.push_back({a, static_cast<long long>(b)});
      if (std::strcmp(kind, "stall") == 0) stalls.push_back({a, b});
    }
    std::fclose(f);
    return true;
  }

  // When the recording's frame `frame` had been written; negative when it never was.
  double WrittenAt(size_t frame) const {
    for (const auto& [t, bytes] : sizes) {
      if (bytes >= static_cast<long long>(frame + 1) * 4) return t;
    }
    return -1;
  }

  // How many frames had been written by monotonic time t.
  size_t FramesWrittenBy(double t) const {
    long long bytes = 0;
    for (const auto& [when, size] : sizes) {
      if (when <= t) bytes = size;
    }
    return static_cast<size_t>(bytes / 4);
  }

  bool StallEndedBefore(double t, double within) const {
    return std::any_of(stalls.begin(), stalls.end(), [&](const auto& s) {
      return s.second <= t && s.second >= t - within;
    });
  }
};

double Seconds(size_t frames) { return static_cast<double>(frames) / kRate; }
double Ms(size_t frames) { return 1000.0 * static_cast<double>(frames) / kRate; }

int Usage();

// `quiet`: the first moment after AFTER from which the sound stays within +-LEVEL for 50 ms;
// `loud`: the first at which it goes beyond.
int Moment(bool quiet, int argc, char** argv, const std::vector<int16_t>& a) {
  if (argc < 5) return Usage();
  const int level = std::atoi(argv[3]);
  const double after = std::atof(argv[4]);
  WatchLog watch;
  const bool watched = argc > 5 && watch.Load(argv[5]);
  const size_t from = watched ? watch.FramesWrittenBy(after) : static_cast<size_t>(after * kRate);
  const size_t needed = quiet ? static_cast<size_t>(0.05 * kRate) : 1;
  size_t run = 0;
  for (size_t i = from; i < Frames(a); ++i) {
    const bool low = std::abs(a[2 * i]) <= level && std::abs(a[2 * i + 1]) <= level;
    run = low == quiet ? run + 1 : 0;
    if (run == needed) {
      const size_t start = i + 1 - needed;
      std::printf("%s %.4f", argv[1], Seconds(start));
      if (watched) std::printf(" written %.4f", watch.WrittenAt(start));
      std::printf("\n");
      return 0;
    }
  }
  std::printf("%s none\n", argv[1]);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: sound_check gaps FILE [MIN_MS] | compare WINDOW HEADLESS [MIN_MS "
               "[WATCH_LOG [UNTIL]]] | quiet FILE LEVEL AFTER [WATCH_LOG] | watch SECONDS FILE | now\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "now") {
    std::printf("%.4f\n", Monotonic());
    return 0;
  }
  if (argc < 3) return Usage();
  if (command == "watch") {
    if (argc < 4) return Usage();
    return Watch(std::atof(argv[2]), argv[3]);
  }
  std::vector<int16_t> a, b;
  if (!Load(argv[2], a)) {
    std::fprintf(stderr, "sound_check: cannot read %s\n", argv[2]);
    return 2;
  }
  if (command == "gaps") {
    double minMs = argc > 3 ? std::atof(argv[3]) : 5.0;
    size_t first = 0, last = 0;
    if (!SoundSpan(a, first, last)) {
      std::printf("silent\n");
      return 0;
    }
    std::printf("first %.4f\nlast %.4f\n", Seconds(first), Seconds(last));
    for (const Gap& g : Gaps(a, static_cast<size_t>(minMs * kRate / 1000))) {
      std::printf("gap %.4f %.2f\n", Seconds(g.start), Ms(g.length));
    }
    return 0;
  }
  if (command == "compare") {
    if (argc < 4 || !Load(argv[3], b)) return Usage();
    double minMs = argc > 4 ? std::atof(argv[4]) : 5.0;
    WatchLog watch;
    bool watched = argc > 5 && watch.Load(argv[5]);
    const double until = argc > 6 ? std::atof(argv[6]) : 0;
    int stalled = 0;
    size_t firstA = 0, lastA = 0, firstB = 0, lastB = 0;
    if (!SoundSpan(a, firstA, lastA) || !SoundSpan(b, firstB, lastB)) {
      std::printf("dropouts silent\n");
      return 0;
    }
    // A gap of the window's recording is the music's own when the headless recording is silent
    // over most of it nearby (the two clocks may differ by a few milliseconds over a run).
    const long slack = static_cast<long>(0.03 * kRate);
    const size_t tolerance = static_cast<size_t>(0.004 * kRate);
    int dropouts = 0;
    for (const Gap& g : Gaps(a, static_cast<size_t>(minMs * kRate / 1000))) {
      long at = static_cast<long>(g.start) - static_cast<long>(firstA) + static_cast<long>(firstB);
      if (static_cast<size_t>(std::max(at, 0L)) + g.length > lastB) break;  // past the reference
      size_t need = g.length > tolerance ? g.length - tolerance : g.length;
      bool own = false;
      for (long shift = -slack; shift <= slack && !own; shift += 24) {
        own = SilentSpan(b, at + shift, need);
      }
      if (own) continue;
      if (watched && until > 0 && watch.WrittenAt(g.start) > until) break;
      if (watched && watch.StallEndedBefore(watch.WrittenAt(g.start + g.length), 0.1)) {
        ++stalled;
        std::printf("stalled %.4f %.2f\n", Seconds(g.start), Ms(g.length));
        continue;
      }
      ++dropouts;
      std::printf("dropout %.4f %.2f\n", Seconds(g.start), Ms(g.length));
    }
    if (watched) std::printf("stalled %d\n", stalled);
    std::printf("dropouts %d\n", dropouts);
    return 0;
  }
  if (command == "loud" || command == "quiet") return Moment(command == "quiet", argc, argv, a);
  return Usage();
}
