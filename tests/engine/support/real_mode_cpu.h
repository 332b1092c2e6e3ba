// A small 8086 real-mode interpreter for running the engine's MBR boot
// program in tests: 1 MiB of memory, the general registers, the segment
// registers and the flags the program's jumps read. Software interrupts go to
// a handler the test supplies (the BIOS of the test). Instructions outside
// the subset it knows stop the run with an error naming the opcode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct real_mode_cpu {
  enum reg16 { AX, CX, DX, BX, SP, BP, SI, DI };
  enum sreg { ES, CS, SS, DS };

  real_mode_cpu() : memory(1 << 20, 0) {}

  uint16_t r[8] = {};
  uint16_t s[4] = {};
  uint16_t ip = 0;
  bool cf = false, zf = false, sf = false, df = false, iflag = false;
  std::vector<uint8_t> memory;

  uint8_t r8(int n) const { return n < 4 ? uint8_t(r[n]) : uint8_t(r[n - 4] >> 8); }
  void set_r8(int n, uint8_t v) {
    if (n < 4)
      r[n] = uint16_t((r[n] & 0xFF00) | v);
    else
      r[n - 4] = uint16_t((r[n - 4] & 0x00FF) | (v << 8));
  }
  uint8_t ah() const { return r8(4); }
  uint8_t al() const { return r8(0); }
  uint8_t dl() const { return r8(2); }

  uint32_t linear(uint16_t seg, uint16_t off) const { return (uint32_t(seg) << 4) + off; }
  uint8_t& byte_at(uint16_t seg, uint16_t off) { return memory[linear(seg, off) & 0xFFFFF]; }
  uint16_t word_at(uint16_t seg, uint16_t off) {
    return uint16_t(byte_at(seg, off) | (byte_at(seg, uint16_t(off + 1)) << 8));
  }
  void set_word_at(uint16_t seg, uint16_t off, uint16_t v) {
    byte_at(seg, off) = uint8_t(v);
    byte_at(seg, uint16_t(off + 1)) = uint8_t(v >> 8);
  }

  // Called for INT n; return false to stop the run there.
  std::function<bool(real_mode_cpu&, uint8_t)> on_interrupt;
  // Called before each instruction; return false to stop the run there.
  std::function<bool(real_mode_cpu&)> before_step;

  // Runs until a handler stops it, HLT, an unknown opcode or max_steps.
  // Returns the reason: "stopped", "halted", "steps" or "opcode XX at ...".
  std::string run(uint32_t max_steps);

 private:
  bool step(std::string& why);
};
