/*
 * Keeps the one font manager in a function-local static; a repeated Initialize leaves it in place,
 * and after Finalize the next Initialize makes a new one.
 */
#include "engine/gfx/KestaFont.h"

#include "engine/gfx/CFontMgr.h"
#include "engine/gfx/Kesta3D.h"

#include <memory>

namespace KestaFont {
namespace {

std::unique_ptr<CFontMgr>& Manager()
{
    static std::unique_ptr<CFontMgr> manager;
    return manager;
}

}  // namespace

bool Initialize()
{
    if (!Manager())
        Manager() = std::make_unique<CFontMgr>(Kesta3D::GetManagerDevice(), kStackCapacity);
    return true;
}

void Finalize() { Manager().reset(); }

CFontMgr* GetManager() { return Manager().get(); }

}  // namespace KestaFont
