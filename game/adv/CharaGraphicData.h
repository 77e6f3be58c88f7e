// The picture records of a talk character, one per image of its setting
// files: the old format is a sheet of whole pictures, the new format a body
// picture with a separate sheet of faces composed onto it.
#pragma once

#include <cstdint>

class CTexture;

class ICharaGraphicData {
public:
    virtual ~ICharaGraphicData() = default;
    virtual int32_t getFaceStartNum() const { return faceStartNum; }
    virtual int32_t getFaceNum() const { return faceNum; }
    // True when the record's faces include `face`.
    bool coversFace(int32_t face) const
    {
        return int64_t{face} >= faceStartNum && int64_t{face} < int64_t{faceStartNum} + faceNum;
    }

    CTexture* image = nullptr;  // old: the sheet of pictures; new: the body picture
    int32_t width = 0;
    int32_t height = 0;
    int32_t sideFaceNum = 1;  // pictures or faces per sheet row, never below 1
    int32_t centerX = 0;
    int32_t faceNum = 0;
    int32_t faceStartNum = 0;

protected:
    ICharaGraphicData() = default;
};

struct stNewFormatCharaGraphicData : ICharaGraphicData {
    CTexture* faceImage = nullptr;
    int32_t faceX = 0;
    int32_t faceY = 0;
    int32_t faceWidth = 0;
    int32_t faceHeight = 0;
};

struct stOldFormatCharaGraphicData : ICharaGraphicData {};

// Format marks kept beside each record.
enum CharaGraphicFormat : int32_t {
    CHARA_FORMAT_OLD = 0,
    CHARA_FORMAT_NEW = 1,
};
