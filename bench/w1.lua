-- W1: 32-bit wrapping arithmetic in a tight loop. s stays unsigned here
-- (0 .. 2^32-1), while the program image's s is a signed 32-bit word whose
-- s % 7 turns negative once s does, so the two checksums differ: the image
-- prints -1332488568, which C's signed arithmetic confirms.
local s = 0
for i = 1, 100000000 do s = (s + i * 3 + s % 7) & 0xffffffff end
print(s)
