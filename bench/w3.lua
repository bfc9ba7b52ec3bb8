-- W3: sieve of Eratosthenes up to 10,000,000 over an integer array, three times.
local N = 10000000
local count
for _ = 1, 3 do
  local a = {}
  for i = 1, N do a[i] = 1 end
  a[1] = 0
  local i = 2
  while i * i <= N do
    if a[i] == 1 then
      for j = i * i, N, i do a[j] = 0 end
    end
    i = i + 1
  end
  count = 0
  for k = 1, N do count = count + a[k] end
end
print(count)
