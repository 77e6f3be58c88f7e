// Reading a talk character's setting files: face numbering across images
// and files, the first file winning on equal names, folder paths, numbers,
// and damaged or hostile files registering what is sound (or nothing) with
// a printed line.
#include "game/adv/CharaSettingReader.h"
#include "tests/game/adv/TalkLayerFixture.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

namespace {

// An image element; `extra` goes in after the common elements.
std::string Image(const std::string& name, int faces, const std::string& extra = "")
{
    // The side count of 2 is searched for as text by the side face count test; with another value
    // here its find fails and the replace throws.
    return "<image><name>" + name + "</name><ext>png</ext><width>100</width><height>200</height>"
           "<center_x>40</center_x><side_face_num>2</side_face_num><face_num>" +
           std::to_string(faces) + "</face_num>" + extra + "</image>";
}

// Four different values, so that two box fields swapped by the reader show up in the record
// comparison.
const char kFaceBox[] = "<face_x>1</face_x><face_y>2</face_y><face_width>30</face_width><face_height>20</face_height>";

std::string NewImage(const std::string& name, int faces, const std::string& extra = "")
{
    return Image(name, faces, kFaceBox + extra);
}

std::string Talk(const std::string& images) { return "<?xml version=\"1.0\"?><talk>" + images + "</talk>"; }

// A test writes its files with Script, calls Load, and then reads the result back through
// Registered or Faces. Load hands back the printed text, so a clean load is one that returns an
// empty string.
class CharaSettingTest : public TalkLayerTest {
protected:
    void SetUp() override
    {
        TalkLayerTest::SetUp();
        MakeLayer();
    }

    // Loads the character `key` from `folder`; returns what was printed.
    std::string Load(const std::string& folder = "chara/c", const std::string& key = "c")
    {
        testing::internal::CaptureStdout();
        layer->loadCharaSetting(key, folder, "<tume>C</tume>");
        return testing::internal::GetCapturedStdout();
    }

    bool Registered(const std::string& key) const
    {
        // The lookup throws for a key that is not registered, and that is the only sign used here.
        try {
            layer->findChara(key);
            return true;
        } catch (...) {
            return false;
        }
    }

    // first..last face of every record, with its format mark.
    std::vector<std::string> Faces(const std::string& key = "c") const
    {
        std::vector<std::string> out;
        const ADVRegisteredChara chara = layer->findChara(key);
        for (std::size_t i = 0; i < chara.records.size(); ++i) {
            const auto& r = *chara.records[i];
            // The last face is the first plus the count less one: a record starting at 10 with 2
            // faces reads "10-11n". The formats list runs parallel to the records, with true for
            // the new format.
            out.push_back(std::to_string(r.getFaceStartNum()) + "-" +
                          std::to_string(r.getFaceStartNum() + r.getFaceNum() - 1) + (chara.formats[i] ? "n" : "o"));
        }
        return out;
    }
};

TEST_F(CharaSettingTest, FacesNumberOnAcrossImagesAndFiles)
{
    Script("chara/c/old_setting.xml", Talk(Image("a", 4) + Image("b", 4)));
    EXPECT_EQ(Load(), "");
    EXPECT_EQ(Faces(), (std::vector<std::string>{"0-3o", "4-7o"}));
    EXPECT_EQ(layer->textures->loads, (std::vector<std::string>{"chara/c/a.png", "chara/c/b.png"}));

    // The counter runs on from "setting.xml" into "old_setting.xml", and an
    // explicit first face moves it.
    Script("chara/c/setting.xml",
           Talk(NewImage("n", 2, "<face_start_num>10</face_start_num>") + NewImage("m", 3)));
    // Cleared so that the list compared below holds the second load's images only.
    layer->textures->loads.clear();
    EXPECT_EQ(Load(), "");
    // The first image starts at 10 and has 2 faces, so the next starts at 12. With 3 faces it ends
    // at 14, and the old file's two images of 4 faces follow as 15-18 and 19-22. The records of
    // the first load are gone, although the key is the same.
    EXPECT_EQ(Faces(), (std::vector<std::string>{"10-11n", "12-14n", "15-18o", "19-22o"}));
    EXPECT_EQ(layer->textures->loads,
              (std::vector<std::string>{"chara/c/n_template.png", "chara/c/n_face.png", "chara/c/m_template.png",
                                        "chara/c/m_face.png"}));  // a and b come from the layer's image cache
    const auto& record = static_cast<const stNewFormatCharaGraphicData&>(*layer->findChara("c").records[0]);
    EXPECT_EQ(std::vector<int>({record.width, record.height, record.centerX, record.sideFaceNum, record.faceX,
                                record.faceY, record.faceWidth, record.faceHeight}),
              std::vector<int>({100, 200, 40, 2, 1, 2, 30, 20}));
    EXPECT_NE(record.image, nullptr);
    EXPECT_NE(record.faceImage, nullptr);
}

TEST_F(CharaSettingTest, SettingXmlWinsOnEqualNames)
{
    Script("chara/c/setting.xml", Talk(NewImage("x", 2)));
    Script("chara/c/old_setting.xml", Talk(Image("x", 5) + Image("y", 1)));
    EXPECT_EQ(Load(), "");
    // The old file's x is passed over together with its 5 faces, so y takes face 2, right after
    // the new format's 0 and 1.
    EXPECT_EQ(Faces(), (std::vector<std::string>{"0-1n", "2-2o"}));
    // The skipped image must not be loaded either: "x.png" is the old format's file name, while
    // the new format loads a template and a face image.
    EXPECT_EQ(std::count(layer->textures->loads.begin(), layer->textures->loads.end(), "chara/c/x.png"), 0);
}

TEST_F(CharaSettingTest, FolderGetsOneSeparator)
{
    Script("chara/c/setting.xml", Talk(NewImage("x", 1)));
    for (const char* folder : {"chara/c", "chara/c/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Load(folder), "");
        EXPECT_EQ(layer->findChara("c").folder, "chara/c/");
    }
    // An empty folder stays empty instead of turning into a root path, and a backslash at the end
    // already counts as the separator.
    EXPECT_EQ(CharaFolderPath(""), "");
    EXPECT_EQ(CharaFolderPath("a\\"), "a\\");
}

TEST_F(CharaSettingTest, RegCharaSetsTheScriptGlobal)
{
    Script("talk/chara/grits/setting.xml", Talk(NewImage("grits", 4)));
    Script("talk/t.lua", "g_ADVObject:regChara('grits', 'talk/chara/grits', 'G')\nname = grits\n");
    EXPECT_EQ(Start("talk/t.lua"), "");
    lua_State* L = layer->scriptState();
    lua_getglobal(L, "name");
    // The compare comes before the pop, as the string pointer is only guaranteed while the value
    // is on the Lua stack.
    EXPECT_STREQ(lua_tostring(L, -1), "grits");
    lua_pop(L, 1);
    EXPECT_EQ(layer->findChara("grits").displayName, "<tume>G</tume>");
}

TEST_F(CharaSettingTest, DamagedFilesRegisterWhatIsSound)
{
    // Forty open elements, which with the talk element around them pass the limit of 32.
    std::string nested;
    for (int i = 0; i < 40; ++i) {
        nested += "<d>";
    }
    struct Case {
        const char* what;
        std::string setting;  // "" : no file
        std::string old;
        bool registered;
        std::vector<std::string> faces;
        std::string printed;  // a part of the printed text
    };
    // Damage has three reaches. Broken structure, or no talk element, loses that file while the
    // other is still read. A bad value or an unsound name loses only its image. A missing element
    // leaves the whole character unregistered, even when the other file or an earlier image is
    // sound. A character can also register with no faces at all, as the "not XML" case does.
    const Case cases[] = {
        {"not XML", "hello", "", true, {}, "chara/c/setting.xml(0 byte pos): expected <"},
        {"truncated", Talk(NewImage("x", 1)).substr(0, 60), Talk(Image("y", 2)), true, {"0-1o"}, "byte pos)"},
        {"no talk element", "<talks>" + NewImage("x", 1) + "</talks>", "", true, {}, "no talk element"},
        {"non-image sibling", Talk(NewImage("x", 1) + "<foo/>" + NewImage("y", 1)), "", true, {"0-0n", "1-1n"},
         "element foo is not an image"},
        {"missing element", Talk(Image("x", 1)), Talk(Image("y", 1)), false, {}, "face_x"},
        {"missing name", Talk("<image><ext>png</ext></image>"), "", false, {}, "element name"},
        {"missing ext", Talk(NewImage("x", 1) + "<image><name>z</name>" + std::string(kFaceBox) + "</image>"),
         "", false, {}, "ext"},
        {"negative face count", "", Talk(Image("x", -1) + Image("y", 2)), true, {"0-1o"}, "negative face_num"},
        {"slash in name", "", Talk(Image("../x", 1) + Image("a/b", 1) + Image("a\\b", 1)), true, {},
         "leaving the folder"},
        {"slash in ext", "", Talk("<image><name>x</name><ext>/png</ext><width>1</width><height>1</height>"
                                  "<center_x>0</center_x><side_face_num>1</side_face_num><face_num>1</face_num>"
                                  "</image>"),
         true, {}, "leaving the folder"},
        {"nested too deep", "<talk>" + nested, Talk(Image("y", 1)), true, {"0-0o"}, "nested deeper than 32"},
        {"neither file", "", "", false, {}, "chara/c/: neither setting.xml nor old_setting.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the case before would otherwise be read in this one, where an empty string
        // has to mean no file. Removing a file that is not there fails without harm.
        std::remove(P("chara/c/setting.xml").c_str());
        std::remove(P("chara/c/old_setting.xml").c_str());
        if (!c.setting.empty()) {
            Script("chara/c/setting.xml", c.setting);
        }
        if (!c.old.empty()) {
            Script("chara/c/old_setting.xml", c.old);
        }
        const std::string key = c.what;  // a key of its own: registrations are never dropped
        const std::string printed = Load("chara/c", key);
        EXPECT_EQ(Registered(key), c.registered);
        // Faces looks the key up and would throw for a character that did not register.
        if (c.registered) {
            EXPECT_EQ(Faces(key), c.faces);
        }
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
}

TEST_F(CharaSettingTest, SideFaceCountBelowOneIsRefusedWithTheFileNamed)
{
    // "0", "-3", "abc" and "" all read as a count below 1.
    for (const char* side : {"0", "-3", "abc", ""}) {
        SCOPED_TRACE(side);
        std::string bad = Image("x", 1);
        // Replaces the 15 characters of the tag and the digit 2 after it, leaving the closing tag
        // in place. The empty entry thus gives an element with no text.
        bad.replace(bad.find("<side_face_num>2"), 16, std::string("<side_face_num>") + side);
        Script("chara/c/old_setting.xml", Talk(bad + Image("y", 2)));
        const std::string printed = Load();
        EXPECT_NE(printed.find("chara/c/old_setting.xml: image x: side_face_num below 1"), std::string::npos);
        // The refused image uses up no face numbers, so y still starts at 0.
        EXPECT_EQ(Faces(), std::vector<std::string>{"0-1o"});
    }
}

TEST_F(CharaSettingTest, OversizedFileIsRefusedUnread)
{
    // The padding alone is over the limit of 65536 bytes. The image before it is sound, so a file
    // that was read in spite of its size would show up as a record in the new format.
    Script("chara/c/setting.xml", Talk(NewImage("x", 1) + std::string(70000, ' ')));
    Script("chara/c/old_setting.xml", Talk(Image("y", 1)));
    EXPECT_NE(Load().find("chara/c/setting.xml: larger than 64 KiB"), std::string::npos);
    EXPECT_EQ(Faces(), std::vector<std::string>{"0-0o"});
}

TEST(CharaSettingNumber, DecimalPrefixSaturating)
{
    // Blanks and one sign may come before the digits, and reading stops at the first character
    // that is not a digit: "3 4" gives 3 and "0x10" gives 0. Text without leading digits gives 0,
    // and values out of range stop at the int32_t limits, which are themselves read exactly.
    const std::pair<const char*, int32_t> cases[] = {
        {"12", 12},           {"  +7x", 7},          {"\t-42", -42},        {"", 0},
        {"abc", 0},           {"-", 0},              {"3 4", 3},            {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"0x10", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSettingNumber(c.first, std::strlen(c.first)), c.second) << c.first;
    }
}

TEST(CharaSettingDepth, CountsElementsAsTheParserNests)
{
    // An element closed in its own tag adds no level, so the third case gives 1 despite its b.
    // Tags inside comments, processing instructions, CDATA and the DOCTYPE are not counted, nor
    // does a quoted > end a tag. Closing tags with nothing open do not take the depth below zero,
    // so three opens after them still give 3. A tag cut off by the end counts as opened.
    const std::pair<std::string, int> cases[] = {
        {"<a><b/><c x='>'>t</c></a>", 2},
        {"<a><!-- </a></a></a> --><b><c/></b></a>", 2},
        {"<?x </a></a> ?><a><![CDATA[</a></a>]]><b/></a>", 1},
        {"<!DOCTYPE t [ <!ELEMENT a (b)> ]><a><b></b></a>", 2},
        {"</a></a><a><a><a>", 3},
        {"<a", 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        // The length is passed along with the pointer, so the empty case is a call with size 0.
        EXPECT_EQ(XmlElementDepth(c.first.data(), c.first.size()), c.second) << c.first;
    }
}

}  // namespace
