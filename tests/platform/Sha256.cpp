/*
 * Loads the whole file into memory and hashes it in one call; the text of a read error is dropped.
 */
#include "tests/platform/Sha256.h"

#include "tools/common/Sha256.h"
#include "tools/common/ToolFiles.h"

namespace testfiles {

std::string Sha256OfFile(const std::string& path)
{
    toolfiles::Bytes bytes;
    std::string error;
    if (!toolfiles::ReadWholeFile(path, &bytes, &error))
        return "";
    return toolfiles::Sha256::Hex(bytes.data(), bytes.size());
}

}  // namespace testfiles
