// The engine's lock object and its fixed set of locks.
#pragma once

#include <mutex>

// A recursive lock: the thread that holds it may enter again.
class CCriticalSection {
public:
    CCriticalSection() = default;
    virtual ~CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

    // Holds the lock for a scope and leaves it on every way out, exceptions included.
    class LeaveOnUnwind {
    public:
        explicit LeaveOnUnwind(CCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
        ~LeaveOnUnwind() { m_cs.Leave(); }
        LeaveOnUnwind(const LeaveOnUnwind&) = delete;
        LeaveOnUnwind& operator=(const LeaveOnUnwind&) = delete;

    private:
        CCriticalSection& m_cs;
    };

private:
    std::recursive_mutex m_mutex;
};

// What each engine lock guards. MemoryAndLog is the innermost: nothing takes
// another engine lock while holding it.
enum class KestaLockId {
    FileSystem,
    Sound,
    Random,
    Camera,
    FontSprite,
    Texture,
    Sprite2D,
    Sprite3D,
    Surface,
    Line2D,
    Line3D,
    Point2D,
    Point3D,
    Primitive2D,
    Primitive3D,
    MemoryAndLog,
    FrameTiming,
    GridField,
    ShaderFx,
    Count
};

// The lock for `id`; all of them exist before main() runs and live until exit.
CCriticalSection& KestaLock(KestaLockId id);
