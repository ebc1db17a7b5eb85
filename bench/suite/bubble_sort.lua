-- Bubble sort of 3000 pseudo-random numbers, three times over.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local start = clock()
  local size = 3000
  local values = {}
  local seed = 1
  local weighted = 0
  for _ = 1, 3 do
    for i = 1, size do
      seed = (seed * 75 + 74) % 65537
      values[i] = seed
    end
    for last = size - 1, 1, -1 do
      for j = 1, last do
        if values[j] > values[j + 1] then
          local swap = values[j]
          values[j] = values[j + 1]
          values[j + 1] = swap
        end
      end
    end
    for i = 1, size do
      weighted = weighted + (i - 1) * values[i]
    end
  end
  local elapsed = (clock() - start) * 1000
  print(values[1])
  print(values[size])
  print(weighted)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
