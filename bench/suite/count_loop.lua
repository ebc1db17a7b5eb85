-- A counting loop with integer arithmetic.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local start = clock()
  local total = 0
  for i = 1, 15000000 do
    total = total + i * 3 - 2
  end
  local elapsed = (clock() - start) * 1000
  print(total)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
