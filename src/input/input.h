// Input: keyboard state by PC scan code, the mouse block and the joystick.
#pragma once
#include <cstdint>

inline uint8_t kbdFLAGS[128];  // 1 while the key with that scan code is held
