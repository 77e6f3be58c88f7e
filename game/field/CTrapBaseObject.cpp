#include "game/field/CTrapBaseObject.h"

int32_t g_NextTrapIndex = 0;

CTrapBaseObject::CTrapBaseObject() : name("わな") {}

// The kinds' behaviour and drawing come with the trap work.
void CTrapBaseObject::Update() {}
void CTrapBaseObject::Draw() {}
void CTrapBaseObject::DrawInfo() {}
void CTrapBaseObject::Reset() {}
