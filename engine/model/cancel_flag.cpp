/*
 * Keeps the engine's single cancel flag as a function-local static, cleared when first built.
 */
#include "engine/model/cancel_flag.h"

cancel_flag& engine_cancel_flag() {
  static cancel_flag flag{0};
  return flag;
}
