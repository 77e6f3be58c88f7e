// X files: the reader of the retained-mode model format, versions 0302 and
// 0303, in text ("txt ") and binary ("bin ") form with 32- or 64-bit
// floats. Compressed forms ("tzip", "bzip") are refused.
//
// An XFile holds the registered templates: the standard ones (Frame, Mesh,
// AnimationSet, ... and the three skinning templates) come with
// RegisterStandardTemplates; a file may declare more. Load parses a whole
// memory block into an XFileEnum: the top-level data objects in file order,
// each with its template, name, children and data.
//
// Data is laid out flat in member order, arrays and nested templates
// included: WORD/SWORD 2 bytes, DWORD/SDWORD 4, FLOAT 4 (64-bit floats of a
// file are narrowed), DOUBLE 8, CHAR/UCHAR/BYTE 1, strings as a `const
// char*` into the object (valid while the enumeration lives). So a
// FrameTransformMatrix is 64 bytes.
//
// A child `{ name }` is a reference to a named data object of the file; it
// is reported as such and not owned, so walking only owned children visits
// every object once. Everything is checked while parsing: a load either
// gives the whole tree or fails with a message and gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct XGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const XGuid& other) const;
    bool operator!=(const XGuid& other) const { return !(*this == other); }
    // "3D82AB46-62DA-11CF-AB39-0020AF71E433"; false when it is not one.
    static bool Parse(const char* text, size_t length, XGuid* out);
    std::string ToString() const;
};

// Template identities of the standard templates.
namespace xguid {
extern const XGuid Header, Vector, Coords2d, Matrix4x4, ColorRGBA, ColorRGB, IndexedColor;
extern const XGuid TextureFilename, Material, MeshFace, MeshTextureCoords, MeshNormals;
extern const XGuid MeshVertexColors, MeshMaterialList, Mesh, FrameTransformMatrix, Frame;
extern const XGuid FloatKeys, TimedFloatKeys, AnimationKey, AnimationOptions, Animation;
extern const XGuid AnimationSet, AnimTicksPerSecond, XSkinMeshHeader, VertexDuplicationIndices;
extern const XGuid SkinWeights;
}  // namespace xguid

// Deepest nesting of data objects (and of templates within templates).
constexpr int kXMaxDepth = 64;

class XFileData {
public:
    const XGuid& GetType() const { return type_; }
    const std::string& GetTemplateName() const { return templateName_; }
    // Empty when the object has no name.
    const std::string& GetName() const { return name_; }
    const std::vector<uint8_t>& GetData() const { return data_; }

    size_t GetChildCount() const { return children_.size(); }
    const XFileData* GetChild(size_t index) const;
    bool IsReference(size_t index) const;

private:
    friend class XFileParser;
    struct Child {
        std::unique_ptr<XFileData> owned;
        const XFileData* target = nullptr;
        std::string refName;
        XGuid refId;
        bool refHasId = false;
    };
    XGuid type_;
    std::string templateName_;
    std::string name_;
    XGuid id_;
    bool hasId_ = false;
    std::vector<uint8_t> data_;
    std::vector<std::string> strings_;
    std::vector<std::pair<size_t, size_t>> stringSlots_;  // data offset, string index
    std::vector<Child> children_;
};

class XFileEnum {
public:
    size_t GetChildCount() const { return objects_.size(); }
    const XFileData* GetChild(size_t index) const;

private:
    friend class XFileParser;
    std::vector<std::unique_ptr<XFileData>> objects_;
};

struct XTemplate;

class XFile {
public:
    XFile();
    ~XFile();
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;

    // Our definitions of the standard templates, and of the three skinning
    // templates, as text. Each registration takes one of them.
    static const char* StandardTemplates();
    static const char* SkinTemplates();

    // Registers the templates of an X file (a header and template
    // declarations). On failure nothing is registered and error says why.
    bool RegisterTemplates(const void* data, size_t size, std::string* error);
    bool RegisterStandardTemplates(std::string* error);

    // Parses a whole file. Templates it declares are known to this load only.
    std::unique_ptr<XFileEnum> Load(const void* data, size_t size, std::string* error) const;

    size_t GetTemplateCount() const { return templates_.size(); }

private:
    std::vector<std::shared_ptr<const XTemplate>> templates_;
};

}  // namespace plat
