// Building a placed character's picture: the record covering the face, the
// sheet cell of an old-format image placed from its centre line (the
// right-hand one at positions 2 and up), and a new-format picture composed
// in the position's render target with a restore function every time.
#include "tests/game/adv/TalkLayerFixture.h"

#include "game/adv/ImageDrawObject.h"

namespace {

std::string OldImage(const std::string& name, int faces, int side)
{
    return "<image><name>" + name + "</name><ext>png</ext><width>100</width><height>200</height>"
           "<center_x>30</center_x><side_face_num>" + std::to_string(side) + "</side_face_num><face_num>" +
           std::to_string(faces) + "</face_num></image>";
}

// Records the target painting around the quads.
class TargetRecorder : public RecordingDrawLayer {
public:
    void beginTarget(CTexture* target) override { calls.push_back({"begin", target, {}, {}, 0, 0.0, false}); }
    void endTarget() override { calls.push_back({"end", nullptr, {}, {}, 0, 0.0, false}); }
};

class CharaPictureTest : public TalkLayerTest {
protected:
    void SetUp() override
    {
        TalkLayerTest::SetUp();
        Script("o/old_setting.xml", "<talk>" + OldImage("a", 4, 2) + OldImage("b", 6, 3) + "</talk>");
        Script("n/setting.xml",
               "<talk><image><name>n</name><ext>png</ext><width>64</width><height>96</height><center_x>20</center_x>"
               "<side_face_num>2</side_face_num><face_num>4</face_num><face_x>8</face_x><face_y>4</face_y>"
               "<face_width>16</face_width><face_height>12</face_height></image></talk>");
        MakeLayer();
        testing::internal::CaptureStdout();
        layer->loadCharaSetting("o", "o", "<tume>O</tume>");
        layer->loadCharaSetting("n", "n", "<tume>N</tume>");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    std::shared_ptr<ImageDrawObject> Picture(const std::string& key, int position, int face)
    {
        layer->active(key, position, face);
        return std::dynamic_pointer_cast<ImageDrawObject>(
            layer->makeCharaDrawObject(position, CADVPoint(500, 700), false));
    }
};

TEST_F(CharaPictureTest, OldFormatCellAndCentreLine)
{
    struct Case {
        int position, face;
        float x, y, sx, sy;
        std::size_t record;
    };
    const Case cases[] = {
        {0, 0, 470, 500, 0, 0, 0},      // centre x 30 from the left
        {1, 3, 470, 500, 100, 200, 0},  // face 3 of a two-wide sheet: column 1, row 1
        {2, 1, 430, 500, 100, 0, 0},    // width - centre x from position 2 on
        {3, 9, 430, 500, 200, 200, 1},  // face 9 is the second image's 5th: column 2, row 1
    };
    const auto records = layer->findChara("o").records;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        auto picture = Picture("o", c.position, c.face);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetPosition().x, c.x);
        EXPECT_EQ(picture->GetPosition().y, c.y);
        EXPECT_EQ(picture->SetSrcRect().p.x, c.sx);
        EXPECT_EQ(picture->SetSrcRect().p.y, c.sy);
        EXPECT_EQ(picture->SetSrcRect().Sx, 100.0f);
        EXPECT_EQ(picture->texture(), records[c.record]->image);
        EXPECT_EQ(picture->GetColor(), 0xFFFFFFFFu);
    }
    EXPECT_EQ(Picture("o", 0, 10), nullptr);  // no image covers face 10
    EXPECT_EQ(layer->makeCharaDrawObject(2, CADVPoint(0, 0), false), nullptr);  // nobody there now
}

TEST_F(CharaPictureTest, NewFormatComposesInThePositionsTarget)
{
    auto picture = Picture("n", 1, 3);
    ASSERT_NE(picture, nullptr);
    const auto& position = layer->positions()[1];
    EXPECT_EQ(picture->texture(), position.picture);
    EXPECT_EQ(picture->GetPosition().x, 480.0f);
    EXPECT_EQ(picture->GetPosition().y, 604.0f);
    EXPECT_FALSE(picture->restoreDone());

    const auto& record = static_cast<const stNewFormatCharaGraphicData&>(*layer->findChara("n").records[0]);
    TargetRecorder recorder;
    ComposeCharaPicture(recorder, record, 1, 1, position.picture);
    ASSERT_EQ(recorder.calls.size(), 4u);
    EXPECT_EQ(recorder.calls[0].op, "begin");
    EXPECT_EQ(recorder.calls[0].texture, position.picture);
    EXPECT_EQ(recorder.calls[1].texture, record.image);
    EXPECT_EQ(recorder.calls[1].source.Sx, 64.0f);
    EXPECT_EQ(recorder.calls[2].texture, record.faceImage);
    // Column 1, row 1 of 16 x 12 cells with a one-pixel border round each.
    EXPECT_EQ(recorder.calls[2].source.p.x, 18.0f);
    EXPECT_EQ(recorder.calls[2].source.p.y, 14.0f);
    EXPECT_EQ(recorder.calls[2].destination.p.x, 8.0f);
    EXPECT_EQ(recorder.calls[2].destination.p.y, 4.0f);
    EXPECT_EQ(recorder.calls[3].op, "end");
}

TEST_F(CharaPictureTest, SameFaceAgainKeepsItsRestoreFunction)
{
    EXPECT_FALSE(Picture("n", 0, 2)->restoreDone());
    // Made inactive with the same face: the target already holds it, so the
    // first draw paints nothing, but a device reset still repaints it.
    layer->inactive("n", 0, 2);
    auto again = std::dynamic_pointer_cast<ImageDrawObject>(layer->makeCharaDrawObject(0, CADVPoint(0, 0), false));
    ASSERT_NE(again, nullptr);
    const auto& at = layer->positions()[0];
    ASSERT_EQ(at.previousKey, "n");
    ASSERT_EQ(at.previousFace, 2);
    EXPECT_TRUE(again->restoreDone());
    int painted = 0;
    again->SetRestoreFunction([&] { ++painted; }, false);
    again->restoreDevice();
    EXPECT_EQ(painted, 1);
    auto other = Picture("n", 0, 1);
    EXPECT_FALSE(other->restoreDone());
}

}  // namespace
