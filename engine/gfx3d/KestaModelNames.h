// The type tags of the model classes. A typed element query accepts exactly
// one of these objects, told apart by address; the texts are never compared.
#pragma once

#include "engine/core/KestaName32.h"

extern const KestaName32 g_KestaMeshName;
extern const KestaName32 g_KestaFrameName;
extern const KestaName32 g_KestaMaterialName;
extern const KestaName32 g_KestaAnimationSetName;

// Whether `tag` is the tag object `accepted` itself.
inline bool KestaIsSameName(const KestaName32* tag, const KestaName32& accepted) { return tag == &accepted; }
