// The network module's error texts: codes with a text, codes without one
// (which keep the previous text), and the error carried by a notification.
#include "engine/core/KestaNetwork.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KestaNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(KestaNetwork::Initialize()); }
    void TearDown() override { KestaNetwork::Reset(); }
};

TEST_F(KestaNetworkTest, KnownCodesSetTheirText)
{
    const std::pair<int32_t, const char*> cases[] = {
        {10000, "エラーは発生していない"},
        {10035, "操作はブロッキングされる"},
        {10052, "ネットワーク接続が破棄された"},
        {10053, "ネットワーク接続が破棄された"},
        {10061, "接続が拒否された"},
        {10092, "Winsock.dllのバージョンが範囲外である"},
        {11004, "要求されたタイプのデータレコードが見つからない"},
    };
    for (const auto& [code, text] : cases) {
        KestaNetwork::SetErrorText(code);
        EXPECT_STREQ(KestaNetwork::GetErrorText(), text) << code;
    }
}

TEST_F(KestaNetworkTest, UnknownCodesKeepThePreviousText)
{
    EXPECT_STREQ(KestaNetwork::GetErrorText(), "");
    KestaNetwork::SetErrorText(10061);
    for (int32_t code : {0, -1, 9999, 10001, 10110, 11000, 11005, 65535})
        KestaNetwork::SetErrorText(code);
    EXPECT_STREQ(KestaNetwork::GetErrorText(), "接続が拒否された");
}

TEST_F(KestaNetworkTest, NotificationErrorComesFromTheHighWord)
{
    const int64_t event = 0x0001;  // a read event
    KestaNetwork::OnSocketMessage(nullptr, 7, (int64_t{10054} << 16) | event);
    EXPECT_STREQ(KestaNetwork::GetErrorText(), "ネットワーク接続が相手によって破棄された");
    KestaNetwork::OnSocketMessage(nullptr, 7, event);  // no error: code 0 has no text
    EXPECT_STREQ(KestaNetwork::GetErrorText(), "ネットワーク接続が相手によって破棄された");
    ASSERT_TRUE(KestaNetwork::Initialize());
    EXPECT_STREQ(KestaNetwork::GetErrorText(), "");
}

}  // namespace
