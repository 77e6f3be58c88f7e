// The manager of the loaded models: it makes models from X files (loading
// each material's textures) and passes device loss and reset on to every
// model it holds.
#pragma once

#include "engine/core/CDeviceObjectMgr.h"

#include <cstddef>
#include <cstdint>

class CModel;

class CModelMgr : public CDeviceObjectMgr {
public:
    using CDeviceObjectMgr::CDeviceObjectMgr;

    // A new model with one reference, or null when the data cannot be read.
    virtual CModel* CreateFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor,
                                     int32_t formatCode, uint32_t colorKey);
    // The same from a file of the engine's file system; the model is named
    // with the path the file was found under.
    virtual CModel* CreateFromFile(const char* name, uint16_t major, uint16_t minor, int32_t formatCode,
                                   uint32_t colorKey);

private:
    // Creates the textures every material names; `fromMemory` takes the
    // memory variant's logging and also sets a texture that was not made.
    void LoadTextures(CModel* model, int32_t formatCode, uint32_t colorKey, bool fromMemory);
    // The texture loading and the closing lines of a creation; the model.
    CModel* Finish(CModel* model, int32_t formatCode, uint32_t colorKey, bool fromMemory);
};
