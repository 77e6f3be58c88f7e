g_ADVObject:active('ann', 4, nil)
