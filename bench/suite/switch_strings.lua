-- A switch on strings: a list of words run through a chain of cases.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local start = clock()
  local words = {"north", "south", "east", "west", "up", "down", "left", "right", "forward", "back"}
  local score, other = 0, 0
  for _ = 1, 1000000 do
    for k = 1, #words do
      local word = words[k]
      if word == "north" then
        score = score + 1
      elseif word == "south" then
        score = score + 2
      elseif word == "east" then
        score = score + 3
      elseif word == "west" then
        score = score + 4
      elseif word == "up" then
        score = score + 5
      elseif word == "down" then
        score = score + 6
      elseif word == "left" then
        score = score + 7
      elseif word == "right" then
        score = score + 8
      else
        other = other + 1
      end
    end
  end
  local elapsed = (clock() - start) * 1000
  print(score)
  print(other)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
