local e = DrawEffect(1)
local v = 'x' .. e
