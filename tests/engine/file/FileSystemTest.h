// A test fixture with the file system started on a scratch program folder,
// which is removed afterwards.
#pragma once

#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"

#include "tests/engine/file/FileTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace filetest {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(m_oldCwd, sizeof m_oldCwd), nullptr);
        m_dir = MakeTempDir();
        Kesta::SetProgramFolder(m_dir);
        ASSERT_TRUE(KestaFile::Initialize());
    }
    void TearDown() override
    {
        KestaFile::Finalize();
        Kesta::ResetConfig();
        ASSERT_EQ(chdir(m_oldCwd), 0);
        RemoveTree(m_dir);
    }

    // A path inside the program folder.
    std::string P(const std::string& rel) const { return m_dir + "/" + rel; }

    std::string m_dir;
    char m_oldCwd[4096];
};

}  // namespace filetest
