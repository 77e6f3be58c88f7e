// The handle module of the 3D font sprites: the one CFontSprite3DMgr, made
// when the engine starts and destroyed (with every font sprite it still
// lists) when it shuts down. Fonts pass no device loss on and the kind has
// no lock; engine code creates through GetManager (null outside Initialize
// and Finalize). The game makes no 3D font sprite.
#pragma once

class CFontSprite3DMgr;

namespace KestaFontSprite3D {

bool Initialize();
void Finalize();
CFontSprite3DMgr* GetManager();

}  // namespace KestaFontSprite3D
