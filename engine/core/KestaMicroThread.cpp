/*
 * Keeps a fixed table of 33 entries, the last of them for the main thread, and links the live ones
 * into a ring. StartMain marks the main entry alive and has UpdateList build the links; GetNext
 * then follows them. Ending an entry means clearing its alive flag, which is what IsAnyRunning and
 * IsAlive read. The table has no lock of its own.
 */
#include "engine/core/KestaMicroThread.h"

#include "engine/core/KestaLog.h"

#include <pthread.h>

namespace KestaMicroThread {
namespace {

constexpr int32_t kEntryCount = kThreadCount + 1;

struct Entry {
    bool alive = false;
    int32_t next = -1;
    int32_t previous = -1;
    pthread_t thread{};
};

// A live entry's index is its number in the log and in the links; -1 stands for no link.
Entry g_entries[kEntryCount];

bool InRange(int32_t entry) { return entry >= 0 && entry < kEntryCount; }

// Links every live entry to the following live one, wrapping after the
// main entry, and logs each link.
void UpdateList()
{
    KestaLog::PrintBlue("KestaMicroThread::UpdateList");
    KestaLog::NewLine();
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < kEntryCount; ++i) {
        if (!g_entries[i].alive)
            continue;
        // With entries 0, 5 and 32 alive, this pass links 0 to 5 and 5 to 32; the lines after the
        // loop close the ring from 32 to 0.
        if (last >= 0) {
            g_entries[last].next = i;
            g_entries[i].previous = last;
        } else {
            first = i;
        }
        last = i;
    }
    if (first < 0)
        return;
    // With a single live entry first and last are equal, so it becomes its own neighbour: the main
    // entry alone logs [32] -> [32].
    g_entries[last].next = first;
    g_entries[first].previous = last;
    for (int32_t i = 0; i < kEntryCount; ++i) {
        if (g_entries[i].alive) {
            KestaLog::Print("　[%02d] -> [%02d]", i, g_entries[i].next);
            KestaLog::NewLine();
        }
    }
}

}  // namespace

bool Initialize()
{
    for (Entry& e : g_entries)
        e = Entry();
    return true;
}

void Finalize()
{
    for (Entry& e : g_entries)
        e = Entry();
}

void StartMain()
{
    Entry& main = g_entries[kMainEntry];
    main = Entry();
    main.thread = pthread_self();
    // Has to be set before UpdateList, which skips entries that are not alive.
    main.alive = true;
    KestaLog::PrintGreen("KestaMicroThread::メインマイクロスレッドの起動");
    KestaLog::NewLine();
    UpdateList();
}

void Exit(int32_t entry)
{
    KestaLog::PrintBlue("KestaMicroThread::Exit");
    KestaLog::Print(" : [%02d] : ", entry);
    // The limit is kThreadCount, not kEntryCount, so the main entry cannot be ended through this
    // call; EndAll clears it directly.
    if (entry >= 0 && entry < kThreadCount) {
        g_entries[entry].alive = false;
        KestaLog::PrintGreen("Success!");
    } else {
        KestaLog::PrintRed("Error");
    }
    KestaLog::NewLine();
}

void EndAll()
{
    // No micro-thread is ever started, so none has to be waited for.
    for (int32_t i = 0; i < kThreadCount; ++i)
        if (g_entries[i].alive)
            Exit(i);
    g_entries[kMainEntry].alive = false;
    KestaLog::PrintGreen("KestaMicroThread::全マイクロスレッドの終了");
    KestaLog::NewLine();
}

bool IsAnyRunning()
{
    // The main entry is left out because the main loop waits on this result at quit; counting it
    // would keep that wait going for as long as the main entry is alive.
    for (int32_t i = 0; i < kThreadCount; ++i)
        if (g_entries[i].alive)
            return true;
    return false;
}

bool IsAlive(int32_t entry) { return InRange(entry) && g_entries[entry].alive; }

// After StartMain alone, GetNext(32) gives 32 and other numbers give -1.
int32_t GetNext(int32_t entry) { return IsAlive(entry) ? g_entries[entry].next : -1; }

}  // namespace KestaMicroThread
