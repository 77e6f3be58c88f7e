// The message box the program draws: its pictures (golden, where the font
// is the one they were made with), its text wrapping, its icon and focus in
// the pixels, the answers its keys and clicks give, and the answers of a box
// that is recorded or cannot be shown.
#include "platform/PlatFont.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatMessageWindow.h"
#include "platform/GfxScreenshot.h"
#include "tests/platform/FontEnvironment.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using plat::MessageKey;
using plat::MessageWindow;

// A failed EXPECT lets the test go on, so a null pointer can come back from here. Callers check
// the result with ASSERT_TRUE before they use it.
std::unique_ptr<MessageWindow> Box(uint32_t flags, const std::string& text)
{
    std::string error;
    auto box = MessageWindow::Create(flags, text, &error);
    EXPECT_TRUE(box) << "IPAGothic (fonts-ipafont-gothic) is needed: " << error;
    return box;
}

// The pictures as a PNG file compared with the golden one.
::testing::AssertionResult MatchesBoxGolden(MessageWindow& box, const std::string& name)
{
    // An empty answer means the font is not installed. That fails the test, while another version
    // of the font merely skips the comparison further down.
    const std::string now = fontgolden::FontEnvironment();
    if (now.empty())
        return ::testing::AssertionFailure() << "IPAGothic is not installed";
    const std::vector<uint32_t> argb = box.Paint();
    std::vector<uint8_t> rgba;
    // Each pixel is one word, 0xAARRGGBB, and the PNG encoder takes the bytes R, G, B, A. The
    // shifts make the order independent of the machine's byte order: 0xFF1E64C8 becomes 1E 64 C8
    // FF.
    for (uint32_t p : argb)
        rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                 static_cast<uint8_t>(p >> 24)});
    const std::vector<uint8_t> png =
        plat::EncodePngRgba(rgba.data(), static_cast<uint32_t>(box.Width()), static_cast<uint32_t>(box.Height()));
    // The process id in the name keeps test processes that run at the same time from writing over
    // each other's picture.
    const std::string written =
        (std::filesystem::temp_directory_path() / ("mv_" + name + "_" + std::to_string(getpid()) + ".png")).string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is compared below.
    std::ofstream(written, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
    // A golden picture made with another font cannot match pixel for pixel. The written file is
    // then removed and the answer is success, so a test that needs more than that must check the
    // lines and buttons itself, as the callers do.
    if (!fontgolden::SameFontAsGolden(MV_GOLDEN_DIR, name, now)) {
        std::filesystem::remove(written);
        return ::testing::AssertionSuccess();
    }
    return gfxtest::MatchesGoldenFile(written, name);
}

// The picture is stored row by row without padding, so the index is y * width + x. Nothing checks
// the bounds: x and y must lie inside the box the picture was painted from.
uint32_t PixelAt(const std::vector<uint32_t>& argb, const MessageWindow& box, int x, int y)
{
    return argb[static_cast<size_t>(y) * box.Width() + x];
}

// Pixels of the rectangle darker than mid grey: the ink of text.
int DarkPixels(const std::vector<uint32_t>& argb, const MessageWindow& box, const plat::MessageRect& r)
{
    // The far edges are excluded. The mask looks at the lowest byte alone, which is blue: it
    // stands for brightness in greys, while a strong blue such as 0xFF1E64C8 (blue 0xC8) does not
    // count as ink.
    int dark = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            dark += (PixelAt(argb, box, x, y) & 0xFF) < 0x80 ? 1 : 0;
    return dark;
}

TEST(MessageWindow, OneLineWithOneButtonMatchesItsPicture)
{
    // No button set is named in the flags, which gives OK alone. The counts and the label are
    // checked apart from the picture, so they still hold the layout where the golden comparison is
    // skipped.
    auto box = Box(plat::MSGBOX_ICONERROR, "２重起動は許可されてません");
    ASSERT_TRUE(box);
    ASSERT_EQ(box->Lines().size(), 1u);
    ASSERT_EQ(box->Buttons().size(), 1u);
    EXPECT_EQ(box->Buttons()[0].labelCp932, "OK");
    EXPECT_TRUE(MatchesBoxGolden(*box, "msgbox_one_line_ok"));
}

TEST(MessageWindow, ThreeLinesWithTwoButtonsMatchTheirPicture)
{
    // Two CR LF pairs make three lines. The middle one is compared whole, which also shows that a
    // sentence of this length fits without being wrapped.
    auto box = Box(plat::MSGBOX_ICONWARNING | plat::MSGBOX_OKCANCEL,
                   "音声デバイスを開けませんでした。\r\nゲームは続行できますが、BGMは鳴りません。\r\n"
                   "続けますか？");
    ASSERT_TRUE(box);
    ASSERT_EQ(box->Lines().size(), 3u);
    EXPECT_EQ(box->Lines()[1], "ゲームは続行できますが、BGMは鳴りません。");
    ASSERT_EQ(box->Buttons().size(), 2u);
    EXPECT_EQ(box->Buttons()[1].labelCp932, "キャンセル");
    EXPECT_TRUE(MatchesBoxGolden(*box, "msgbox_three_lines_okcancel"));
}

TEST(MessageWindow, TheFaceHasAGlyphOfItsOwnForEveryCharacterOfTheGamesBoxes)
{
    // No character of these is drawn as the face's square for a missing one.
    const char* const texts[] = {
        "２重起動は許可されてません",
        "ファイルシステムの初期化に失敗",
        "３Ｄシステムの初期化に失敗",
        "音声デバイスを開けませんでした。ゲームは続行できますが、BGMは鳴りません。",
        "セーブデータのバージョンが違い、読み込めませんでした。ゲームを終了します。",
        "セーブフォルダを作れませんでした。Quorrinまでご連絡ください。",
        "中断セーブに失敗しました。",
        "ゲームのデータが見つかりません。次のどれもありません:",
        "ゲームのデータを読み込めません。ファイルではありません（同じ名前のフォルダなどがあります）。",
        "開けません。読み取りの権限を確かめてください。空のファイルです。ゲームのデータの形式ではありません。",
        "目次がファイルの終わりを越えています。ファイルが壊れています。ファイルが途中で切れています。",
        "OKキャンセル中止再試行無視はいいいえ",
    };
    // The face and height are the constants of MessageWindow itself, so a change of its font is
    // checked here without editing the test.
    plat::FontRequest request;
    request.faceUtf8 = MessageWindow::kFace;
    request.height = MessageWindow::kTextHeight;
    auto face = plat::GlyphFont::Create(request, nullptr);
    ASSERT_TRUE(face) << "IPAGothic (fonts-ipafont-gothic) is needed";
    for (const char* text : texts)
        for (const char* p = text; *p;) {
            const auto lead = static_cast<uint8_t>(*p);
            // The texts are double-byte Japanese (code page 932): a byte in 0x81-0x9F or 0xE0-0xFC
            // leads a pair, any other stands alone. "あ" is 82 A0, so the code is 0x82A0 and p
            // moves by two; "O" is 0x4F and p moves by one. A text must not end in a lone lead
            // byte, or p would step over the terminating zero.
            const bool two = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
            const uint16_t code = two ? static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(p[1])) : lead;
            if (code != ' ') {
                EXPECT_TRUE(face->HasGlyph(code)) << std::hex << code << " in " << text;
            }
            p += two ? 2 : 1;
        }
}

TEST(MessageWindow, LongLinesWrapWithinTheBoxAndKeepEveryCharacter)
{
    struct Case {
        std::string text;
        const char* why;
    };
    std::string kana;
    for (int i = 0; i < 60; ++i)
        kana += "あ";
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "word" + std::to_string(i) + " ";
    // The trailing space goes because the rejoined text below loses its last space as well. With
    // it the two could not be equal.
    words.pop_back();
    const Case cases[] = {
        {kana, "Japanese breaks between any two characters"},
        {words, "Latin words break at spaces"},
        {std::string(200, 'x'), "a word longer than the box breaks inside"},
    };
    for (const Case& c : cases) {
        auto box = Box(plat::MSGBOX_ICONINFORMATION, c.text);
        ASSERT_TRUE(box);
        EXPECT_GT(box->Lines().size(), 1u) << c.why;
        std::string joined;
        for (const std::string& line : box->Lines()) {
            EXPECT_FALSE(line.empty()) << c.why;
            // Searching backwards from position 0 can match nowhere but at the start, so a result
            // of 0 means that the line begins with the full stop.
            EXPECT_NE(line.rfind("。", 0), 0u) << c.why << ": " << line;
            // A break at a space swallows that space, so one is put back after each line of the
            // word text. The other two texts hold no spaces and their pieces join directly; a lost
            // or doubled character then shows in the comparison.
            joined += line + (c.text.find(' ') != std::string::npos ? " " : "");
        }
        if (c.text.find(' ') != std::string::npos)
            joined.pop_back();
        EXPECT_EQ(joined, c.text) << c.why;
        // The bound is the widest text plus 108 pixels: two margins of 16, the icon of 32, the gap
        // of 12 and another 32 of allowance.
        EXPECT_LE(box->Width(), MessageWindow::kMaxTextWidth + 2 * 16 + 32 + 12 + 2 * 16) << c.why;
    }
}

TEST(MessageWindow, ClosingPunctuationStaysAtTheEndOfItsLine)
{
    std::string kana;
    for (int i = 0; i < 60; ++i)
        kana += "あ";
    // The wrapped kana tell how many characters fill one line, so the test does not depend on the
    // width of a glyph.
    auto full = Box(0, kana);
    ASSERT_TRUE(full);
    // Exactly one line's worth, then the full stop that no longer fits.
    const std::string oneLine = full->Lines()[0];
    auto box = Box(0, oneLine + "。" + "い");
    ASSERT_TRUE(box);
    // The full stop is let past the usual width and stays with its sentence, and the character
    // after it starts the second line. A plain wrap would have given "。い" there.
    EXPECT_EQ(box->Lines(), (std::vector<std::string>{oneLine + "。", "い"}));
}

TEST(MessageWindow, LineBreaksAreKeptAndTheTextIsCutAtTheLineLimit)
{
    // CR LF and a bare LF each count as one break. The pair in the middle leaves an empty line,
    // while the break at the very end adds none, so there are four lines and not five.
    auto box = Box(0, "a\r\nb\n\nc\n");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Lines(), (std::vector<std::string>{"a", "b", "", "c"}));
    // A hundred lines exceed the limit, and the surplus is dropped without making creation fail.
    // Raising kMaxLines above 100 needs a longer text here.
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "line\n";
    auto tall = Box(0, many);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->Lines().size(), static_cast<size_t>(MessageWindow::kMaxLines));
}

TEST(MessageWindow, TheTextIsInkedAndTheFocusedButtonIsMarked)
{
    auto box = Box(plat::MSGBOX_ICONQUESTION | plat::MSGBOX_YESNO, "セーブしますか？");
    ASSERT_TRUE(box);
    const std::vector<uint32_t> before = box->Paint();
    // The text starts at x = 60: margin 16, icon 32, gap 12. Its rectangle reaches to the right
    // margin and is as high as the icon, so icon and buttons add no ink to the count. These
    // numbers must follow the layout of the box.
    const plat::MessageRect text{16 + 32 + 12, 16, box->Width() - 16 - (16 + 32 + 12), 32};
    EXPECT_GT(DarkPixels(before, *box, text), 50) << "the text is drawn in dark ink";
    // The icon: a blue disc with a white sign.
    EXPECT_EQ(PixelAt(before, *box, 16 + 16, 16 + 4), 0xFF1E64C8u);
    const auto& yes = box->Buttons()[0].rect;
    const auto& no = box->Buttons()[1].rect;
    EXPECT_GT(DarkPixels(before, *box, yes), 20) << "the label is drawn";
    // The corner pixel of a button's rectangle belongs to its border, so this one pixel tells
    // whether the button has the focus.
    EXPECT_EQ(PixelAt(before, *box, yes.x, yes.y), 0xFF0078D7u) << "the focused button's border";
    EXPECT_NE(PixelAt(before, *box, no.x, no.y), 0xFF0078D7u);
    // Right moves the focus from Yes to No. The box must be painted again to show it, as the
    // earlier picture is a separate vector that keeps the old state.
    box->OnKey(MessageKey::Right);
    const std::vector<uint32_t> after = box->Paint();
    EXPECT_NE(PixelAt(after, *box, yes.x, yes.y), 0xFF0078D7u);
    EXPECT_EQ(PixelAt(after, *box, no.x, no.y), 0xFF0078D7u);
}

TEST(MessageWindow, KeysGiveTheAnswersOfTheButtonSet)
{
    struct Case {
        uint32_t flags;
        std::vector<MessageKey> keys;  // the last one answers, none before it
        std::optional<int> answer;
    };
    using K = MessageKey;
    // Moves wrap round at both ends: in abort/retry/ignore, BackTab goes from button 0 to 2, Up
    // goes back to 1, and Enter answers retry. A default button beyond the set falls back to the
    // first, as with DEFBUTTON3 on yes/no. Escape answers cancel, or OK where OK stands alone; a
    // set with neither gives no answer and the box stays open to further keys.
    const Case cases[] = {
        {plat::MSGBOX_OK, {K::Enter}, plat::MSGBOX_IDOK},
        {plat::MSGBOX_OK, {K::Space}, plat::MSGBOX_IDOK},
        {plat::MSGBOX_OK, {K::Escape}, plat::MSGBOX_IDOK},
        {plat::MSGBOX_OK, {K::Right, K::Left, K::Tab, K::Enter}, plat::MSGBOX_IDOK},
        {plat::MSGBOX_OKCANCEL, {K::Enter}, plat::MSGBOX_IDOK},
        {plat::MSGBOX_OKCANCEL, {K::Escape}, plat::MSGBOX_IDCANCEL},
        {plat::MSGBOX_OKCANCEL, {K::Right, K::Enter}, plat::MSGBOX_IDCANCEL},
        {plat::MSGBOX_OKCANCEL, {K::Down, K::Down, K::Space}, plat::MSGBOX_IDOK},
        {plat::MSGBOX_OKCANCEL | plat::MSGBOX_DEFBUTTON2, {K::Enter}, plat::MSGBOX_IDCANCEL},
        {plat::MSGBOX_YESNO, {K::Escape}, std::nullopt},
        {plat::MSGBOX_YESNO, {K::Escape, K::Enter}, plat::MSGBOX_IDYES},
        {plat::MSGBOX_YESNO, {K::Left, K::Space}, plat::MSGBOX_IDNO},
        {plat::MSGBOX_YESNO | plat::MSGBOX_DEFBUTTON3, {K::Enter}, plat::MSGBOX_IDYES},
        {plat::MSGBOX_YESNOCANCEL | plat::MSGBOX_DEFBUTTON3, {K::Enter}, plat::MSGBOX_IDCANCEL},
        {plat::MSGBOX_YESNOCANCEL, {K::Escape}, plat::MSGBOX_IDCANCEL},
        {plat::MSGBOX_ABORTRETRYIGNORE, {K::Tab, K::Tab, K::Enter}, plat::MSGBOX_IDIGNORE},
        {plat::MSGBOX_ABORTRETRYIGNORE, {K::BackTab, K::Up, K::Enter}, plat::MSGBOX_IDRETRY},
        {plat::MSGBOX_ABORTRETRYIGNORE, {K::Escape}, std::nullopt},
        {plat::MSGBOX_RETRYCANCEL, {K::Enter}, plat::MSGBOX_IDRETRY},
        {0xF, {K::Escape}, plat::MSGBOX_IDOK},  // an unknown set is OK alone
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto box = Box(c.flags, "?");
        ASSERT_TRUE(box);
        // Writing k + 1 on the left avoids subtracting from an unsigned size. Each case still
        // needs at least one key, because back() is called on the list below.
        for (size_t k = 0; k + 1 < c.keys.size(); ++k)
            EXPECT_EQ(box->OnKey(c.keys[k]), std::nullopt) << "case " << i << " key " << k;
        EXPECT_EQ(box->OnKey(c.keys.back()), c.answer) << "case " << i;
        // Both calls go to a box that has already answered, so what Escape gives must not depend
        // on earlier keys.
        EXPECT_EQ(box->OnClose(), box->OnKey(K::Escape)) << "case " << i << ": the close button is Escape";
    }
}

TEST(MessageWindow, AClickIsAPressAndAReleaseOverTheSameButton)
{
    auto box = Box(plat::MSGBOX_YESNOCANCEL, "?");
    ASSERT_TRUE(box);
    // The centres are taken from the laid-out rectangles, so the clicks follow the buttons if the
    // layout changes.
    const auto centre = [&](size_t i) {
        const plat::MessageRect& r = box->Buttons()[i].rect;
        return std::pair<int, int>(r.x + r.width / 2, r.y + r.height / 2);
    };
    const auto [yesX, yesY] = centre(0);
    const auto [noX, noY] = centre(1);
    const auto [cancelX, cancelY] = centre(2);

    // The press is remembered until the next release, wherever that happens. Pressing No and
    // releasing over Cancel gives nothing and forgets the press, so the following release over No
    // gives nothing either.
    EXPECT_EQ(box->OnMouseUp(noX, noY), std::nullopt) << "a release alone is no click";
    EXPECT_EQ(box->OnMouseDown(noX, noY), std::nullopt);
    EXPECT_EQ(box->Focus(), 1u) << "the press moves the focus";
    EXPECT_EQ(box->OnMouseUp(cancelX, cancelY), std::nullopt) << "released over another button";
    EXPECT_EQ(box->OnMouseUp(noX, noY), std::nullopt) << "that press is over";
    // A press on empty ground leaves the focus alone, which Enter proves two lines down by
    // answering No.
    EXPECT_EQ(box->OnMouseDown(5, 5), std::nullopt);
    EXPECT_EQ(box->OnMouseUp(5, 5), std::nullopt) << "outside every button";
    EXPECT_EQ(box->OnKey(MessageKey::Enter), plat::MSGBOX_IDNO) << "the focus stayed where the press put it";

    struct Click {
        int x, y, answer;
    };
    for (const Click& c : {Click{yesX, yesY, plat::MSGBOX_IDYES}, Click{noX, noY, plat::MSGBOX_IDNO},
                           Click{cancelX, cancelY, plat::MSGBOX_IDCANCEL}}) {
        // The same box serves all three clicks. The release is one pixel to the side of the press:
        // what must agree is the button, not the point.
        box->OnMouseDown(c.x, c.y);
        EXPECT_EQ(box->OnMouseUp(c.x + 1, c.y), c.answer);
    }
}

TEST(MessageBox, ARecordedOrUnshownBoxAnswersWithItsDefaultButton)
{
    struct Case {
        uint32_t flags;
        int answer;
    };
    // Both ways of not showing a box must give the answer MessageBoxDefaultAnswer works out from
    // the flags. Yes/no with DEFBUTTON3 has no third button and so answers with the first, Yes.
    const Case cases[] = {
        {plat::MSGBOX_OK | plat::MSGBOX_ICONERROR, plat::MSGBOX_IDOK},
        {plat::MSGBOX_OKCANCEL | plat::MSGBOX_DEFBUTTON2, plat::MSGBOX_IDCANCEL},
        {plat::MSGBOX_YESNO | plat::MSGBOX_DEFBUTTON2, plat::MSGBOX_IDNO},
        {plat::MSGBOX_YESNO | plat::MSGBOX_DEFBUTTON3, plat::MSGBOX_IDYES},
        {plat::MSGBOX_ABORTRETRYIGNORE | plat::MSGBOX_DEFBUTTON3, plat::MSGBOX_IDIGNORE},
    };
    std::vector<plat::MessageBoxRecord> boxes;
    for (const Case& c : cases) {
        EXPECT_EQ(plat::MessageBoxDefaultAnswer(c.flags), c.answer);
        // The recorder points at a local vector and must be taken away before that vector dies.
        // Removing it inside the loop also sends the next call down the path without a recorder.
        plat::SetMessageBoxRecorder(&boxes);
        EXPECT_EQ(plat::ShowMessageBox(nullptr, c.flags, "c", "t"), c.answer);
        plat::SetMessageBoxRecorder(nullptr);
        // The test runs headless: the box is its line on standard error.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(plat::ShowMessageBox(nullptr, c.flags, "エラー", "一行目\r\n二行目"), c.answer);
        // The title and text come out as UTF-8 on one line. CR and LF each turn into a space,
        // hence the two spaces between the parts.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), u8"エラー: 一行目  二行目\n");
    }
    // One record for each case shows that the second call of each round, made without a recorder,
    // added none.
    EXPECT_EQ(boxes.size(), std::size(cases));
}

}  // namespace
