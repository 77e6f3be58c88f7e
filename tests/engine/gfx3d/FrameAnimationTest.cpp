// Animation tracks and sets, and frame trees built by hand: channel
// evaluation with and without each curve, the frames' choice between two
// blended sets, the combined matrices of a chain, and the tree queries.
#include "engine/gfx3d/CAnimation.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "engine/gfx3d/KestaModelNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One key of a curve as the tests write it, so that a list such as {{0, 0}, {10, 1}} reads as time
// and value pairs.
struct Key {
    float time, value;
};

// Makes a curve from the keys in the order given and returns its slot. The track that is handed
// the slot releases it again, so each result belongs to one channel of one track.
// KestaAnimation::Initialize must have run, which SetUp sees to.
int32_t Curve(const std::vector<Key>& keys)
{
    const int32_t slot = KestaAnimation::Create(uint32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        KestaAnimation::SetKey(slot, uint32_t(i), keys[i].time, keys[i].value, false, false, 0.0f, 0.0f);
    return slot;
}

// Quaternions hold half the angle: a quarter turn, 1.5707964, gives z = w = 0.7071. The tests
// compare q.z alone, since for these turns it fixes the angle.
plat::Quaternion AboutZ(float angle) { return {0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)}; }

// Vectors are rows here, so the move stands in row 3 and not in column 3.
CMatrix Translation(float x, float y, float z)
{
    CMatrix m;
    m.Identity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// A rotation about z by `angle` (row vectors: x goes toward y), then a move.
CMatrix TurnThenMove(float angle, float x, float y, float z)
{
    // The move is in place first and only the upper 2 x 2 block is overwritten, so row 3 stays as
    // given and the turn does not act on it.
    CMatrix m = Translation(x, y, z);
    m.m[0][0] = std::cos(angle), m.m[0][1] = std::sin(angle);
    m.m[1][0] = -std::sin(angle), m.m[1][1] = std::cos(angle);
    return m;
}

void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected, const char* what)
{
    // Compares element by element with an absolute tolerance, because sines, cosines and slerps
    // leave rounding in the last digits.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

// The caller gets the frame with its first reference. A frame then passed to AddChildFrame is not
// released by the tests themselves: one Release on the root ends the whole tree.
CFrame* NewFrame(const char* name, const CMatrix& matrix)
{
    CFrame* frame = new CFrame;
    frame->SetName(name);
    frame->SetMatrix(&matrix.m[0][0]);
    return frame;
}

// A set with one track named `frame` whose x position is `slope` x time
// (y and z 0) and no other channel.
CAnimationSet* MovingSet(const char* frame, float slope)
{
    // AddChild takes over the reference from new, so the track needs no Release here, while the
    // set itself still belongs to the caller. The two x keys lie at times 0 and 100: slope 2 read
    // at time 7 gives 14.
    CAnimationSet* set = new CAnimationSet;
    CAnimation* track = new CAnimation;
    track->SetName(frame);
    track->SetPositionCurves(Curve({{0, 0}, {100, 100 * slope}}), Curve({{0, 0}}), Curve({{0, 0}}));
    set->AddChild(track);
    return set;
}

class FrameAnimationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(KestaAnimation::Initialize()); }
    // Runs after the test body, so tracks and frames made there have already let go of their
    // curves while the slots still exist.
    void TearDown() override { KestaAnimation::Finalize(); }

    // The rest values differ on each axis, so a swapped or skipped axis shows up in the
    // comparisons.
    CVector3 rest{5.0f, 6.0f, 7.0f};
    CVector3 restScale{1.0f, 2.0f, 3.0f};
    CMatrix restRotation = TurnThenMove(0.3f, 0, 0, 0);
};

TEST_F(FrameAnimationTest, TrackChannelsFallBackToTheRestValues)
{
    CAnimation rotationOnly;
    // Two keys 2 radians apart. The key curve holds a fractional key index and not an angle: its
    // whole part picks the key and its fraction the slerp towards the next one.
    const plat::Quaternion keys[] = {AboutZ(0.0f), AboutZ(2.0f)};
    ASSERT_TRUE(rotationOnly.SetRotationKeys(keys, 2));
    rotationOnly.SetRotationKeyCurve(Curve({{0, 0}, {10, 1}}));
    CVector3 t, s;
    plat::Quaternion q;
    // At time 2.5 the key curve gives 0.25, so the slerp from 0 to 2 radians stands at 0.5
    // radians.
    rotationOnly.EvaluateChannels(t, s, q, 2.5f, KESTA_ANIMATION_LINEAR, rest, restScale, restRotation);
    // Exact comparison is right here: without curves the rest values are passed through and not
    // computed.
    EXPECT_EQ(t.x, 5.0f); EXPECT_EQ(t.y, 6.0f); EXPECT_EQ(t.z, 7.0f);
    EXPECT_EQ(s.x, 1.0f); EXPECT_EQ(s.y, 2.0f); EXPECT_EQ(s.z, 3.0f);
    EXPECT_NEAR(q.z, AboutZ(0.5f).z, 1e-6f) << "slerp of the two keys by 0.25";
    // The index is exactly 1 here, the last key, with no further key to blend towards.
    rotationOnly.EvaluateChannels(t, s, q, 10.0f, KESTA_ANIMATION_LINEAR, rest, restScale, restRotation);
    EXPECT_NEAR(q.z, AboutZ(2.0f).z, 1e-6f) << "the last key";

    // Two of the three position curves: the rest translation for all axes.
    CAnimation partial;
    // -1 means no curve for that axis. The x and z curves would give 9, but one missing axis sends
    // all three back to the rest translation.
    partial.SetPositionCurves(Curve({{0, 9}}), -1, Curve({{0, 9}}));
    // A curve with one key gives that key's value at other times too, here 4 at time 1.
    partial.SetScaleCurves(Curve({{0, 4}}), Curve({{0, 4}}), Curve({{0, 4}}));
    partial.EvaluateChannels(t, s, q, 1.0f, KESTA_ANIMATION_LINEAR, rest, restScale, restRotation);
    EXPECT_EQ(t.x, 5.0f); EXPECT_EQ(t.y, 6.0f); EXPECT_EQ(t.z, 7.0f);
    EXPECT_EQ(s.x, 4.0f); EXPECT_EQ(s.z, 4.0f);
    // Without rotation keys the matrix keeps the rest rotation.
    CMatrix m;
    // The scale curves replace the rest scale of 1, 2, 3 instead of multiplying it, so only the
    // factor 4 reaches the matrix.
    partial.EvaluateMatrix(m, 1.0f, KESTA_ANIMATION_LINEAR, rest, restScale, restRotation);
    CMatrix expected = restRotation;
    // Only the three axis rows are scaled; the move in row 3 stays as it is. The factor is the
    // same on each axis, so this comparison does not depend on whether scale or rotation is
    // applied first.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            expected.m[r][c] *= 4.0f;
    expected.m[3][0] = 5.0f, expected.m[3][1] = 6.0f, expected.m[3][2] = 7.0f;
    ExpectMatrixNear(m, expected, "scale x rest rotation");
}

TEST_F(FrameAnimationTest, RotationIndexOutsideTheKeysStaysOnThem)
{
    // The key curve comes from a file; its values may point anywhere.
    CAnimation track;
    const plat::Quaternion keys[] = {AboutZ(0.0f), AboutZ(1.0f)};
    ASSERT_TRUE(track.SetRotationKeys(keys, 2));
    // The index runs from -5 to 40 while only 0 and 1 exist. Time 0.5 gives -2.75 and must hold
    // the first key; time 9 gives 35.5 and must hold the last.
    track.SetRotationKeyCurve(Curve({{0, -5}, {10, 40}}));
    CVector3 t, s;
    plat::Quaternion q;
    track.EvaluateChannels(t, s, q, 0.5f, KESTA_ANIMATION_LINEAR, rest, restScale, restRotation);
    EXPECT_NEAR(q.z, keys[0].z, 1e-6f);
    track.EvaluateChannels(t, s, q, 9.0f, KESTA_ANIMATION_LINEAR, rest, restScale, restRotation);
    EXPECT_NEAR(q.z, keys[1].z, 1e-6f);
}

TEST_F(FrameAnimationTest, TrackReleasesItsCurvesAndSetKeepsItsLength)
{
    const int32_t x = Curve({{0, 1}}), y = Curve({{0, 1}}), z = Curve({{0, 1}}), k = Curve({{0, 0}});
    {
        CAnimation track;
        track.SetScaleCurves(x, y, z);
        track.SetRotationKeyCurve(k);
    }
    // The track's destructor has freed the slots. Look at them before making another curve,
    // because a new one may take a freed slot and the query would find it.
    for (int32_t slot : {x, y, z, k})
        EXPECT_EQ(KestaAnimation::GetCurve(slot), nullptr) << slot;
    CAnimationSet set;
    EXPECT_EQ(set.GetLength(), 0u);
    // The length is a stored number and is not worked out from the tracks: this set has none and
    // still reports 4800.
    set.SetLength(4800);
    EXPECT_EQ(set.GetLength(), 4800u);
}

TEST_F(FrameAnimationTest, CurvesGivenAgainReleaseTheOnesTheyReplace)
{
    // Counts the curves now alive. GetSlotCount covers empty slots as well, for which GetCurve
    // gives null, so each slot has to be asked.
    const auto inUse = [] {
        size_t used = 0;
        for (uint32_t slot = 0; slot < KestaAnimation::GetSlotCount(); ++slot)
            used += KestaAnimation::GetCurve(int32_t(slot)) != nullptr;
        return used;
    };
    const int32_t px = Curve({{0, 1}}), py = Curve({{0, 1}}), pz = Curve({{0, 1}});
    const int32_t sx = Curve({{0, 1}}), sy = Curve({{0, 1}}), sz = Curve({{0, 1}}), k = Curve({{0, 0}});
    {
        CAnimation track;
        track.SetPositionCurves(px, py, pz);
        track.SetScaleCurves(sx, sy, sz);
        track.SetRotationKeyCurve(k);
        // The same handles again, or -1 for one axis: only what is let go goes.
        track.SetPositionCurves(px, -1, pz);
        // Giving a channel the handles it already holds must not free them. A setter that released
        // the old ones first and then stored the new ones would keep slots that are already gone.
        track.SetScaleCurves(sx, sy, sz);
        track.SetRotationKeyCurve(k);
        for (int32_t slot : {px, pz, sx, sy, sz, k})
            EXPECT_NE(KestaAnimation::GetCurve(slot), nullptr) << slot;
        // Only the y curve was replaced, by -1, so of the seven curves made above six are left.
        EXPECT_EQ(KestaAnimation::GetCurve(py), nullptr);
        EXPECT_EQ(inUse(), 6u);
        // New curves for every channel: the old ones are freed at once (their
        // slots are taken again by the next curves made), and the track's
        // values come from the new ones.
        for (int round = 0; round < 3; ++round) {
            // The arguments are built before the call, so old and new curves exist side by side
            // for a moment, and the setter then frees the old ones.
            track.SetPositionCurves(Curve({{0, 4}}), Curve({{0, 5}}), Curve({{0, 6}}));
            track.SetScaleCurves(Curve({{0, 2}}), Curve({{0, 2}}), Curve({{0, 2}}));
            track.SetRotationKeyCurve(Curve({{0, 0}}));
            // Three position curves, three scale curves and one key curve make 7. Curves that were
            // not freed would raise the number with each round.
            EXPECT_EQ(inUse(), 7u) << "round " << round;
        }
        CVector3 t, s;
        plat::Quaternion q;
        track.EvaluateChannels(t, s, q, 1.0f, KESTA_ANIMATION_LINEAR, rest, restScale, restRotation);
        EXPECT_EQ(t.x, 4.0f); EXPECT_EQ(t.y, 5.0f); EXPECT_EQ(t.z, 6.0f);
        EXPECT_EQ(s.x, 2.0f); EXPECT_EQ(s.y, 2.0f); EXPECT_EQ(s.z, 2.0f);
    }
    // The track has left its scope and taken its last seven curves with it.
    EXPECT_EQ(inUse(), 0u);
}

TEST_F(FrameAnimationTest, ChainAnimatedAndUpdatedGivesCombinedMatrices)
{
    CFrame* root = NewFrame("root", Translation(1, 0, 0));
    CFrame* mid = NewFrame("mid", Translation(0, 2, 0));
    CFrame* leaf = NewFrame("leaf", Translation(0, 0, 3));
    root->AddChildFrame(mid);
    mid->AddChildFrame(leaf);

    CAnimationSet* set = new CAnimationSet;
    CAnimation* track = new CAnimation;
    track->SetName("mid");
    const plat::Quaternion keys[] = {AboutZ(0.0f), AboutZ(1.5707964f)};
    ASSERT_TRUE(track->SetRotationKeys(keys, 2));
    track->SetRotationKeyCurve(Curve({{0, 0}, {10, 1}}));
    set->AddChild(track);
    // The same set is bound to the three frames, though it has a track only for mid. Root needs
    // its track array all the same: Animate does not go on to the children of a frame that has
    // none.
    for (CFrame* f : {root, mid, leaf}) {
        f->AllocAnimations(1);
        f->BindAnimation(0, set);
    }
    // Binding gave mid a reference of its own to the track. Once the set is gone that one is left,
    // and the track lives as long as the frame.
    set->Release();  // the frame still holds the track
    EXPECT_EQ(track->GetRefCount(), 1u);

    CMatrix identity;
    identity.Identity();
    // Fills the combined matrices once, so that the first reading of the leaf's matrix below has a
    // defined value.
    root->UpdateMatrix(identity, 0);
    const struct {
        float time, angle;
    } cases[] = {{5.0f, 0.7853982f}, {10.0f, 1.5707964f}};
    for (const auto& c : cases) {
        // A copy and not the pointer, since UpdateMatrix writes to the matrix the pointer leads
        // to. Animate changes local matrices only; the combined ones follow with UpdateMatrix, so
        // the two must be called in this order.
        const CMatrix before = *leaf->GetCombinedMatrix();
        root->Animate(c.time, c.time, KESTA_ANIMATION_LINEAR);
        ExpectMatrixNear(*leaf->GetCombinedMatrix(), before, "Animate alone");
        root->UpdateMatrix(identity, 0);
        ExpectMatrixNear(*root->GetCombinedMatrix(), Translation(1, 0, 0), "root");
        // The track has no position curves, so mid keeps its own move (0, 2, 0), and root adds (1,
        // 0, 0).
        ExpectMatrixNear(*mid->GetCombinedMatrix(), TurnThenMove(c.angle, 1, 2, 0), "mid");
        // The leaf's move (0, 0, 3) lies on the axis of the turn and passes through it unchanged.
        ExpectMatrixNear(*leaf->GetCombinedMatrix(), TurnThenMove(c.angle, 1, 2, 3), "leaf");
    }

    // Weight 0 with a blend set index past the track count: the file matrix.
    mid->SetAnimationBlend(7, 0, 0.0f);
    root->Animate(5.0f, 5.0f, KESTA_ANIMATION_LINEAR);
    root->UpdateMatrix(identity, 0);
    ExpectMatrixNear(*mid->GetCombinedMatrix(), Translation(1, 2, 0), "set index past the tracks");
    root->Release();
}

// A weight of 0 or below takes set A alone at time A, 1 or above takes set B alone at time B, and
// a missing track then gives the file matrix. In between, two tracks are mixed: (3 + 14) / 2 =
// 8.5. If only one track is there, it is read at the other set's time: B alone gives 2 x 3 = 6, A
// alone 1 x 7 = 7.
TEST_F(FrameAnimationTest, BlendChoosesTracksAndTimes)
{
    // Set A moves x at 1 a time unit, set B at 2; time A 3, time B 7; the
    // file matrix puts x at 42.
    const struct {
        bool a, b;
        float weight;
        float x;
    } cases[] = {
        {true, true, 0.0f, 3.0f},   {true, true, 1.0f, 14.0f},   {false, true, 0.5f, 6.0f},
        {true, false, 0.5f, 7.0f},  {true, true, 0.5f, 8.5f},    {false, false, 0.5f, 42.0f},
        {true, false, 1.0f, 42.0f}, {false, true, 0.0f, 42.0f},  {true, true, -2.0f, 3.0f},
        {true, true, 3.0f, 14.0f},
    };
    for (const auto& c : cases) {
        // Tracks find their frame by name. A set named "other" therefore binds nothing, which is
        // how a case leaves out a track.
        CFrame* frame = NewFrame(c.a || c.b ? "f" : "g", Translation(42, 0, 0));
        CAnimationSet* a = MovingSet(c.a ? "f" : "other", 1.0f);
        CAnimationSet* b = MovingSet(c.b ? "f" : "other", 2.0f);
        frame->AllocAnimations(2);
        frame->BindAnimation(0, a);
        frame->BindAnimation(1, b);
        frame->SetAnimationBlend(0, 1, c.weight);
        frame->Animate(3.0f, 7.0f, KESTA_ANIMATION_LINEAR);
        EXPECT_NEAR(frame->GetLocalMatrix().m[3][0], c.x, 1e-5f) << c.a << c.b << " w " << c.weight;
        a->Release();
        b->Release();
        frame->Release();
    }
}

TEST_F(FrameAnimationTest, BlendMixesRotationAndScale)
{
    CFrame* frame = NewFrame("f", Translation(0, 0, 0));
    CAnimationSet* sets[2];
    const float angles[2] = {0.0f, 1.0f}, scales[2] = {1.0f, 3.0f};
    for (int i = 0; i < 2; ++i) {
        sets[i] = new CAnimationSet;
        CAnimation* track = new CAnimation;
        track->SetName("f");
        const plat::Quaternion key = AboutZ(angles[i]);
        // One key and no key curve: the track's rotation is then that key at any time.
        track->SetRotationKeys(&key, 1);
        const int32_t s = Curve({{0, scales[i]}});
        track->SetScaleCurves(s, Curve({{0, scales[i]}}), Curve({{0, scales[i]}}));
        sets[i]->AddChild(track);
    }
    frame->AllocAnimations(2);
    frame->BindAnimation(0, sets[0]);
    frame->BindAnimation(1, sets[1]);
    frame->SetAnimationBlend(0, 1, 0.5f);
    frame->Animate(1.0f, 1.0f, KESTA_ANIMATION_LINEAR);
    // Half way between turns of 0 and 1 radian is 0.5, and half way between scales 1 and 3 is 2.
    CMatrix expected = TurnThenMove(0.5f, 0, 0, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            expected.m[r][c] *= 2.0f;
    ExpectMatrixNear(frame->GetLocalMatrix(), expected, "half way");
    sets[0]->Release();
    sets[1]->Release();
    frame->Release();
}

TEST_F(FrameAnimationTest, FrameWithoutTracksKeepsItsPoseAndSkipsItsChildren)
{
    CFrame* root = NewFrame("root", Translation(4, 0, 0));
    CFrame* child = NewFrame("child", Translation(0, 0, 0));
    CAnimationSet* set = MovingSet("child", 1.0f);
    child->AllocAnimations(1);
    child->BindAnimation(0, set);
    root->AddChildFrame(child);
    root->Animate(5.0f, 5.0f, KESTA_ANIMATION_LINEAR);
    EXPECT_EQ(root->GetLocalMatrix().m[3][0], 4.0f);
    EXPECT_EQ(child->GetLocalMatrix().m[3][0], 0.0f) << "children of a frame without tracks are not visited";
    // An empty track array is enough to let Animate through to the child, whose track then gives 1
    // x 5 = 5. Nothing has to be bound on root.
    root->AllocAnimations(1);
    root->Animate(5.0f, 5.0f, KESTA_ANIMATION_LINEAR);
    EXPECT_EQ(child->GetLocalMatrix().m[3][0], 5.0f);
    set->Release();
    root->Release();
}

TEST_F(FrameAnimationTest, TreeQueriesAndTypedTrackQueries)
{
    CFrame* root = NewFrame("root", Translation(0, 0, 0));
    CFrame* first = NewFrame("first", Translation(0, 0, 0));
    CFrame* grandchild = NewFrame("grandchild", Translation(0, 0, 0));
    CFrame* second = NewFrame("second", Translation(0, 0, 0));
    root->AddChildFrame(first);
    first->AddChildFrame(grandchild);
    root->AddChildFrame(second);
    // CollectFrames puts a frame before its children and finishes one child's branch before the
    // next child. The counter is both the next free place and the final count, so it starts at 0,
    // and the array must hold the whole tree.
    CFrame* frames[4] = {};
    uint32_t counter = 0;
    root->CollectFrames(frames, counter);
    ASSERT_EQ(counter, 4u);
    EXPECT_EQ(frames[0], root);
    EXPECT_EQ(frames[1], first);
    EXPECT_EQ(frames[2], grandchild);
    EXPECT_EQ(frames[3], second);

    CAnimationSet* walk = MovingSet("first", 1.0f);
    walk->GetFirstChild()->SetName("first");
    // Of three entries only the last is filled, so the name search has to pass over two empty ones
    // and return the index 2, not a count of tracks.
    first->AllocAnimations(3);
    first->BindAnimation(2, walk);
    first->BindAnimation(9, walk);  // past the array: ignored
    EXPECT_EQ(first->FindAnimation("first"), 2);
    EXPECT_EQ(first->FindAnimation("First"), -1);
    EXPECT_EQ(root->FindAnimation("first"), -1) << "no tracks";

    CAnimation* out = nullptr;
    // Type tags are compared by address, so a second object with the same text does not match.
    const KestaName32 lookalike("LibModel::AnimasionSet");
    EXPECT_FALSE(first->GetAnimation(2, &lookalike, &out)) << "same text, another tag";
    EXPECT_FALSE(first->GetAnimation(2, &g_KestaFrameName, &out));
    EXPECT_FALSE(first->GetAnimation(3, &g_KestaAnimationSetName, &out));
    EXPECT_FALSE(first->GetAnimation(0, &g_KestaAnimationSetName, &out)) << "a set that does not animate it";
    EXPECT_EQ(out, nullptr);
    // A query that succeeds adds a reference which the caller must release; those that failed
    // above left the pointer untouched.
    ASSERT_TRUE(first->GetAnimationByName("first", &g_KestaAnimationSetName, &out));
    EXPECT_EQ(out, walk->GetFirstChild());
    EXPECT_EQ(out->GetRefCount(), 3u) << "the set's, the frame's and the query's";
    out->Release();
    walk->Release();
    root->Release();
}

TEST_F(FrameAnimationTest, SetMatrixSplitsTheRestValues)
{
    CMatrix m = TurnThenMove(0.4f, 7, 8, 9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= 2.0f;
    CFrame* frame = NewFrame("f", m);
    // The rest scale is the reciprocal of the axis length: each axis row of m has length 2, which
    // gives 1 / 2 = 0.5. The rest rotation gets its rows back at length 1, and the translation is
    // not divided.
    EXPECT_FLOAT_EQ(frame->GetRestScale().x, 0.5f);
    EXPECT_FLOAT_EQ(frame->GetRestScale().y, 0.5f);
    EXPECT_FLOAT_EQ(frame->GetRestScale().z, 0.5f);
    EXPECT_EQ(frame->GetRestTranslation().y, 8.0f);
    ExpectMatrixNear(frame->GetRestRotation(), TurnThenMove(0.4f, 0, 0, 0), "rest rotation");
    ExpectMatrixNear(frame->GetLocalMatrix(), m, "local");
    ExpectMatrixNear(frame->GetFileMatrix(), m, "file");
    frame->Release();
}

}  // namespace
