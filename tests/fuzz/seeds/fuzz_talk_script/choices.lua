g_ADVObject:setSelectMessage({'a', 'b', 3})
local r = g_ADVObject:getSelectResult()
g_ADVObject:clearSelectMessage()
g_ADVObject:wait(5)
