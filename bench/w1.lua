-- W1: 32-bit wrapping arithmetic in a tight loop.
local s = 0
for i = 1, 100000000 do s = (s + i * 3 + s % 7) & 0xffffffff end
print(s)
