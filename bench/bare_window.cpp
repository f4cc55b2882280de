// The floor the magazine's window is measured against: a bare SDL window as the desktop host
// opens it (960x720, resizable, the same renderer, the audio device at 48000 Hz stereo in
// periods of 512 frames, playing silence), one black frame presented, then nothing until
// SIGTERM or the window is closed. After the frame it prints the wall clock (realtime, ns) as
// "first frame NS" on standard error, as the magazine does with SKARNVALE_REPORT_FIRST_FRAME.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = [](void*, Uint8* stream, int len) {
    std::memset(stream, 0, static_cast<size_t>(len));
  };
  SDL_AudioDeviceID audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio) SDL_PauseAudioDevice(audio, 0);

  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(stderr, "first frame %lld\n",
               static_cast<long long>(std::chrono::nanoseconds(now).count()));

  // SDL turns SIGTERM into a quit event.
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
  }
  if (audio) SDL_CloseAudioDevice(audio);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
