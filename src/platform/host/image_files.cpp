/*
 * Writes PNG pictures with libpng and WAV recordings with stdio. WritePng is the shared path,
 * taking one row pointer per line. The RGB writer first unpacks 32-bit pixels into byte triples;
 * the native writer points straight into the frame's pixels. WriteMonitorShot renders, scales to
 * 960x720 and writes RGB. WavWriter reserves a 44-byte header on Open, appends samples, and fills
 * in the header with the final sizes on Close.
 */
#include "platform/host/image_files.h"

#include <png.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr int kShotWidth = 960;
constexpr int kShotHeight = 720;

bool WritePng(const std::string& path, int width, int height, bool indexed,
              const uint8_t* palette, const std::vector<const uint8_t*>& rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which destroys the structures, closes
  // the file and returns false.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // An indexed picture always gets 256 colours, so `palette` must hold 768 bytes.
  png_color colours[256];
  if (indexed) {
    for (int i = 0; i < 256; ++i) {
      colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    }
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  for (const uint8_t* row : rows) png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The close result is returned so that a failed final flush counts as a failure.
  return std::fclose(f) == 0;
}

}  // namespace

bool WritePngRgb(const std::string& path, const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    // Only the low 24 bits are used, as red, green and blue from high to low; the top byte is
    // ignored.
    rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  std::vector<const uint8_t*> rows;
  for (int y = 0; y < height; ++y) rows.push_back(&rgb[static_cast<size_t>(y) * width * 3]);
  return WritePng(path, width, height, false, nullptr, rows);
}

bool WritePngNative(const std::string& path, const NativeFrame& frame) {
  int bytesPerPixel = frame.indexed ? 1 : 3;
  std::vector<const uint8_t*> rows;
  for (int y = 0; y < frame.height; ++y) {
    // Rows are assumed contiguous at width times bytes per pixel.
    rows.push_back(&frame.pixels[static_cast<size_t>(y) * frame.width * bytesPerPixel]);
  }
  return WritePng(path, frame.width, frame.height, frame.indexed, frame.palette.data(), rows);
}

bool WriteMonitorShot(const std::string& path) {
  std::vector<uint32_t> native;
  int w = 0, h = 0;
  RenderRgb(native, w, h);
  std::vector<uint32_t> shot(static_cast<size_t>(kShotWidth) * kShotHeight);
  ScaleSharp(native.data(), w, h, shot.data(), kShotWidth, kShotHeight);
  return WritePngRgb(path, shot.data(), kShotWidth, kShotHeight);
}

bool WavWriter::Open(const std::string& path, int sampleRate) {
  // Opening again first finishes the previous recording's header.
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  rate_ = sampleRate;
  dataBytes_ = 0;
  uint8_t header[44] = {};
  // The zero header stays in place until Close, so a file never closed has no valid header.
  std::fwrite(header, 1, sizeof header, file_);  // filled in by Close
  return true;
}

void WavWriter::Write(const int16_t* frames, size_t count) {
  if (!file_) return;
  for (size_t i = 0; i < count * 2; ++i) {
    uint16_t v = static_cast<uint16_t>(frames[i]);
    // Samples are written little-endian whatever the host's byte order.
    uint8_t le[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    std::fwrite(le, 1, 2, file_);
  }
  // Each stereo frame is 4 bytes, counted in 32 bits.
  dataBytes_ += static_cast<uint32_t>(count * 4);
}

void WavWriter::Close() {
  if (!file_) return;
  auto put32 = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [](uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
  };
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size excludes its first 8 bytes: the 36 header bytes that follow plus the data.
  put32(h + 4, 36 + dataBytes_);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 2);  // stereo
  put32(h + 24, static_cast<uint32_t>(rate_));
  // The byte rate is the rate times 4, from two channels of two bytes, which is also the block
  // alignment below.
  put32(h + 28, static_cast<uint32_t>(rate_) * 4);
  put16(h + 32, 4);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace platform
