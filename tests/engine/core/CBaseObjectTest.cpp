/*
 * Checks reference counting, naming, the parent and child tree, the linked list and the fixed-size
 * name. Tracked objects write their names to a shared vector when destroyed, which makes both the
 * fact and the order of deletion visible. Small helpers turn a list or a child chain into a vector
 * of names for comparison.
 */
#include "engine/core/CBaseList.h"
#include "engine/core/CBaseObject.h"
#include "engine/core/KestaName32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An object that writes its name into a shared record when destroyed.
class Tracked : public CBaseObject {
public:
    // The vector is held by reference, so it must outlive the object; the tests declare it first.
    Tracked(std::vector<std::string>& destroyed, const char* name) : m_destroyed(destroyed) { SetName(name); }
    ~Tracked() override { m_destroyed.push_back(GetName()); }

private:
    std::vector<std::string>& m_destroyed;
};

std::vector<std::string> Names(const CBaseList& list)
{
    std::vector<std::string> names;
    for (CBaseObject* o = list.GetTop(); o; o = CBaseList::GetNext(o))
        names.push_back(o->GetName());
    return names;
}

// Walks from the tail but inserts each name at the front, so the result equals Names() when the
// backward links agree with the forward ones.
std::vector<std::string> NamesBackwards(const CBaseList& list)
{
    std::vector<std::string> names;
    for (CBaseObject* o = list.GetTail(); o; o = CBaseList::GetPrev(o))
        names.insert(names.begin(), o->GetName());
    return names;
}

std::vector<std::string> ChildNames(const CBaseObject& parent)
{
    std::vector<std::string> names;
    for (CBaseObject* c = parent.GetFirstChild(); c; c = c->GetNextSibling())
        names.push_back(c->GetName());
    return names;
}

}  // namespace

TEST(CBaseObject, ReferenceCountStartsAtOneAndDeletesAtZero)
{
    std::vector<std::string> destroyed;
    auto* object = new Tracked(destroyed, "a");
    EXPECT_EQ(object->GetRefCount(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
}

TEST(CBaseObject, NameIsCopiedAndCutToItsBuffer)
{
    CBaseObject object;
    EXPECT_STREQ(object.GetName(), "");
    object.SetName("data/sprite/title.png");
    EXPECT_STREQ(object.GetName(), "data/sprite/title.png");

    const std::string longName(400, 'x');
    object.SetName(longName.c_str());
    // The last byte of the buffer is kept for the terminator, so one character less than its size
    // survives.
    EXPECT_EQ(std::string(object.GetName()), longName.substr(0, CBaseObject::kNameSize - 1));

    CBaseObject other;
    EXPECT_TRUE(object.IsSame(&object));
    EXPECT_FALSE(object.IsSame(&other));
    EXPECT_FALSE(object.Hook1(1, 2, 3));
    EXPECT_FALSE(object.Hook2(1, 2, 3));
}

TEST(CBaseObject, ReleasingTheRootFreesTheTreeChildByChild)
{
    std::vector<std::string> destroyed;
    auto* root = new Tracked(destroyed, "root");
    auto* a = new Tracked(destroyed, "a");
    auto* b = new Tracked(destroyed, "b");
    auto* c = new Tracked(destroyed, "c");
    auto* grandchild = new Tracked(destroyed, "b1");
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    b->AddChild(grandchild);

    EXPECT_EQ(root->GetChildCount(), 3u);
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(b->GetParent(), root);
    // The parent takes over the reference the child was created with. Releasing the parent is
    // therefore enough to free the tree.
    EXPECT_EQ(a->GetRefCount(), 1u) << "adding a child adds no reference";

    // The derived destructor body runs before the base destructor that lets the children go. Hence
    // root comes before a, and b before b1, and b's subtree is finished before c.
    root->Release();
    // Each object records itself before its children go.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"root", "a", "b", "b1", "c"}));
}

TEST(CBaseObject, DestroyedChildLeavesItsParentsChain)
{
    // The three cases remove the first, the middle and the last child, which each need different
    // links mended.
    struct Case {
        const char* removed;
        std::vector<std::string> left;
    } cases[] = {
        {"a", {"b", "c"}},
        {"b", {"a", "c"}},
        {"c", {"a", "b"}},
    };
    for (const Case& k : cases) {
        std::vector<std::string> destroyed;
        auto* root = new Tracked(destroyed, "root");
        for (const char* name : {"a", "b", "c"})
            root->AddChild(new Tracked(destroyed, name));

        CBaseObject* child = root->GetFirstChild();
        // The walk has no null check, so the removed name must be one of the three children.
        while (std::string(child->GetName()) != k.removed)
            child = child->GetNextSibling();
        child->Release();

        EXPECT_EQ(root->GetChildCount(), 2u) << k.removed;
        EXPECT_EQ(ChildNames(*root), k.left) << k.removed;
        root->Release();
        // The root and three children make 4. A smaller number would mean a leak, a larger one a
        // double deletion.
        EXPECT_EQ(destroyed.size(), 4u) << k.removed;
    }
}

TEST(CBaseObject, ChildHeldElsewhereOutlivesItsParentDetached)
{
    std::vector<std::string> destroyed;
    auto* root = new Tracked(destroyed, "root");
    auto* kept = new Tracked(destroyed, "kept");
    auto* other = new Tracked(destroyed, "other");
    root->AddChild(kept);
    root->AddChild(other);
    // With a count of 2, the root's release leaves this child at 1.
    kept->AddRef();

    root->Release();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"root", "other"}));
    EXPECT_EQ(kept->GetParent(), nullptr);
    // A leftover sibling link would lead the walk over the new tree into the freed object.
    EXPECT_EQ(kept->GetNextSibling(), nullptr);

    // It can join a new tree without dragging the freed sibling along.
    auto* newRoot = new Tracked(destroyed, "newRoot");
    newRoot->AddChild(kept);
    EXPECT_EQ(ChildNames(*newRoot), std::vector<std::string>{"kept"});
    newRoot->Release();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"root", "other", "newRoot", "kept"}));
}

class CBaseListTest : public ::testing::Test {
protected:
    // Also called by hand from the erase test to refill the list.
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            m_objects[i].SetName(std::string(1, static_cast<char>('a' + i)).c_str());
            m_list.InsertTail(&m_objects[i]);
        }
    }
    // Valid for 'a' to 'd'; for example 'c' gives index 2.
    CBaseObject* Object(char name) { return &m_objects[name - 'a']; }

    CBaseObject m_objects[4];
    // Declared after the objects and so destroyed before them.
    CBaseList m_list;
};

TEST_F(CBaseListTest, InsertTailKeepsOrderBothWays)
{
    const std::vector<std::string> all = {"a", "b", "c", "d"};
    EXPECT_EQ(Names(m_list), all);
    EXPECT_EQ(NamesBackwards(m_list), all);
    EXPECT_EQ(m_list.GetCount(), 4u);
    EXPECT_EQ(CBaseList::GetPrev(m_list.GetTop()), nullptr);
    EXPECT_EQ(CBaseList::GetNext(m_list.GetTail()), nullptr);
}

TEST_F(CBaseListTest, EraseKeepsTheRestLinked)
{
    struct Case {
        const char* erased;
        std::vector<std::string> left;
    } cases[] = {
        {"a", {"b", "c", "d"}},
        {"d", {"a", "b", "c"}},
        {"b", {"a", "c", "d"}},
        {"ad", {"b", "c"}},
        {"abcd", {}},
        {"dcba", {}},
    };
    for (const Case& k : cases) {
        // The objects still carry links from the previous case, so inserting them again has to
        // overwrite both directions.
        m_list.Init();
        SetUp();
        // Each letter is one erase, in that order: "ad" takes the head and then the tail, while
        // "abcd" and "dcba" empty the list from either end.
        for (const char* e = k.erased; *e; ++e)
            m_list.Erase(Object(*e));
        EXPECT_EQ(Names(m_list), k.left) << k.erased;
        EXPECT_EQ(NamesBackwards(m_list), k.left) << k.erased;
        EXPECT_EQ(m_list.GetCount(), k.left.size()) << k.erased;
        if (k.left.empty()) {
            EXPECT_EQ(m_list.GetTop(), nullptr);
            EXPECT_EQ(m_list.GetTail(), nullptr);
        }
    }
}

TEST_F(CBaseListTest, ErasedObjectKeepsItsOwnLinks)
{
    m_list.Erase(Object('b'));
    // Erase mends the neighbours but leaves the erased object's links alone, so a loop can still
    // step on from an object it has just erased.
    EXPECT_EQ(CBaseList::GetPrev(Object('b')), Object('a'));
    EXPECT_EQ(CBaseList::GetNext(Object('b')), Object('c'));
}

TEST(KestaName32, ZeroFilledAndAlwaysTerminated)
{
    const KestaName32 mesh("LibModel::CBaseMesh");
    EXPECT_STREQ(mesh.Get(), "LibModel::CBaseMesh");
    // sizeof counts the terminator, so for this 19-character name the check starts at index 20,
    // just past it.
    for (size_t i = sizeof "LibModel::CBaseMesh"; i < KestaName32::kSize; ++i)
        EXPECT_EQ(mesh.name[i], '\0') << i;

    const KestaName32 tooLong("0123456789012345678901234567890123456789");
    // Of the 40 characters given, 31 are kept and the last byte ends the string.
    EXPECT_EQ(std::string(tooLong.Get()), "0123456789012345678901234567890");
}
