/*
 * Defines the four model type tags once, so each has one program-wide address.
 */
#include "engine/gfx3d/KestaModelNames.h"

const KestaName32 g_KestaMeshName("LibModel::CBaseMesh");
const KestaName32 g_KestaFrameName("LibModel::CFrame");
const KestaName32 g_KestaMaterialName("LibModel::CMaterial");
const KestaName32 g_KestaAnimationSetName("LibModel::AnimasionSet");
