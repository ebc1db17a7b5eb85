-- Recursive Fibonacci: about 18 million calls.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function fib(n)
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end

local function main()
  local start = clock()
  local result = fib(34)
  local elapsed = (clock() - start) * 1000
  print(result)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
