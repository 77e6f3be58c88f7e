/*
 * Turns the object tree of an X file into a CModel with frames, meshes, materials and animations.
 * LoadFromFile reads the bytes and hands them to LoadFromMemory, which parses them, makes a fresh
 * model and lets ReadRoot descend through the objects. The walk counts frames and meshes in
 * members, and those counts go to CollectFrames and CollectMeshes afterwards. LinkBones uses the
 * arrays the model then offers, so it has to run after both. The caller fetches the result with
 * GetModel, which adds a reference, so the loader may be destroyed while the model lives on.
 */
#include "engine/gfx3d/CModelLoader.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx3d/CAnimation.h"
#include "engine/gfx3d/CBoneMesh.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/CMaterial.h"
#include "engine/gfx3d/CMesh.h"
#include "engine/gfx3d/CModel.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "platform/PlatMath.h"
#include "platform/XFile.h"
#include "platform/XMesh.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Leaves room for a terminating zero, which is why NameOf cuts at one less.
constexpr size_t kNameBuffer = 64;

// The object's name cut to 63 bytes, or `fallback` when it has none.
std::string NameOf(const plat::XFileData& data, const char* fallback)
{
    const std::string& name = data.GetName();
    return name.empty() ? std::string(fallback) : name.substr(0, kNameBuffer - 1);
}

void LogMemoryFailure()
{
    KestaLog::PrintRed("メモリの確保に失敗");
    KestaLog::NewLine();
}

// A key set read from an AnimationKey: times and a fixed number of values per key.
struct KeySet {
    uint32_t type = 0;
    std::vector<float> times;
    std::vector<float> values;
    uint32_t width = 0;
};

// Copies the bytes instead of casting the pointer, because key data has no guaranteed alignment.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Parses the flat data (type, count, then per key: time, value count and
// values). An empty set, a value count other than the type's, times out of
// order or data that ends early give false and a reason.
bool ParseKeys(const std::vector<uint8_t>& data, KeySet* out, const char** reason)
{
    // Values per key, indexed by key type. The 0 marks type 3 as unsupported, and the check below
    // relies on it.
    static const uint32_t kWidths[5] = {4, 3, 3, 0, 16};
    const size_t size = data.size();
    if (size < 8) {
        *reason = "データが短すぎます";
        return false;
    }
    out->type = ReadU32(data.data());
    const uint32_t count = ReadU32(data.data() + 4);
    // The range test comes first so that the table is not indexed past its fifth entry.
    if (out->type > 4 || kWidths[out->type] == 0) {
        *reason = "キーの種類に対応していません";
        return false;
    }
    out->width = kWidths[out->type];
    if (count == 0) {
        *reason = "キーがありません";
        return false;
    }
    // A key is a 4-byte time, a 4-byte value count and the values: 24 bytes for type 0, 20 for
    // types 1 and 2, 72 for type 4.
    const size_t keyBytes = 8 + 4 * size_t(out->width);
    // Dividing the bytes present avoids multiplying by an unchecked count, and doing it before the
    // reserves keeps a false count from asking for a huge allocation. With 68 bytes and a width of
    // 3, (68 - 8) / 20 = 3 keys fit, so a count of 4 is refused. Extra bytes at the end are
    // ignored.
    if ((size - 8) / keyBytes < count) {
        *reason = "データが短すぎます";
        return false;
    }
    out->times.reserve(count);
    out->values.reserve(size_t(count) * out->width);
    const uint8_t* p = data.data() + 8;
    for (uint32_t k = 0; k < count; ++k, p += keyBytes) {
        if (ReadU32(p + 4) != out->width) {
            *reason = "キーの値の数が種類に合いません";
            return false;
        }
        const float time = float(ReadU32(p));
        // Equal times pass and only a step backwards is refused. The last time is therefore also
        // the greatest, which ReadAnimationKey relies on.
        if (!out->times.empty() && time < out->times.back()) {
            *reason = "キーの時間が順に並んでいません";
            return false;
        }
        out->times.push_back(time);
        for (uint32_t i = 0; i < out->width; ++i) {
            float v;
            std::memcpy(&v, p + 8 + 4 * i, 4);
            // One NaN or infinity refuses the whole set, so the curves and the matrix split in
            // ApplyKeys work on finite input.
            if (!std::isfinite(v)) {
                *reason = "キーの値が数ではありません";
                return false;
            }
            out->values.push_back(v);
        }
    }
    return true;
}

// A curve of the keys' value `component`; -1 when it cannot be made.
int32_t MakeCurve(const KeySet& keys, const std::vector<float>& values, uint32_t width, uint32_t component)
{
    const uint32_t count = uint32_t(keys.times.size());
    const int32_t curve = KestaAnimation::Create(count);
    if (curve < 0)
        return -1;
    // Picks one component out of interleaved values: with a width of 6 and component 3, key 2
    // reads values[15].
    for (uint32_t i = 0; i < count; ++i)
        KestaAnimation::SetKey(curve, i, keys.times[i], values[size_t(i) * width + component], false, false, 0, 0);
    return curve;
}

// Makes three curves from neighbouring components, starting at `first`. A curve that could not be
// made is passed on as -1.
void SetTriple(CAnimation* animation, const KeySet& keys, const std::vector<float>& values, uint32_t width,
               uint32_t first, bool scale)
{
    const int32_t x = MakeCurve(keys, values, width, first), y = MakeCurve(keys, values, width, first + 1),
                  z = MakeCurve(keys, values, width, first + 2);
    if (scale)
        animation->SetScaleCurves(x, y, z);
    else
        animation->SetPositionCurves(x, y, z);
}

// The rotation key curve: time -> key index.
void SetRotations(CAnimation* animation, const KeySet& keys, const std::vector<plat::Quaternion>& rotations)
{
    // The curve carries key numbers, not rotations: keys at times 0, 10 and 30 get the values 0, 1
    // and 2, which number the entries of the rotation array handed over below. Both must keep the
    // same order.
    std::vector<float> index(keys.times.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = float(i);
    animation->SetRotationKeyCurve(MakeCurve(keys, index, 1, 0));
    animation->SetRotationKeys(rotations.data(), uint32_t(rotations.size()));
}

// Expects a set that ParseKeys accepted, so after types 1, 2 and 0 are handled only type 4 can
// reach the matrix part.
void ApplyKeys(CAnimation* animation, const KeySet& keys)
{
    const size_t count = keys.times.size();
    if (keys.type == 1 || keys.type == 2) {
        SetTriple(animation, keys, keys.values, 3, 0, keys.type == 1);
        return;
    }
    std::vector<plat::Quaternion> rotations(count);
    if (keys.type == 0) {
        for (size_t i = 0; i < count; ++i) {
            const float* v = &keys.values[i * 4];
            // The file puts the real part first, so it moves to the end. The other three change
            // sign, which inverts a unit rotation: (0.8, 0.6, 0, 0) becomes {-0.6, 0, 0, 0.8}.
            rotations[i] = {-v[1], -v[2], -v[3], v[0]};
        }
        SetRotations(animation, keys, rotations);
        return;
    }
    // Matrix keys: translation, axis lengths and rotation of each matrix.
    std::vector<float> split(count * 6);
    // Each key fills six floats of `split`: the translation in 0 to 2 and the axis lengths in 3 to
    // 5. The SetTriple calls below depend on this layout with their width of 6 and their starts at
    // 0 and 3.
    for (size_t i = 0; i < count; ++i) {
        plat::Matrix m;
        std::memcpy(&m, &keys.values[i * 16], sizeof m);
        float* s = &split[i * 6];
        for (int axis = 0; axis < 3; ++axis) {
            s[axis] = m.m[3][axis];
            s[3 + axis] = std::sqrt(m.m[axis][0] * m.m[axis][0] + m.m[axis][1] * m.m[axis][1] +
                                    m.m[axis][2] * m.m[axis][2]);
            // Dividing by the length takes the scale out of the row: (0, 2, 0) gives a scale of 2
            // and becomes (0, 1, 0). A row of zeros is left alone, since dividing by its length
            // would produce NaN.
            if (s[3 + axis] > 0.0f)
                for (int c = 0; c < 3; ++c)
                    m.m[axis][c] /= s[3 + axis];
        }
        // With scale and translation gone, only the rotation is left to convert.
        m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
        plat::QuaternionRotationMatrix(&rotations[i], &m);
    }
    SetTriple(animation, keys, split, 6, 0, false);
    SetTriple(animation, keys, split, 6, 3, true);
    SetRotations(animation, keys, rotations);
}

}  // namespace

CModelLoader::~CModelLoader()
{
    // The sets belong to the model (or were released with it).
    while (CBaseObject* set = m_sets.GetTop())
        m_sets.Erase(set);
    ReleaseModel();
}

// Clears the pointer as well, so that a later call or the destructor does not release the same
// reference twice.
void CModelLoader::ReleaseModel()
{
    if (m_model)
        m_model->Release();
    m_model = nullptr;
}

// The result points into `name` and lives only as long as it does. A name without a separator
// comes back whole, and one that ends in a separator gives an empty string.
const char* CModelLoader::ShortTextureName(const char* name)
{
    const char* cut = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            cut = p + 1;
    return cut;
}

CFrame* CModelLoader::NewFrame()
{
    CFrame* frame = new (std::nothrow) CFrame;
    if (!frame) {
        LogMemoryFailure();
        return nullptr;
    }
    // This count is what CollectFrames later receives, so a frame that joins the tree has to be
    // made here.
    ++m_frameCount;
    return frame;
}

// Takes the top-level objects in file order and passes over types it does not know. When memory
// runs out for one object, that object is skipped and the loop goes on.
bool CModelLoader::ReadRoot(const plat::XFileEnum& file)
{
    bool hasRoot = false;
    for (size_t i = 0; i < file.GetChildCount(); ++i) {
        const plat::XFileData& data = *file.GetChild(i);
        if (data.GetType() == plat::xguid::Frame) {
            CFrame* frame = NewFrame();
            if (!frame)
                continue;
            if (ReadFrame(data, frame)) {
                m_model->AddRootFrame(frame);
                hasRoot = true;
            } else {
                frame->Release();
            }
        } else if (data.GetType() == plat::xguid::Mesh) {
            // A top-level mesh needs a frame to hang on. If no root frame was added before it, an
            // empty one is made; otherwise the mesh goes to the model's root frame.
            if (!hasRoot) {
                CFrame* frame = NewFrame();
                if (!frame)
                    continue;
                m_model->AddRootFrame(frame);
                frame->SetName("FRAME_ROOT");
                hasRoot = true;
            }
            ++m_meshCount;
            ReadMesh(data, m_model->GetRootFrame());
        } else if (data.GetType() == plat::xguid::AnimationSet) {
            CAnimationSet* set = new (std::nothrow) CAnimationSet;
            if (!set) {
                LogMemoryFailure();
                continue;
            }
            // The set is listed before it is read, so it stays in m_sets even if ReadAnimationSet
            // stops early.
            m_sets.InsertTail(set);
            ReadAnimationSet(data, set);
        }
    }
    return true;
}

// Recurses depth first: an inner frame is added to its parent after its own subtree has been read.
// References are skipped, so an object defined elsewhere is not read again here.
bool CModelLoader::ReadFrame(const plat::XFileData& data, CFrame* frame)
{
    frame->SetName(NameOf(data, "NO_NAME").c_str());
    for (size_t i = 0; i < data.GetChildCount(); ++i) {
        if (data.IsReference(i))
            continue;
        const plat::XFileData& child = *data.GetChild(i);
        if (child.GetType() == plat::xguid::FrameTransformMatrix) {
            ReadFrameMatrix(child, frame);
        } else if (child.GetType() == plat::xguid::Frame) {
            CFrame* inner = NewFrame();
            if (!inner)
                continue;
            if (ReadFrame(child, inner))
                frame->AddChildFrame(inner);
            else
                inner->Release();
        } else if (child.GetType() == plat::xguid::Mesh) {
            // Counted before the read, so m_meshCount is an upper bound and includes meshes that
            // ReadMesh leaves out.
            ++m_meshCount;
            ReadMesh(child, frame);
        }
    }
    return true;
}

bool CModelLoader::ReadFrameMatrix(const plat::XFileData& data, CFrame* frame)
{
    const std::vector<uint8_t>& bytes = data.GetData();
    // Only data of exactly 64 bytes is taken. With another size the frame keeps the matrix it had
    // and the walk goes on.
    if (bytes.size() == 16 * sizeof(float)) {
        float floats[16];
        std::memcpy(floats, bytes.data(), sizeof floats);
        frame->SetMatrix(floats);
    }
    return true;
}

// Makes a CMesh, or a CBoneMesh when the source has bones, fills it and gives it to the frame.
// Failures end here without a result, so the caller simply continues with the next object.
void CModelLoader::ReadMesh(const plat::XFileData& data, CFrame* frame)
{
    const std::string name = NameOf(data, "NO_NAME");
    KestaLog::PrintBlue("<--- メッシュのロード [ %s ]", name.c_str());
    KestaLog::NewLine();
    plat::XMesh source;
    std::string error;
    if (!plat::LoadMeshFromX(data, &source, &error)) {
        KestaLog::PrintRed("メッシュのロードに失敗 [ %s ]", error.c_str());
        KestaLog::NewLine();
        return;
    }
    const size_t bones = source.bones.size();
    // Checked before a mesh object exists, so there is nothing to release: 48 bones pass, 49 are
    // refused.
    if (bones > kMaxBones) {
        KestaLog::PrintRed("１つのメッシュに使えるボーン数は %d までです", int(kMaxBones));
        KestaLog::NewLine();
        return;
    }
    CBaseMesh* mesh = bones == 0 ? static_cast<CBaseMesh*>(new (std::nothrow) CMesh(m_shaderMajor, m_shaderMinor))
                                 : new (std::nothrow) CBoneMesh(m_shaderMajor, m_shaderMinor);
    if (!mesh) {
        LogMemoryFailure();
        return;
    }
    mesh->SetName(name.c_str());
    bool loaded = ReadMaterials(mesh, source);
    if (loaded)
        loaded = bones == 0 ? static_cast<CMesh*>(mesh)->LoadMesh(source)
                            : static_cast<CBoneMesh*>(mesh)->LoadMesh(source);
    // A frame holds one mesh. A second one for the same frame is released here, like a mesh that
    // failed to load or has no frame.
    if (!loaded || !frame || frame->GetMesh()) {
        mesh->Release();
        return;
    }
    frame->SetMesh(mesh);
    KestaLog::PrintGreen("Complete --->");
    KestaLog::NewLine();
}

bool CModelLoader::ReadMaterials(CBaseMesh* mesh, const plat::XMesh& source)
{
    // A mesh without materials gets one default material, so that every
    // range it draws has one.
    const size_t count = source.materials.empty() ? 1 : source.materials.size();
    for (size_t i = 0; i < count; ++i) {
        CMaterial* material = new (std::nothrow) CMaterial;
        if (!material) {
            LogMemoryFailure();
            return false;
        }
        // The default material of a mesh without any skips this block and keeps the state its
        // constructor gave it.
        if (!source.materials.empty()) {
            const plat::XMeshMaterial& m = source.materials[i];
            KestaMaterialColor color{};
            color.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
            color.specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
            color.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
            color.power = m.power;
            if (!m.texture.empty()) {
                material->SetTextureName(0, ShortTextureName(m.texture.c_str()));
                // A textured material gets a white diffuse colour in place of the file's, while
                // its alpha is kept.
                color.diffuse.r = color.diffuse.g = color.diffuse.b = 1.0f;
            }
            // Has to follow the texture step, because ambient derives from the final diffuse: a
            // textured material gets 0.3 per channel, an untextured one with 0.5 gets 0.15.
            color.ambient = {0.3f * color.diffuse.r, 0.3f * color.diffuse.g, 0.3f * color.diffuse.b, color.diffuse.a};
            material->SetMaterial(color);
        }
        mesh->AddChild(material);
    }
    return true;
}

bool CModelLoader::AddNormals(plat::XMesh& mesh)
{
    if (!(mesh.fvf & plat::FVF_NORMAL))
        plat::ComputeNormals(&mesh);
    return true;
}

bool CModelLoader::ReadAnimationSet(const plat::XFileData& data, CAnimationSet* set)
{
    set->SetName(NameOf(data, "").c_str());
    for (size_t i = 0; i < data.GetChildCount(); ++i) {
        if (data.IsReference(i) || data.GetChild(i)->GetType() != plat::xguid::Animation)
            continue;
        CAnimation* animation = new (std::nothrow) CAnimation;
        if (!animation) {
            LogMemoryFailure();
            return false;
        }
        // Added before its keys are read, so the set holds the animation even when every key is
        // skipped.
        set->AddChild(animation);
        ReadAnimation(*data.GetChild(i), animation, set);
    }
    return true;
}

bool CModelLoader::ReadAnimationKey(const plat::XFileData& data, CAnimation* animation, uint32_t* longest)
{
    KeySet keys;
    const char* reason = "";
    // ParseKeys can leave `keys` half filled when it fails, so nothing is applied until it has
    // returned true.
    if (!ParseKeys(data.GetData(), &keys, &reason)) {
        KestaLog::PrintRed("アニメーションキーを読み飛ばします [ %s ] [ %s ]", animation->GetName(), reason);
        KestaLog::NewLine();
        return false;
    }
    ApplyKeys(animation, keys);
    const uint32_t last = uint32_t(keys.times.back());
    // Keeps the maximum over the animation's keys: a key set ending at 100 raises 80 to 100, one
    // ending at 60 changes nothing.
    if (last > *longest)
        *longest = last;
    return true;
}

bool CModelLoader::ReadAnimation(const plat::XFileData& data, CAnimation* animation, CAnimationSet* set)
{
    uint32_t longest = 0;
    for (size_t i = 0; i < data.GetChildCount(); ++i) {
        const plat::XFileData& child = *data.GetChild(i);
        // A reference gives the animation the name of the object it points to; in X files that is
        // the frame to move. Of the other children only unnamed keys are read.
        if (data.IsReference(i)) {
            animation->SetName(child.GetName().c_str());
        } else if (child.GetType() == plat::xguid::AnimationKey && child.GetName().empty()) {
            ReadAnimationKey(child, animation, &longest);
        }
    }
    // Called once per animation with that animation's own last key time, or 0 when it had no
    // readable key.
    set->SetLength(longest);
    return true;
}

// Runs after the whole walk because a bone's frame may stand later in the file than the mesh that
// uses it.
void CModelLoader::LinkBones()
{
    CBaseMesh** meshes = m_model->GetMeshArray();
    for (uint32_t m = 0; m < m_model->GetMeshCount(); ++m)
        meshes[m]->LinkBones(m_model->GetFrameArray(), m_model->GetFrameCount());
}

bool CModelLoader::LoadFromFile(const char* name, uint16_t major, uint16_t minor, CBaseMgr* manager)
{
    KestaFileHandle* file = KestaFile::Open(name, true);
    if (!file) {
        KestaLog::Print("} : ");
        KestaLog::PrintRed("ファイルが読み込めませんでした");
        KestaLog::NewLine();
        return false;
    }
    const uint32_t size = KestaFile::GetSize(file);
    Kesta::MemPtr<uint8_t> bytes(static_cast<uint8_t*>(Kesta::MemAlloc(size)));
    // A short read counts as a failure, and so does a failed allocation. The file is closed before
    // the result is tested, so both outcomes close it.
    const bool read = bytes && KestaFile::Read(file, size, bytes.get()) == size;
    KestaFile::Close(file);
    if (!read) {
        KestaLog::Print("} : ");
        KestaLog::PrintRed("ファイルが読み込めませんでした");
        KestaLog::NewLine();
        return false;
    }
    const bool loaded = LoadFromMemory(bytes.get(), size, major, minor, manager);
    char path[1024] = {};
    if (m_model && KestaFile::ResolvePath(path, name))
        m_model->SetName(path);
    return loaded;
}

bool CModelLoader::LoadFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor,
                                  CBaseMgr* manager)
{
    m_shaderMajor = major;
    m_shaderMinor = minor;
    plat::XFile file;
    std::string error;
    // The templates describe the object types, so both sets must be registered before the data is
    // loaded.
    if (!file.RegisterTemplates(plat::XFile::StandardTemplates(), std::strlen(plat::XFile::StandardTemplates()),
                                &error)) {
        KestaLog::PrintRed("D3DRMテンプレートの登録に失敗 [ %s ]", error.c_str());
        KestaLog::NewLine();
        return false;
    }
    if (!file.RegisterTemplates(plat::XFile::SkinTemplates(), std::strlen(plat::XFile::SkinTemplates()), &error)) {
        KestaLog::PrintRed("D3D8テンプレートの登録に失敗 [ %s ]", error.c_str());
        KestaLog::NewLine();
        return false;
    }
    std::unique_ptr<plat::XFileEnum> objects = data ? file.Load(data, size, &error) : nullptr;
    if (!objects) {
        KestaLog::PrintRed("列挙オブジェクトの作成に失敗 / ファイルがないか無効な可能性があります [ %s ]",
                           error.c_str());
        KestaLog::NewLine();
        return false;
    }
    // An earlier model is given up only now that the new data has parsed.
    ReleaseModel();
    m_model = new (std::nothrow) CModel(manager);
    if (!m_model) {
        LogMemoryFailure();
        return false;
    }
    m_frameCount = 0;
    m_meshCount = 0;
    ReadRoot(*objects);
    // A file without frames or meshes leaves the model without a root frame, and the load still
    // succeeds.
    if (CFrame* root = m_model->GetRootFrame())
        root->LogTree();
    m_model->CollectFrames(m_frameCount);
    m_model->CollectMeshes(m_meshCount);
    // The sets must reach the model before BindAnimations can work on them.
    m_model->SetAnimationSets(m_sets);
    m_model->BindAnimations();
    LinkBones();
    CMatrix identity;
    identity.Identity();
    // The first pose is set before UpdateMatrix, so that the matrices are worked out from it,
    // starting from an identity parent.
    m_model->Animate(0.0f, 0.0f, 1);
    m_model->UpdateMatrix(identity);
    return true;
}

// On false `*out` is left untouched. On true the caller owns one reference, apart from the one the
// loader keeps.
bool CModelLoader::GetModel(CModel** out)
{
    if (!m_model)
        return false;
    m_model->AddRef();
    *out = m_model;
    return true;
}
