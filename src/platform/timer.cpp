#include "platform/timer.h"

#include "platform/machine_internal.h"

namespace platform {
namespace {

// ---- Interrupt controllers: master (IRQ 0-7, vectors 08h-0Fh) and slave on IRQ 2 (IRQ 8-15,
// vectors 70h-77h). Edge triggered, fully nested, non-specific or specific EOI.
struct Pic {
  uint8_t irr = 0;  // requests
  uint8_t isr = 0;  // in service
  uint8_t imr = 0;  // masked
  int initWordsLeft = 0;
  bool readIsr = false;
};
Pic pics[2];

// The lowest-numbered in-service level blocks itself and every level below it in priority.
bool Blocked(const Pic& pic, int level) {
  for (int l = 0; l <= level; ++l) {
    if (pic.isr & (1 << l)) return true;
  }
  return false;
}

// The next request the controllers would pass to the processor, or -1.
int NextIrq() {
  const Pic& master = pics[0];
  const Pic& slave = pics[1];
  for (int level = 0; level < 8; ++level) {
    if (Blocked(master, level)) return -1;
    if (level == 2) {
      if (master.imr & 0x04) continue;
      for (int s = 0; s < 8; ++s) {
        if (Blocked(slave, s)) break;
        if ((slave.irr & ~slave.imr) & (1 << s)) return 8 + s;
      }
      continue;
    }
    if ((master.irr & ~master.imr) & (1 << level)) return level;
  }
  return -1;
}

void Eoi(Pic& pic, uint8_t command) {
  if ((command & 0xE0) == 0x60) {  // specific
    pic.isr = static_cast<uint8_t>(pic.isr & ~(1 << (command & 7)));
    return;
  }
  for (int l = 0; l < 8; ++l) {  // non-specific: the highest priority in service
    if (pic.isr & (1 << l)) {
      pic.isr = static_cast<uint8_t>(pic.isr & ~(1 << l));
      return;
    }
  }
}

void PicWrite(uint16_t port, uint8_t value) {
  Pic& pic = pics[port >= 0xA0 ? 1 : 0];
  if ((port & 1) == 0) {
    if (value & 0x10) {  // ICW1: initialisation; ICW2..ICW4 follow on the data port
      pic.imr = 0;
      pic.isr = 0;
      pic.initWordsLeft = (value & 0x01) ? 3 : 2;
    } else if ((value & 0x18) == 0x08) {  // OCW3
      if (value & 0x02) pic.readIsr = (value & 0x01) != 0;
    } else if (value & 0x20) {  // OCW2 with EOI
      Eoi(pic, value);
      if (DeliveryAllowed()) DeliverPendingInterrupts();
    }
  } else if (pic.initWordsLeft > 0) {
    --pic.initWordsLeft;
  } else {
    pic.imr = value;
  }
}

uint8_t PicRead(uint16_t port) {
  const Pic& pic = pics[port >= 0xA0 ? 1 : 0];
  if (port & 1) return pic.imr;
  return pic.readIsr ? pic.isr : pic.irr;
}

// ---- Timer channel 0, mode 3, 1193182 Hz input clock.
struct Pit {
  uint32_t divisor = 65536;
  int accessMode = 3;      // 1 low byte, 2 high byte, 3 low then high
  bool lowWritten = false;
  uint8_t lowByte = 0;
  uint8_t latch[2] = {0, 0};
  int latchBytes = 0;
  bool readHigh = false;
  Time epoch = 0;          // when the current divisor started counting
  uint64_t ticks = 0;      // interrupts raised since then
  EventSlot event = -1;
};
Pit pit;
uint32_t biosTicks = 0;
uint8_t midnight = 0;

Time PitClocksToTime(uint64_t clocks) {
  return static_cast<Time>(static_cast<UInt128>(clocks) * kSecond / kPitHz);
}

void ArmNextTick() {
  ArmEvent(pit.event, pit.epoch + PitClocksToTime((pit.ticks + 1) * pit.divisor));
}

void StartDivisor(uint32_t divisor) {
  pit.divisor = divisor == 0 ? 65536 : divisor;
  pit.epoch = Now();
  pit.ticks = 0;
  ArmNextTick();
}

uint16_t CurrentCount() {
  Time into = Now() - pit.epoch;
  uint64_t clocks =
      static_cast<uint64_t>(static_cast<UInt128>(into) * kPitHz / kSecond);
  // Mode 3 counts down by two twice per period; the reading is what a program would see.
  uint64_t left = pit.divisor - clocks % pit.divisor;
  return static_cast<uint16_t>(left & 0xFFFF);
}

void PitWrite(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) != 0) return;  // only channel 0 drives anything here
    int access = (value >> 4) & 3;
    if (access == 0) {  // latch the count
      uint16_t count = CurrentCount();
      pit.latch[0] = static_cast<uint8_t>(count & 0xFF);
      pit.latch[1] = static_cast<uint8_t>(count >> 8);
      pit.latchBytes = 2;
      return;
    }
    pit.accessMode = access;
    pit.lowWritten = false;
    pit.readHigh = false;
    return;
  }
  if (port != 0x40) return;
  if (pit.accessMode == 1) {
    StartDivisor(value);
  } else if (pit.accessMode == 2) {
    StartDivisor(static_cast<uint32_t>(value) << 8);
  } else if (!pit.lowWritten) {
    pit.lowByte = value;
    pit.lowWritten = true;
  } else {
    pit.lowWritten = false;
    StartDivisor(static_cast<uint32_t>(value) << 8 | pit.lowByte);
  }
}

uint8_t PitRead(uint16_t port) {
  if (port != 0x40) return 0xFF;
  if (pit.latchBytes > 0) {
    uint8_t v = pit.latch[2 - pit.latchBytes];
    --pit.latchBytes;
    return v;
  }
  uint16_t count = CurrentCount();
  bool high = pit.accessMode == 2 || (pit.accessMode == 3 && pit.readHigh);
  if (pit.accessMode == 3) pit.readHigh = !pit.readHigh;
  return static_cast<uint8_t>(high ? count >> 8 : count & 0xFF);
}

void PitTick() {
  ++pit.ticks;
  ArmNextTick();
  PicRaise(0);
}

// The BIOS timer handler at the bottom of the 08h chain: the day count, then end of interrupt.
void BiosTimerHandler() {
  if (++biosTicks >= kBiosTicksPerDay) {
    biosTicks = 0;
    midnight = 1;
  }
  Out8(0x20, 0x20);
}

}  // namespace

void ResetTimer(uint32_t startSecondsOfDay) {
  pics[0] = Pic{};
  pics[1] = Pic{};
  // The BIOS leaves the timer, keyboard, cascade and mouse lines unmasked.
  pics[0].imr = 0xB8;  // IRQ 3, 4, 5 and 7 masked until a driver unmasks them
  pics[1].imr = 0xEF;  // only IRQ 12 (mouse)
  pit = Pit{};
  pit.event = RegisterEvent("timer", PitTick);
  StartDivisor(0);
  biosTicks = static_cast<uint32_t>(static_cast<uint64_t>(startSecondsOfDay) * kPitHz / 65536) %
              kBiosTicksPerDay;
  midnight = 0;
  ClaimPorts(0x20, 0x21, PicRead, PicWrite);
  ClaimPorts(0xA0, 0xA1, PicRead, PicWrite);
  ClaimPorts(0x40, 0x43, PitRead, PitWrite);
  SetVector(kTimerVector, BiosTimerHandler);
}

void PicRaise(int irq) {
  if (irq < 0 || irq > 15) return;
  if (irq < 8) {
    pics[0].irr = static_cast<uint8_t>(pics[0].irr | (1 << irq));
  } else {
    pics[1].irr = static_cast<uint8_t>(pics[1].irr | (1 << (irq - 8)));
  }
}

void DeliverPendingInterrupts() {
  if ((pics[0].irr | pics[1].irr) == 0) return;  // nothing requested: the common case
  while (DeliveryAllowed()) {
    int irq = NextIrq();
    if (irq < 0) return;
    uint8_t vector;
    if (irq < 8) {
      pics[0].irr = static_cast<uint8_t>(pics[0].irr & ~(1 << irq));
      pics[0].isr = static_cast<uint8_t>(pics[0].isr | (1 << irq));
      vector = static_cast<uint8_t>(0x08 + irq);
    } else {
      int s = irq - 8;
      pics[1].irr = static_cast<uint8_t>(pics[1].irr & ~(1 << s));
      pics[1].isr = static_cast<uint8_t>(pics[1].isr | (1 << s));
      pics[0].isr = static_cast<uint8_t>(pics[0].isr | 0x04);
      vector = static_cast<uint8_t>(0x70 + s);
    }
    RunInterrupt(vector);
  }
}

uint32_t BiosTickCount() {
  Service();
  return biosTicks;
}

TimeOfDay GetTimeOfDay() {
  Service();
  // DOS turns the day count into hundredths of a second with the 65536 / 1193180 period.
  uint64_t hundredths = static_cast<uint64_t>(biosTicks) * 65536 * 100 / 1193180;
  TimeOfDay t;
  t.hundredths = static_cast<int>(hundredths % 100);
  uint64_t seconds = hundredths / 100;
  t.second = static_cast<int>(seconds % 60);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.hour = static_cast<int>(seconds / 3600 % 24);
  return t;
}

uint32_t PitDivisor() { return pit.divisor; }
Time PitPeriod() { return PitClocksToTime(pit.divisor); }
uint8_t PicMask(int controller) { return pics[controller & 1].imr; }
uint8_t PicInService(int controller) { return pics[controller & 1].isr; }

}  // namespace platform
