-- Six million calls of a user function with three arguments.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function mix(a, b, c)
  return a + b - c
end

local function main()
  local start = clock()
  local total = 0
  for i = 1, 6000000 do
    total = mix(total, i, 1)
  end
  local elapsed = (clock() - start) * 1000
  print(total)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
