// PNG pictures and WAV recordings written by the hosts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render.h"

namespace platform {

// 0x00RRGGBB pixels as an RGB PNG.
bool WritePngRgb(const std::string& path, const uint32_t* pixels, int width, int height);
// A native frame: RGB, or indexed with its palette.
bool WritePngNative(const std::string& path, const NativeFrame& frame);
// What a monitor shows: the frame scaled with sharp edges to 4:3 (960x720).
bool WriteMonitorShot(const std::string& path);

// A 16-bit stereo WAV file written as the sound is produced.
class WavWriter {
 public:
  bool Open(const std::string& path, int sampleRate);
  void Write(const int16_t* frames, size_t count);
  void Close();  // writes the header's sizes
  ~WavWriter() { Close(); }

 private:
  std::FILE* file_ = nullptr;
  uint32_t dataBytes_ = 0;
  int rate_ = 0;
};

}  // namespace platform
