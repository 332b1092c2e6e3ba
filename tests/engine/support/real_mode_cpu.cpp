/*
 * Interprets a subset of 16-bit real-mode x86 code for tests. run calls step until a step fails or
 * max_steps have passed. step decodes one instruction at CS:IP, applies it to the registers r, the
 * segments s and the flags cf, zf, sf, df and iflag, and moves ip past it. Memory is reached
 * through byte_at, word_at and set_word_at with a segment and an offset. before_step can stop a
 * run before any instruction, on_interrupt handles each int n and stops the run when it is missing
 * or returns false, and an unsupported opcode stops the run with a message that names it and its
 * address.
 */
#include "engine/support/real_mode_cpu.h"

#include <cstdio>

namespace {

// A decoded ModRM operand: a register number, or a memory address as a segment and an offset.
struct operand {
  bool is_reg = false;
  int reg = 0;  // register number when is_reg
  uint16_t seg = 0, off = 0;
};

enum alu_op { ALU_ADD, ALU_OR, ALU_ADC, ALU_SBB, ALU_AND, ALU_SUB, ALU_XOR, ALU_CMP };

}  // namespace

std::string real_mode_cpu::run(uint32_t max_steps) {
  std::string why;
  for (uint32_t i = 0; i < max_steps; ++i) {
    // Returns "stopped" from either hook, the reason step gave, or "steps" when max_steps run out;
    // with 0 steps it returns "steps" at once.
    if (before_step && !before_step(*this)) return "stopped";
    if (!step(why)) return why;
  }
  return "steps";
}

bool real_mode_cpu::step(std::string& why) {
  // Kept from before any prefix, so an error names the instruction's first byte.
  const uint16_t start_ip = ip;
  int segment_override = -1;
  bool rep = false;
  // The fetches advance ip as a uint16_t, so it wraps inside the code segment.
  auto fetch8 = [&]() { return byte_at(s[CS], ip++); };
  auto fetch16 = [&]() {
    const uint16_t v = word_at(s[CS], ip);
    ip = uint16_t(ip + 2);
    return v;
  };
  // A segment prefix replaces the instruction's default segment.
  auto data_seg = [&](int fallback) { return s[segment_override >= 0 ? segment_override : fallback]; };

  // ModRM holds mod in the top two bits, reg in the middle three and rm in the low three; mod 3
  // names a register. For example, 0x46 gives mod 1, reg 0 and rm 6, which is [BP + disp8] in SS.
  auto decode = [&](int& reg_field) {
    const uint8_t m = fetch8();
    const int mod = m >> 6, rm = m & 7;
    reg_field = (m >> 3) & 7;
    operand o;
    if (mod == 3) {
      o.is_reg = true;
      o.reg = rm;
      return o;
    }
    // rm picks BX+SI, BX+DI, BP+SI, BP+DI, SI, DI, BP or BX; -1 marks forms with no second
    // register.
    static const int base_a[8] = {BX, BX, BP, BP, SI, DI, BP, BX};
    static const int base_b[8] = {SI, DI, SI, DI, -1, -1, -1, -1};
    uint16_t off = 0;
    int seg = DS;
    // mod 0 with rm 6 is a direct 16-bit address in DS, not [BP].
    if (mod == 0 && rm == 6) {
      off = fetch16();
    } else {
      off = r[base_a[rm]];
      if (base_b[rm] >= 0) off = uint16_t(off + r[base_b[rm]]);
      // Forms built on BP default to SS; an override still wins when data_seg is applied.
      if (rm == 2 || rm == 3 || rm == 6) seg = SS;
      if (mod == 1) off = uint16_t(off + int8_t(fetch8()));
      if (mod == 2) off = uint16_t(off + fetch16());
    }
    o.seg = data_seg(seg);
    o.off = off;
    return o;
  };
  auto get8 = [&](const operand& o) { return o.is_reg ? r8(o.reg) : byte_at(o.seg, o.off); };
  auto set8 = [&](const operand& o, uint8_t v) {
    if (o.is_reg)
      set_r8(o.reg, v);
    else
      byte_at(o.seg, o.off) = v;
  };
  auto get16 = [&](const operand& o) { return o.is_reg ? r[o.reg] : word_at(o.seg, o.off); };
  auto set16 = [&](const operand& o, uint16_t v) {
    if (o.is_reg)
      r[o.reg] = v;
    else
      set_word_at(o.seg, o.off, v);
  };
  // Computes in 32 bits and then masks to the width. cf comes from a carry past the mask or a
  // borrow, and only cf, zf and sf are kept. For an 8-bit ADD of 0xFF and 1, the result 0x100 sets
  // cf, then masks to 0 and sets zf.
  auto alu = [&](int op, uint32_t a, uint32_t b, bool wide) -> uint32_t {
    const uint32_t mask = wide ? 0xFFFF : 0xFF, top = wide ? 0x8000 : 0x80;
    uint32_t res = 0;
    switch (op) {
      case ALU_ADD:
        res = a + b;
        cf = res > mask;
        break;
      case ALU_ADC:
        res = a + b + cf;
        cf = res > mask;
        break;
      case ALU_SUB:
      case ALU_CMP:
        res = a - b;
        cf = a < b;
        break;
      case ALU_SBB:
        res = a - b - cf;
        // A borrow occurs when a is below b plus the incoming carry.
        cf = a < b + cf;
        break;
      case ALU_OR:
        res = a | b;
        cf = false;
        break;
      case ALU_AND:
        res = a & b;
        cf = false;
        break;
      case ALU_XOR:
        res = a ^ b;
        cf = false;
        break;
    }
    res &= mask;
    zf = res == 0;
    sf = (res & top) != 0;
    return res;
  };
  auto set_zs = [&](uint32_t v, bool wide) {
    v &= wide ? 0xFFFF : 0xFF;
    zf = v == 0;
    sf = (v & (wide ? 0x8000 : 0x80)) != 0;
  };
  auto push = [&](uint16_t v) {
    // SP drops by 2 before the store, wrapping at 16 bits.
    r[SP] = uint16_t(r[SP] - 2);
    set_word_at(s[SS], r[SP], v);
  };
  auto pop = [&]() {
    const uint16_t v = word_at(s[SS], r[SP]);
    r[SP] = uint16_t(r[SP] + 2);
    return v;
  };
  auto unknown = [&](uint8_t op) {
    char text[64];
    std::snprintf(text, sizeof text, "opcode %02X at %04X:%04X", op, s[CS], start_ip);
    why = text;
    return false;
  };

  uint8_t op = fetch8();
  for (;;) {
    // (op >> 3) & 3 gives 0 to 3 for ES, CS, SS and DS, used directly as an index into s. Only
    // 0xF3 is taken as a repeat prefix; any other prefix falls through to unknown.
    if (op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E) {
      segment_override = (op >> 3) & 3;
    } else if (op == 0xF3) {
      rep = true;
    } else {
      break;
    }
    op = fetch8();
  }

  // In 00 to 3F, op >> 3 picks the operation in alu_op order, bit 0 the width and bit 1 the
  // direction. Low bits 4 and 5 take an immediate into AL or AX, so 0x3C is CMP AL with an imm8.
  // Low bits 6 and 7 are prefixes or unsupported.
  if (op < 0x40 && (op & 7) < 6) {
    const int alu_kind = op >> 3;
    const bool wide = op & 1;
    int reg = 0;
    uint32_t a, b;
    if ((op & 7) < 4) {
      const operand o = decode(reg);
      const bool to_reg = op & 2;
      const uint32_t rm_v = wide ? get16(o) : get8(o);
      const uint32_t reg_v = wide ? r[reg] : r8(reg);
      a = to_reg ? reg_v : rm_v;
      b = to_reg ? rm_v : reg_v;
      const uint32_t res = alu(alu_kind, a, b, wide);
      // CMP only sets flags.
      if (alu_kind == ALU_CMP) return true;
      if (to_reg) {
        if (wide)
          r[reg] = uint16_t(res);
        else
          set_r8(reg, uint8_t(res));
      } else {
        if (wide)
          set16(o, uint16_t(res));
        else
          set8(o, uint8_t(res));
      }
    } else {
      a = wide ? r[AX] : al();
      b = wide ? fetch16() : fetch8();
      const uint32_t res = alu(alu_kind, a, b, wide);
      if (alu_kind != ALU_CMP) {
        if (wide)
          r[AX] = uint16_t(res);
        else
          set_r8(0, uint8_t(res));
      }
    }
    return true;
  }

  if (op >= 0x40 && op <= 0x4F) {
    // INC and DEC keep cf as it was, as the hardware does.
    const bool carry = cf;
    const int n = op & 7;
    r[n] = uint16_t(alu(op < 0x48 ? ALU_ADD : ALU_SUB, r[n], 1, true));
    cf = carry;
    return true;
  }
  if (op >= 0x50 && op <= 0x57) {
    push(r[op & 7]);
    return true;
  }
  if (op >= 0x58 && op <= 0x5F) {
    r[op & 7] = pop();
    return true;
  }
  // Bits 1 to 3 pick the condition and bit 0 negates it. 70 and 71 (overflow) reach unknown. The
  // jump is relative to the ip after the displacement.
  if (op >= 0x70 && op <= 0x79) {
    const int8_t rel = int8_t(fetch8());
    bool take = false;
    switch (op & 0x0E) {
      case 0x2: take = cf; break;
      case 0x4: take = zf; break;
      case 0x6: take = cf || zf; break;
      case 0x8: take = sf; break;
      default: return unknown(op);
    }
    if (op & 1) take = !take;
    if (take) ip = uint16_t(ip + rel);
    return true;
  }
  if (op >= 0xB0 && op <= 0xB7) {
    set_r8(op & 7, fetch8());
    return true;
  }
  if (op >= 0xB8 && op <= 0xBF) {
    r[op & 7] = fetch16();
    return true;
  }

  int reg = 0;
  switch (op) {
    // The reg field picks the ALU operation. 83 sign-extends its imm8 to 16 bits, so 0xFF becomes
    // 0xFFFF.
    case 0x80:
    case 0x81:
    case 0x83: {
      const operand o = decode(reg);
      const bool wide = op != 0x80;
      const uint32_t a = wide ? get16(o) : get8(o);
      uint32_t b = op == 0x81 ? fetch16() : fetch8();
      if (op == 0x83) b = uint16_t(int16_t(int8_t(b)));
      const uint32_t res = alu(reg, a, b, wide);
      if (reg != ALU_CMP) {
        if (wide)
          set16(o, uint16_t(res));
        else
          set8(o, uint8_t(res));
      }
      return true;
    }
    case 0x84: {
      const operand o = decode(reg);
      alu(ALU_AND, get8(o), r8(reg), false);
      return true;
    }
    case 0x85: {
      const operand o = decode(reg);
      alu(ALU_AND, get16(o), r[reg], true);
      return true;
    }
    case 0x88: {
      const operand o = decode(reg);
      set8(o, r8(reg));
      return true;
    }
    case 0x89: {
      const operand o = decode(reg);
      set16(o, r[reg]);
      return true;
    }
    case 0x8A: {
      const operand o = decode(reg);
      set_r8(reg, get8(o));
      return true;
    }
    case 0x8B: {
      const operand o = decode(reg);
      r[reg] = get16(o);
      return true;
    }
    case 0x8C: {
      const operand o = decode(reg);
      // reg & 3 picks the segment register.
      set16(o, s[reg & 3]);
      return true;
    }
    case 0x8E: {
      const operand o = decode(reg);
      s[reg & 3] = get16(o);
      return true;
    }
    case 0x90: return true;
    // Direct-address moves through AL or AX that honour a segment override.
    case 0xA0: set_r8(0, byte_at(data_seg(DS), fetch16())); return true;
    case 0xA1: r[AX] = word_at(data_seg(DS), fetch16()); return true;
    case 0xA2: byte_at(data_seg(DS), fetch16()) = al(); return true;
    case 0xA3: set_word_at(data_seg(DS), fetch16(), r[AX]); return true;
    case 0xA4:
    case 0xA5:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD: {
      // The destination is always ES:DI and the source honours an override. df makes the step
      // negative. With rep, CX counts down to 0 and an initial 0 moves nothing; without rep the
      // body runs once.
      const bool wide = op & 1;
      const int step_size = (wide ? 2 : 1) * (df ? -1 : 1);
      do {
        if (rep && r[CX] == 0) break;
        if (op <= 0xA5) {
          if (wide)
            set_word_at(s[ES], r[DI], word_at(data_seg(DS), r[SI]));
          else
            byte_at(s[ES], r[DI]) = byte_at(data_seg(DS), r[SI]);
          r[SI] = uint16_t(r[SI] + step_size);
          r[DI] = uint16_t(r[DI] + step_size);
        } else if (op <= 0xAB) {
          if (wide)
            set_word_at(s[ES], r[DI], r[AX]);
          else
            byte_at(s[ES], r[DI]) = al();
          r[DI] = uint16_t(r[DI] + step_size);
        } else {
          if (wide)
            r[AX] = word_at(data_seg(DS), r[SI]);
          else
            set_r8(0, byte_at(data_seg(DS), r[SI]));
          r[SI] = uint16_t(r[SI] + step_size);
        }
        if (rep) --r[CX];
      } while (rep);
      return true;
    }
    case 0xA8: alu(ALU_AND, al(), fetch8(), false); return true;
    case 0xA9: alu(ALU_AND, r[AX], fetch16(), true); return true;
    case 0xC3: ip = pop(); return true;
    case 0xC6: {
      const operand o = decode(reg);
      set8(o, fetch8());
      return true;
    }
    case 0xC7: {
      const operand o = decode(reg);
      set16(o, fetch16());
      return true;
    }
    case 0xCD: {
      const uint8_t n = fetch8();
      // ip already points past the instruction when the hook runs, and a missing hook stops the
      // run.
      if (!on_interrupt || !on_interrupt(*this, n)) {
        why = "stopped";
        return false;
      }
      return true;
    }
    case 0xE2: {
      const int8_t rel = int8_t(fetch8());
      // CX is decremented first and flags are left alone, so CX 1 falls through and CX 0 loops
      // 65536 times.
      if (--r[CX] != 0) ip = uint16_t(ip + rel);
      return true;
    }
    case 0xE8: {
      const int16_t rel = int16_t(fetch16());
      // The pushed return address is the ip after the displacement.
      push(ip);
      ip = uint16_t(ip + rel);
      return true;
    }
    case 0xE9: {
      const int16_t rel = int16_t(fetch16());
      ip = uint16_t(ip + rel);
      return true;
    }
    case 0xEA: {
      // The offset comes before the segment in the instruction.
      const uint16_t off = fetch16();
      s[CS] = fetch16();
      ip = off;
      return true;
    }
    case 0xEB: {
      const int8_t rel = int8_t(fetch8());
      ip = uint16_t(ip + rel);
      return true;
    }
    case 0xF4: why = "halted"; return false;
    case 0xF6: {
      const operand o = decode(reg);
      // Only TEST with an imm8 (reg 0) is supported.
      if (reg != 0) return unknown(op);
      alu(ALU_AND, get8(o), fetch8(), false);
      return true;
    }
    case 0xFA: iflag = false; return true;
    case 0xFB: iflag = true; return true;
    case 0xFC: df = false; return true;
    case 0xFD: df = true; return true;
    case 0xFE:
    case 0xFF: {
      const operand o = decode(reg);
      // Only INC and DEC (reg 0 and 1) are supported; the other FF forms stop as unknown.
      if (reg > 1) return unknown(op);
      const bool wide = op == 0xFF;
      const bool carry = cf;
      const uint32_t res = alu(reg == 0 ? ALU_ADD : ALU_SUB, wide ? get16(o) : get8(o), 1, wide);
      cf = carry;
      set_zs(res, wide);
      if (wide)
        set16(o, uint16_t(res));
      else
        set8(o, uint8_t(res));
      return true;
    }
    default: return unknown(op);
  }
}
