/*
 * Lets code that knows only Read, Seek and Tell work on a KestaFile handle. OpenFileSource opens
 * the path and hands the handle to a FileSource, which owns it and closes it on destruction.
 */
#include "engine/sound/KestaFileSource.h"

#include "engine/file/KestaFile.h"

#include <algorithm>
#include <cstdio>

namespace KestaSound {
namespace {

class FileSource final : public plat::ByteSource {
public:
    explicit FileSource(KestaFileHandle* file) : m_file(file) {}
    ~FileSource() override { KestaFile::Close(m_file); }

    size_t Read(void* buffer, size_t bytes) override
    {
        // KestaFile::Read takes a 32-bit count, so larger requests are capped; a plain cast would
        // turn 0x100000001 into 1.
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(bytes, 0xFFFFFFFFu));
        return KestaFile::Read(m_file, count, buffer);
    }
    bool Seek(int64_t offset, int whence) override
    {
        // An unknown origin fails without moving the file.
        switch (whence) {
        case SEEK_SET: return KestaFile::Seek(m_file, offset, KestaFile::SEEK_FROM_START);
        case SEEK_CUR: return KestaFile::Seek(m_file, offset, KestaFile::SEEK_FROM_CURRENT);
        case SEEK_END: return KestaFile::Seek(m_file, offset, KestaFile::SEEK_FROM_END);
        default: return false;
        }
    }
    int64_t Tell() override { return KestaFile::GetPosition(m_file); }

private:
    KestaFileHandle* m_file;
};

}  // namespace

std::unique_ptr<plat::ByteSource> OpenFileSource(const char* path)
{
    KestaFileHandle* file = KestaFile::Open(path, true);
    if (!file)
        return nullptr;
    return std::make_unique<FileSource>(file);
}

}  // namespace KestaSound
