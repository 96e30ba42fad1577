-- The program of CompiledEvaluatorBench's Program cases in Lua, for the case Program/Lua: the
-- same ten assignments on every record of "subjects", the table kept as Lua tables of columns
-- (Group and Contribution read, the ten results written), run passes times over n records.
--
--     lua5.4 CompiledEvaluatorBench.lua n passes
--
-- prints the seconds of the passes (the records built before are not timed) and the sum of k
-- over the records after the last pass, which the benchmark compares with its own.

local n = tonumber(arg[1])
local passes = tonumber(arg[2])
if not n or not passes or n < 1 or passes < 1 then
  io.stderr:write("usage: lua5.4 CompiledEvaluatorBench.lua records passes\n")
  os.exit(2)
end

-- subjects in groups of four, with a contribution each (as the benchmark makes them)
local Group, Contribution = {}, {}
local A, B, C, D, E, F, G, H, Profit, K = {}, {}, {}, {}, {}, {}, {}, {}, {}, {}
for s = 1, n do
  Group[s] = (s - 1) // 4 + 1
  Contribution[s] = ((s - 1) * 37 % 21) + 0.0
  A[s], B[s], C[s], D[s], E[s] = 0.0, 0.0, 0.0, 0.0, 0.0
  F[s], G[s], H[s], Profit[s], K[s] = 0.0, 0.0, 0.0, 0.0, 0.0
end

local clock = os.clock
local started = clock()
for _ = 1, passes do
  for s = 1, n do
    local group, contribution = Group[s], Contribution[s]
    local a = contribution * 2 + 1
    local b
    if a > 10 then b = a - 10 else b = 10 - a end
    local c = a * b / (1 + group)
    local d
    if group == 1 then d = c else d = -c end
    local e = (a + b + c + d) / 4
    local f = e * e - a
    local g
    if f > 0 then g = f else g = 0.0 end
    local h = g + group * 3
    local profit = 20 - contribution + 0.4 * h
    local k = profit * 2
    A[s], B[s], C[s], D[s], E[s] = a, b, c, d, e
    F[s], G[s], H[s], Profit[s], K[s] = f, g, h, profit, k
  end
end
local seconds = clock() - started

local sum = 0.0
for s = 1, n do sum = sum + K[s] end
print(string.format("%.17g %.17g", seconds, sum))
