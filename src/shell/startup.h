// The program's entry and its single way out: the start-up order, the command line, the main
// sequence, the timer and keyboard handlers, and the farewell step.
#pragma once

#include <cstdint>
#include <string>

namespace skarnvale {

// The one 64 KB block in which menu screens, articles, forms, the quiz and programs are held.
constexpr uint32_t kWorkBufferBytes = 65536;
extern uint16_t WorkBufferSegment;
extern uint8_t* WorkBuffer;

extern std::string ExitMessage;  // printed after the farewell lines when not empty
extern bool SuppressFarewell;    // leaves out the farewell lines (the exit item)
extern int16_t ResolutionPreference;

// Advanced on every tick unless Paused; wraps from 24575 to 0.
extern volatile uint16_t TickCount;
extern volatile bool Paused;
// Held-key flags in this order: Space, Home, Up, PgUp, Left, Right, End, Down, PgDn.
enum HeldKey { kHeldSpace, kHeldHome, kHeldUp, kHeldPgUp, kHeldLeft, kHeldRight, kHeldEnd,
               kHeldDown, kHeldPgDn, kHeldKeyCount };
extern volatile uint8_t KeyHeld[kHeldKeyCount];

// The program: start-up, the issue, and the end through the exit path.
[[noreturn]] void RunProgram(int argc, char** argv);

// Puts the text screen back into its normal state after anything else used the display.
void ResetTextScreen();

// Discards every waiting keystroke.
void DiscardKeys();

// Ends the program through the exit path.
[[noreturn]] void EndProgram(int code);

// The steps of start-up, for tests.
void ParseCommandLine(int argc, char** argv);
void TickHandler();
void KeyboardHandler();
void FarewellStep();
// Saves the keyboard vector and puts the FarewellStep at the head of the exit chain.
void InstallFarewellStep();
// Hooks the TickHandler in front of the timer vector in force and the KeyboardHandler in front
// of the saved keyboard vector.
void HookHandlers();

}  // namespace skarnvale
