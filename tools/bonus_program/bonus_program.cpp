// The bonus program of the sample issue: "Lamp at the Mole", a short night scene of Brackwick
// harbour in its own window. The lighthouse beam sweeps over a rolling sea under twinkling
// stars while a greeting scrolls past; a key, a click or closing the window ends it, and so
// does the greeting's end, after about half a minute.
//
// The magazine runs it as a child program and waits for it. A magazine on the headless host
// (SKARNVALE_HOST=headless, which the child inherits) has no screen to show it on: there the
// program ends at once.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kHorizon = 118;
constexpr int kLampX = 246, kLampY = 64;
constexpr int kScrollSpeed = 90;  // pixels a second
constexpr Uint32 kFrameMs = 14;

const char kGreeting[] =
    "SKARNVALE ISSUE 7 * THE VAULT IS OPEN * LAMP AT THE MOLE, FOR EVERY READER WHO BEAT THE "
    "MAZE * THE LIGHT STILL TURNS AT BRACKWICK AND THE NEXT ISSUE IS ON ITS WAY * PRESS A KEY "
    "TO GO BACK *";

// A 5x7 font for the greeting: each glyph is seven rows drawn with '#'.
struct Glyph {
  char c;
  const char* rows[7];
};
const Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'*', {"     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "}},
    {',', {"     ", "     ", "     ", "     ", "     ", "  #  ", " #   "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", "     ", "  #  "}},
};

const Glyph* GlyphOf(char c) {
  for (const Glyph& g : kFont) {
    if (g.c == c) return &g;
  }
  return nullptr;  // a blank
}

// A small hash for the stars: the same sky every frame.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

Uint32 Rgb(double r, double g, double b) {
  auto c = [](double v) { return static_cast<Uint32>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// The beam's light at a point. The lamp turns about its upright: seen from the shore the beam
// swings out to one side, shortens as it turns towards the viewer (where the lamp flares) and
// grows again on the other side; it is brightest while it faces the shore.
// `across` and `towards` are the cosine and sine of the lamp's angle.
double Beam(double x, double y, double across, double towards) {
  const double dx = x - kLampX, dy = y - kLampY;
  double light = 0;
  if (dx * across > 0) {
    const double reach = 20 + 300 * std::fabs(across);  // foreshortened length
    const double along = std::fabs(dx) / reach;
    const double half = 1.5 + std::fabs(dx) * 0.09;  // the cone widens with distance
    if (along < 1 && std::fabs(dy) < half) {
      light = (1 - along) * (1 - std::fabs(dy) / half) * (0.45 + 0.55 * std::fmax(towards, 0));
    }
  }
  const double flare = std::fmax(towards, 0) * std::fmax(0, 1 - std::fabs(across) * 4);
  const double r2 = (dx * dx + dy * dy * 4) / (36 + 900 * flare);
  return light * 0.9 + flare / (1 + r2 * r2);
}

void DrawScene(Uint32* pixels, double t) {
  const double angle = 2.2 + t * 0.9;  // one turn in seven seconds
  const double across = std::cos(angle), towards = std::sin(angle);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double r, g, b;
      if (y < kHorizon) {
        const double h = static_cast<double>(y) / kHorizon;  // the sky lightens to the horizon
        r = 6 + 22 * h * h;
        g = 10 + 30 * h * h;
        b = 34 + 60 * h;
        const uint32_t star = Hash(static_cast<uint32_t>(y * kWidth + x));
        if (star % 397 == 0 && y < kHorizon - 20) {
          const double twinkle = 0.6 + 0.4 * std::sin(t * 3 + (star >> 9) % 100);
          r = g = b = 120 + 130 * twinkle * (1 - h);
        }
      } else {
        // The sea: waves that grow and slow towards the shore, and the lamp's glitter.
        const double depth = static_cast<double>(y - kHorizon) / (kHeight - kHorizon);
        const double wave = std::sin(x * 0.05 / (0.3 + depth) + t * 1.7 + y * 0.9) +
                            std::sin(x * 0.021 - t * 1.1 + y * 0.37 / (0.2 + depth));
        const double light = 0.5 + 0.25 * wave;
        r = 4 + 10 * light;
        g = 16 + 30 * light * (0.5 + depth);
        b = 40 + 60 * light * (0.4 + depth);
        const double glitter = std::fabs(x - kLampX) < 6 + 40 * depth && wave > 1.2 ? 1 : 0;
        r += glitter * 160;
        g += glitter * 140;
        b += glitter * 80;
      }
      const double beam = Beam(x, y, across, towards) * (y < kHorizon ? 1 : 0.5);
      r += 255 * beam;
      g += 230 * beam;
      b += 150 * beam;
      pixels[y * kWidth + x] = Rgb(r, g, b);
    }
  }
  // The mole and the tower, in silhouette, with the lit windows of the harbour houses.
  for (int y = kHorizon - 6; y < kHorizon + 2; ++y) {
    for (int x = 180; x < kWidth; ++x) pixels[y * kWidth + x] = Rgb(8, 8, 14);
  }
  static const int kHouses[][3] = {{186, 10, 9}, {198, 8, 13}, {208, 12, 7},
                                   {276, 9, 11}, {287, 14, 8}, {303, 10, 12}};
  for (const auto& house : kHouses) {
    const int left = house[0], width = house[1], height = house[2];
    for (int y = kHorizon - 6 - height; y < kHorizon - 6; ++y) {
      for (int x = left; x < left + width; ++x) {
        const bool window = (x - left) % 4 == 2 && (y - kHorizon + 6 + height) % 5 == 2 &&
                            Hash(static_cast<uint32_t>(x * 31 + y)) % 3 != 0;
        pixels[y * kWidth + x] = window ? Rgb(230, 180, 90) : Rgb(10, 10, 18);
      }
    }
  }
  for (int y = kLampY + 4; y < kHorizon - 6; ++y) {
    const int half = 4 + (y - kLampY) / 9;
    for (int x = kLampX - half; x <= kLampX + half; ++x) {
      const bool band = ((y - kLampY) / 8) % 2 == 1;
      pixels[y * kWidth + x] = band ? Rgb(40, 14, 18) : Rgb(14, 14, 22);
    }
  }
  const double glow = 0.7 + 0.3 * towards;
  for (int y = kLampY - 4; y < kLampY + 4; ++y) {
    for (int x = kLampX - 4; x <= kLampX + 4; ++x) {
      pixels[y * kWidth + x] = Rgb(255 * glow, 220 * glow, 120 * glow);
    }
  }
}

// The greeting along the bottom, each letter riding its own wave.
void DrawGreeting(Uint32* pixels, double t) {
  constexpr int kAdvance = 7, kScale = 2;
  const int length = static_cast<int>(std::strlen(kGreeting));
  const int scroll = static_cast<int>(t * kScrollSpeed);
  for (int i = 0; i < length; ++i) {
    const int left = kWidth + i * kAdvance * kScale - scroll;
    if (left < -kAdvance * kScale || left >= kWidth) continue;
    const Glyph* glyph = GlyphOf(kGreeting[i]);
    if (!glyph) continue;
    const int top = 166 + static_cast<int>(6 * std::sin(t * 3 + left * 0.03));
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 5; ++column) {
        if (glyph->rows[row][column] != '#') continue;
        for (int sy = 0; sy < kScale; ++sy) {
          for (int sx = 0; sx < kScale; ++sx) {
            const int x = left + column * kScale + sx, y = top + row * kScale + sy;
            if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
            const double shade = 0.55 + 0.45 * (row / 6.0);
            pixels[y * kWidth + x] = Rgb(255, 200 * shade + 40, 90 * shade);
          }
        }
      }
    }
  }
}

}  // namespace

int main(int, char**) {
  const char* host = std::getenv("SKARNVALE_HOST");
  if (host && std::strcmp(host, "headless") == 0) return 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Skarnvale 7: Lamp at the Mole", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 960, 720, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) {
    SDL_Quit();
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, 320, 240);  // 4:3, as the magazine's own screens
  static Uint32 pixels[kWidth * kHeight];
  const Uint32 start = SDL_GetTicks();
  // The greeting has scrolled in from the right and out at the left.
  const Uint32 lastMs =
      static_cast<Uint32>((kWidth + std::strlen(kGreeting) * 14) * 1000 / kScrollSpeed);
  bool running = true;
  while (running) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN ||
          event.type == SDL_MOUSEBUTTONDOWN) {
        running = false;
      }
    }
    const Uint32 now = SDL_GetTicks() - start;
    if (now >= lastMs) running = false;
    const double t = now / 1000.0;
    DrawScene(pixels, t);
    DrawGreeting(pixels, t);
    SDL_UpdateTexture(texture, nullptr, pixels, kWidth * sizeof(Uint32));
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    // At most 70 frames a second, also where the display does not wait for its refresh.
    const Uint32 spent = SDL_GetTicks() - start - now;
    if (spent < kFrameMs) SDL_Delay(kFrameMs - spent);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
