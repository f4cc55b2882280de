/*
 * Builds the virtual PC's configuration from environment variables, chooses a host, boots the
 * machine with it and runs the program. On the web build the host and program file come from the
 * web side; otherwise SKARNVALE_HOST picks an SDL window or a headless run. SIGINT and SIGTERM are
 * routed to RequestQuit only after Boot, and a program that returns is ended through dos::Halt(0).
 */
#include "platform/host/launch.h"

#include <unistd.h>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace platform {
namespace {

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

[[maybe_unused]] std::string OwnPath(const char* argv0) {
  std::vector<char> buf(4096);
  // readlink writes no terminating NUL, so only its n bytes are used; on failure the path falls
  // back to argv0, or to an empty string.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n > 0) return std::string(buf.data(), static_cast<size_t>(n));
  return argv0 ? argv0 : "";
}

void OnSignal(int) { RequestQuit(); }

}  // namespace

std::unique_ptr<Host> MakeHostFromEnvironment() {
#ifdef __EMSCRIPTEN__
  return MakeWebHost();
#else
  std::string kind = Env("SKARNVALE_HOST", "sdl");
  if (kind == "headless") {
    double timeout = 600;
    std::string t = Env("SKARNVALE_TIMEOUT");
    if (!t.empty()) {
      char* end = nullptr;
      timeout = std::strtod(t.c_str(), &end);
      // strtod leaves end at the first unparsed character, so "30" gives 30 seconds, while "30s"
      // or "abc" (end at the start, value 0) is rejected.
      if (*end != '\0' || timeout <= 0) {
        std::fprintf(stderr, "skarnvale: SKARNVALE_TIMEOUT must be a number of seconds\n");
        return nullptr;
      }
    }
    return MakeHeadlessHost(Env("SKARNVALE_SCRIPT"), timeout);
  }
  if (kind != "sdl") {
    std::fprintf(stderr, "skarnvale: SKARNVALE_HOST must be sdl or headless\n");
    return nullptr;
  }
  std::unique_ptr<Host> host = MakeSdlHost();
  if (!host) {
    std::fprintf(stderr,
                 "skarnvale: no display for a window; set SKARNVALE_HOST=headless to run "
                 "without one\n");
  }
  return host;
#endif
}

void Launch(int argc, char** argv, void (*program)(int argc, char** argv)) {
  MachineConfig cfg;
  std::string error;
  if (!ParseMachineConfig(Env("SKARNVALE_MACHINE"), cfg, &error)) {
    std::fprintf(stderr, "skarnvale: %s\n", error.c_str());
    std::exit(1);
  }
  if (const char* blaster = std::getenv("BLASTER")) cfg.blaster = blaster;
  if (const char* printer = std::getenv("SKARNVALE_PRINTER")) cfg.printer = printer;
#ifdef __EMSCRIPTEN__
  cfg.programPath = PrepareWebProgramFile();
#else
  cfg.programPath = OwnPath(argc > 0 ? argv[0] : nullptr);
#endif

  std::unique_ptr<Host> host = MakeHostFromEnvironment();
  if (!host) std::exit(1);
  // The value was already checked by MakeHostFromEnvironment, so anything other than "headless"
  // here is "sdl".
  bool headless = Env("SKARNVALE_HOST", "sdl") == "headless";
  if (!cfg.rtcSet && !headless) {
    // In a window the clock shows the real time of day; headless runs repeat exactly.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Seconds since midnight, for example 14:05:09 gives 14*3600 + 5*60 + 9 = 50709.
    cfg.rtcSeconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  }
  Boot(cfg, host.get());
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  program(argc, argv);
  dos::Halt(0);
}

}  // namespace platform
