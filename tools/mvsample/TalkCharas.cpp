// The talk characters' pictures (module "talkcharas"): per character a
// folder talk/chara/<key>/ with its setting files, read through handles.
// Most use the new format (a body picture and a face sheet whose cells
// have a one-pixel border); "villager" uses only the old format (a sheet of
// whole pictures) and "majo" both. Faces 0-3 serve full-screen talks, faces
// 100-103 the map window.
#include "tools/mvsample/Canvas.h"
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/PngWriter.h"
#include "tools/mvsample/TalkScripts.h"

#include <string>
#include <utility>
#include <vector>

namespace mvsample {

namespace {

constexpr int kFaces = 4;
constexpr Rgba kCellBorder{255, 0, 255, 255};  // shows at once if a border cell bleeds into a face

// One image of a setting file, in pixels.
struct Picture {
    std::string name;
    int width, height, centerX;
    int faceX, faceY, faceSize;  // new format only
    int firstFace;               // -1: the element is left out (faces follow on)
};

Picture Large(const std::string& name, int firstFace) { return {name, 320, 560, 160, 96, 48, 128, firstFace}; }
Picture Small(const std::string& name, int firstFace) { return {name, 200, 352, 100, 60, 28, 80, firstFace}; }

int HueOf(const std::string& key)
{
    int hue = 0;
    for (char c : key) {
        hue = (hue * 31 + static_cast<unsigned char>(c)) % 360;
    }
    return hue;
}

void Label(Canvas& c, const Box& box, const std::string& text, int scale)
{
    const int w = Canvas::TextWidth(text.size(), scale);
    c.Text(box.x + (box.w - w) / 2, box.y + box.h - Canvas::TextHeight(1, scale) - 4, text, scale, kOpaqueBlack);
}

// A standing figure filling the box: a body block with a head above it.
void Figure(Canvas& c, const Box& box, int hue, const std::string& label)
{
    const int head = box.w / 2;
    c.Fill({box.x + box.w / 8, box.y + head, box.w * 3 / 4, box.h - head}, FromHsv(hue, 140, 220));
    c.Ellipse({box.x + (box.w - head) / 2, box.y + head / 8, head, head}, FromHsv(hue, 60, 250));
    c.Frame(box, FromHsv(hue, 220, 120));
    Label(c, box, label, box.w >= 240 ? 3 : 2);
}

Canvas Body(const Picture& p, int hue)
{
    Canvas c(p.width, p.height);
    Figure(c, {0, 0, p.width, p.height}, hue, p.name);
    return c;
}

Canvas FaceSheet(const Picture& p, int hue)
{
    const int cell = p.faceSize + 1;
    Canvas c(kFaces * cell + 1, cell + 1);
    c.Fill({0, 0, c.Width(), c.Height()}, kCellBorder);
    for (int i = 0; i < kFaces; ++i) {
        const Box face{i * cell + 1, 1, p.faceSize, p.faceSize};
        c.Fill(face, FromHsv((hue + 40 * i) % 360, 90, 255));
        c.Ellipse({face.x + 8, face.y + 8, face.w - 16, face.h - 16}, FromHsv(hue, 50, 250));
        Label(c, face, std::to_string(i), 3);
    }
    return c;
}

Canvas WholeSheet(const Picture& p, int hue)
{
    Canvas c(2 * p.width, (kFaces / 2) * p.height);
    for (int i = 0; i < kFaces; ++i) {
        Figure(c, {(i % 2) * p.width, (i / 2) * p.height, p.width, p.height}, (hue + 40 * i) % 360,
               p.name + " " + std::to_string(i));
    }
    return c;
}

std::string Element(const char* name, const std::string& value)
{
    return "    <" + std::string(name) + ">" + value + "</" + name + ">\n";
}
std::string Element(const char* name, int value) { return Element(name, std::to_string(value)); }

std::string SettingXml(const std::vector<Picture>& pictures, bool newFormat)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<talk>\n";
    for (const Picture& p : pictures) {
        text += "  <image>\n" + Element("name", p.name) + Element("ext", "png") + Element("width", p.width) +
                Element("height", p.height) + Element("center_x", p.centerX) +
                Element("side_face_num", newFormat ? kFaces : 2) + Element("face_num", kFaces);
        if (p.firstFace >= 0) {
            text += Element("face_start_num", p.firstFace);
        }
        if (newFormat) {
            text += Element("face_x", p.faceX) + Element("face_y", p.faceY) + Element("face_width", p.faceSize) +
                    Element("face_height", p.faceSize);
        }
        text += "  </image>\n";
    }
    return text + "</talk>\n";
}

void AddText(std::vector<MemberPlan>* plans, const std::string& path, std::string text)
{
    MemberPlan p;
    p.path = path;
    p.type = "xml";
    p.access = Access::Handle;
    p.make = [text = std::move(text)](Bytes* out, std::string*) {
        out->assign(text.begin(), text.end());
        return true;
    };
    plans->push_back(std::move(p));
}

void AddImage(std::vector<MemberPlan>* plans, const std::string& path, Canvas (*paint)(const Picture&, int),
              const Picture& picture, int hue)
{
    MemberPlan p;
    p.path = path;
    p.type = "png";
    const bool whole = paint == &WholeSheet;
    const bool faces = paint == &FaceSheet;
    p.width = whole ? 2 * picture.width : faces ? kFaces * (picture.faceSize + 1) + 1 : picture.width;
    p.height = whole ? (kFaces / 2) * picture.height : faces ? picture.faceSize + 2 : picture.height;
    p.make = [paint, picture, hue](Bytes* out, std::string* err) { return EncodePng(paint(picture, hue), out, err); };
    plans->push_back(std::move(p));
}

void AddNewFormat(std::vector<MemberPlan>* plans, const std::string& folder, const std::vector<Picture>& pictures,
                  int hue)
{
    AddText(plans, folder + "setting.xml", SettingXml(pictures, true));
    for (const Picture& p : pictures) {
        AddImage(plans, folder + p.name + "_template.png", &Body, p, hue);
        AddImage(plans, folder + p.name + "_face.png", &FaceSheet, p, hue);
    }
}

void AddOldFormat(std::vector<MemberPlan>* plans, const std::string& folder, const std::vector<Picture>& pictures,
                  const std::vector<Picture>& drawn, int hue)
{
    AddText(plans, folder + "old_setting.xml", SettingXml(pictures, false));
    for (const Picture& p : drawn) {
        AddImage(plans, folder + p.name + ".png", &WholeSheet, p, hue);
    }
}

}  // namespace

bool PlanTalkCharas(const Context&, std::vector<MemberPlan>* plans, std::string*)
{
    for (const std::string& key : TalkCharaKeys()) {
        const std::string folder = "talk/chara/" + key + "/";
        const int hue = HueOf(key);
        const std::vector<Picture> talk = {Large(key, 0), Small(key + "_s", 100)};
        if (key == "villager") {
            AddOldFormat(plans, folder, talk, talk, hue);
            continue;
        }
        AddNewFormat(plans, folder, talk, hue);
        if (key == "majo") {
            // The same name in both files: the new format's image is kept, so
            // only the extra old-format image has a sheet.
            const std::vector<Picture> old = {Large(key, 0), Large(key + "_old", 4)};
            AddOldFormat(plans, folder, old, {old[1]}, hue);
        }
    }
    return true;
}

}  // namespace mvsample
