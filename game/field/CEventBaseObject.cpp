#include "game/field/CEventBaseObject.h"

CEventBaseObject::CEventBaseObject() : name("イベント") {}

// The slide's frames, the kinds' triggers and the drawing come with the
// map-event work.
void CEventBaseObject::UpdateSlide() {}

void CEventBaseObject::StartSlide(int32_t direction, int32_t cells)
{
    slideDir = direction;
    slideFrame = 0;
    slideCells = cells;
}

void CEventBaseObject::Activate() {}
void CEventBaseObject::Rearm() {}
void CEventBaseObject::Update() {}
void CEventBaseObject::Draw() {}
void CEventBaseObject::DrawInfo() {}
