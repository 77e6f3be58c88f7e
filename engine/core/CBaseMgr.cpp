/*
 * Owns engine objects from their registration to the manager's release, and finds those that can
 * be shared by name. FileKey and ArchiveImageKey build the names that ConstructShared looks up
 * through FindObjectByName before it makes a new object. The destructor lets go of the objects
 * first and the device last.
 */
#include "engine/core/CBaseMgr.h"

#include "engine/core/CDeviceObject.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaSjis.h"

#include <cstdio>

CBaseMgr::CBaseMgr(IKestaDevice* device) : m_device(device)
{
    if (m_device)
        m_device->AddRef();
}

CBaseMgr::~CBaseMgr()
{
    for (CBaseObject* object = GetTop(); object;) {
        // Read before the release, which may delete the object and its links with it.
        CBaseObject* next = GetNext(object);
        object->Release();
        object = next;
    }
    // What is still listed outlives this manager: unlink it so that its
    // later release does not reach back into freed memory.
    while (CBaseObject* survivor = GetTop()) {
        Erase(survivor);
        if (auto* deviceObject = dynamic_cast<CDeviceObject*>(survivor))
            deviceObject->ForgetManager();
    }
    if (m_device)
        m_device->Release();
    m_device = nullptr;
}

// *device is written either way, so a caller that gets false also gets null.
bool CBaseMgr::GetDevice(IKestaDevice** device)
{
    *device = m_device;
    if (!m_device)
        return false;
    m_device->AddRef();
    return true;
}

IKestaDevice* CBaseMgr::GetDevicePointer() { return m_device; }

void* CBaseMgr::GetFocusWindow() { return m_device ? m_device->GetFocusWindow() : nullptr; }

void CBaseMgr::OnLostDevice() {}

void CBaseMgr::OnResetDevice() {}

CBaseObject* CBaseMgr::FindObjectByName(const char* name)
{
    for (CBaseObject* object = GetTop(); object; object = GetNext(object))
        if (Kesta::EqualsIgnoreCaseSjis(object->GetName(), name)) {
            object->AddRef();
            return object;
        }
    return nullptr;
}

bool CBaseMgr::FileKey(const char* file, char (&key)[kNameSize])
{
    char path[KestaFile::kMaxPath];
    key[0] = '\0';
    if (!file || !KestaFile::ResolvePath(path, file))
        return false;
    std::snprintf(key, sizeof key, "%s", path);
    return true;
}

bool CBaseMgr::ArchiveImageKey(const char* archive, const char* image, char (&key)[kNameSize])
{
    char path[KestaFile::kMaxPath];
    key[0] = '\0';
    if (!archive || !image || !KestaFile::ResolvePath(path, archive))
        return false;
    const int length = std::snprintf(key, sizeof key, "%s[%s]", path, image);
    // snprintf returns the length of the uncut key: 259 characters still fit beside the
    // terminator, 260 do not.
    return length >= 0 && static_cast<size_t>(length) < sizeof key;
}
