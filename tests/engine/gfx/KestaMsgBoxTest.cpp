// Message boxes: the engine's formatted box, the recorder and the line a box
// becomes without a display.
#include "engine/core/KestaMsgBox.h"
#include "platform/PlatMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class MsgBoxTest : public ::testing::Test {
protected:
    // The last argument lets setenv replace a value already present in the environment.
    void SetUp() override { setenv("MIRAVETH_HEADLESS", "1", 1); }
    // The recorder is a vector local to a test, so the pointer must not outlive it; doing this
    // here covers a test that an ASSERT ended early.
    void TearDown() override { plat::SetMessageBoxRecorder(nullptr); }
};

}  // namespace

TEST_F(MsgBoxTest, TextIsFormattedAndCutAt1023Bytes)
{
    std::vector<plat::MessageBoxRecord> boxes;
    plat::SetMessageBoxRecorder(&boxes);
    // The long text comes in through %s, so the cut falls on the formatted result and not on the
    // format string.
    Kesta::MsgBox(plat::MSGBOX_ICONERROR, "ERROR", "%s", std::string(3000, 'x').c_str());
    // A null caption is accepted and recorded as an empty string.
    Kesta::MsgBox(0, nullptr, "%d/%d", 1, 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, std::string(1023, 'x'));
    EXPECT_EQ(boxes[0].flags, plat::MSGBOX_ICONERROR);
    EXPECT_EQ(boxes[1].text, "1/2");
    EXPECT_EQ(boxes[1].caption, "");
}

TEST_F(MsgBoxTest, WithoutADisplayTheBoxIsOneUtf8LineOnStandardError)
{
    ::testing::internal::CaptureStderr();
    // The text is an ordinary literal in the compiler's execution character set, while the
    // expected line is UTF-8 by its prefix, so the bytes may need converting. Both line breaks
    // must turn into spaces to keep the box on one line.
    Kesta::MsgBox(plat::MSGBOX_ICONERROR, "ERROR", "DLLの読み込みに失敗\nDirectX9cが正しくインストールされているか\n確認して下さい");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, u8"ERROR: DLLの読み込みに失敗 DirectX9cが正しくインストールされているか 確認して下さい\n");
}

TEST_F(MsgBoxTest, RecordingStopsWhenTheRecorderIsTakenAway)
{
    std::vector<plat::MessageBoxRecord> boxes;
    plat::SetMessageBoxRecorder(&boxes);
    plat::ShowMessageBox(nullptr, 0, "a", "b");
    plat::SetMessageBoxRecorder(nullptr);
    ::testing::internal::CaptureStderr();
    plat::ShowMessageBox(nullptr, 0, "c", "d");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "c: d\n");
    // Taking the recorder away ends the recording but leaves the entries already in the vector.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "a");
}

TEST_F(MsgBoxTest, TheAnswerOfTheBoxIsReturned)
{
    // Recorded or headless, a box answers with its default button.
    std::vector<plat::MessageBoxRecord> boxes;
    plat::SetMessageBoxRecorder(&boxes);
    // The second button of a yes/no box is No, and that of an OK/Cancel box is Cancel; a box
    // without button flags has only OK to answer with.
    EXPECT_EQ(Kesta::MsgBox(plat::MSGBOX_YESNO | plat::MSGBOX_DEFBUTTON2, "c", "t"), plat::MSGBOX_IDNO);
    EXPECT_EQ(Kesta::MsgBox(plat::MSGBOX_ICONERROR, "c", "t"), plat::MSGBOX_IDOK);
    // From here the answer comes from the path without a display, and the capture keeps its line
    // out of the test's output.
    plat::SetMessageBoxRecorder(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Kesta::MsgBox(plat::MSGBOX_OKCANCEL | plat::MSGBOX_DEFBUTTON2, "c", "t"), plat::MSGBOX_IDCANCEL);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes[0].flags, plat::MSGBOX_YESNO | plat::MSGBOX_DEFBUTTON2);
}
