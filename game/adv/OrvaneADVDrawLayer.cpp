/*
 * Builds the full-screen talk display from draw objects placed in the shared container by
 * priority. The members keep references to what is shown, so later calls can recolour, move, fade
 * or drop it. loadResources has to come first, because the window, name plates and backgrounds are
 * cut from the textures it loads. Window parts are only built there; restoreWindow puts them into
 * the container.
 */
#include "game/adv/OrvaneADVDrawLayer.h"

#include "game/adv/BasicADVLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/MessageStrings.h"
#include "game/adv/NullDrawObject.h"

namespace {

constexpr const char* kSystemSheet = "talk/talksystem.png";

const CADVRect kNamePlateSource(282, 215, 200, 34);
constexpr float kNamePlateY = 489.0f;
constexpr float kNameY = 479.0f;
// Drawn at x 128, this spans 128 to 1152 and reaches 13 pixels into the left frame, which ends at
// 141, and 12 into the right one, which starts at 1140, so no gap shows.
const CADVRect kBackgroundSource(0, 0, 1024, 512);
const CADVPoint kBackgroundAt(128, 0);
const CADVPoint kMessageAt(211, 557);
const CADVRect kMessageArea(211, 545, 858, 128);
const CADVPoint kCaptionAt(20, 11);

std::shared_ptr<ImageDrawObject> MakeImage(CTexture* texture, const CADVPoint& at, const CADVRect& source)
{
    return ADV_make_shared<ImageDrawObject>(at, texture, source, OrvaneADVDrawLayer::kOpaque, false);
}

}  // namespace

// The index is shared with m_window: buildWindow and restoreWindow pair each entry with the part
// of the same index.
const std::array<OrvaneADVDrawLayer::WindowPiece, OrvaneADVDrawLayer::kWindowPartCount>
    OrvaneADVDrawLayer::kWindowPieces = {{
        {128, 507, CADVRect(282, 0, 1026, 213), kWindowPriority},   // message window
        {0, 0, CADVRect(0, 0, 141, 720), kWindowPriority},          // left frame
        {1140, 0, CADVRect(141, 0, 141, 720), kWindowPriority},     // right frame
        {1114, 521, CADVRect(1309, 52, 166, 94), kCornerPriority},  // corner piece
        {0, 12, CADVRect(1309, 0, 321, 51), kCornerPriority},       // caption bar
    }};

// The index is the number that drawBG takes, so the order is fixed; 3 is bg_sakaba.png, for
// example.
const std::array<const char*, OrvaneADVDrawLayer::kBackgroundCount> OrvaneADVDrawLayer::kBackgroundFiles = {{
    "talk/bg/bg_machihazure.png",
    "talk/bg/bg_sitamachi_02.png",
    "talk/bg/bg_jouka.png",
    "talk/bg/bg_sakaba.png",
    "talk/bg/bg_mori_hiru.png",
    "talk/bg/bg_mori_yoru.png",
    "talk/bg/bg_gurangardian.png",
    "talk/bg/bg_traparrow_ajito.png",
    "talk/bg/bg_kojiin.png",
    "talk/bg/bg_minato.png",
    "talk/bg/bg_cave.png",
    "talk/bg/bg_bridge.png",
    "talk/bg/bg_chika.png",
    "talk/bg/bg_kojiin_soto.png",
    "talk/bg/bg_sitamachi_03.png",
    "talk/bg/bg_mori_hukai.png",
    "talk/bg/bg_iseki.png",
    "talk/bg/bg_sakaba_jouka.png",
    "talk/bg/bg_jounai_rouka.png",
    "talk/bg/bg_jounai_gyokuza.png",
    "talk/bg/bg_uradoori.png",
    "talk/bg/bg_majo.png",
    "talk/bg/bg_bridgebakuha.png",
    "talk/bg/bg_black.png",
    "talk/bg/bg_white.png",
}};

// Centre x of each character position. The 200-pixel name plate at position 0 therefore starts at
// 248 - 100 = 148.
const std::array<float, OrvaneADVDrawLayer::kPictureCount> OrvaneADVDrawLayer::kPositionX = {{248, 478, 750, 988}};

OrvaneADVDrawLayer::OrvaneADVDrawLayer(std::shared_ptr<DrawFunctionLayer> container, BasicADVLayer& layer)
    : ADVDrawLayer(std::move(container)), m_layer(layer)
{
}

// ---- Resources and the window ----

std::vector<const char*> OrvaneADVDrawLayer::ResourceFiles()
{
    // Lists the same files that loadResources opens; a file added to one belongs in the other.
    std::vector<const char*> files{kSystemSheet, kLogSheet};
    files.insert(files.end(), kBackgroundFiles.begin(), kBackgroundFiles.end());
    return files;
}

void OrvaneADVDrawLayer::loadResources()
{
    m_systemSheet = m_layer.CreateImage(kSystemSheet);
    m_logSheet = m_layer.CreateImage(kLogSheet);
    for (int32_t i = 0; i < kBackgroundCount; ++i)
        m_backgrounds[i] = m_layer.CreateImage(kBackgroundFiles[i]);
    buildWindow();
}

void OrvaneADVDrawLayer::buildWindow()
{
    for (int part = 0; part < kWindowPartCount; ++part) {
        const WindowPiece& piece = kWindowPieces[part];
        m_window[part] = MakeImage(m_systemSheet, CADVPoint(piece.x, piece.y), piece.source);
    }
}

void OrvaneADVDrawLayer::restoreWindow()
{
    for (int part = 0; part < kWindowPartCount; ++part)
        if (m_window[part])
            container()->addOrMove(kWindowPieces[part].priority, m_window[part]);
}

// Empties every priority from the log text to the background, both included, then drops the
// references to what was there. The window is rebuilt but stays out of the container until
// restoreWindow. Hidden priorities are shown again, so a hidden window does not carry over.
void OrvaneADVDrawLayer::reset()
{
    for (int32_t priority = kLogTextPriority; priority <= kBackgroundPriority; ++priority)
        container()->eraseKey(priority);
    showWindowLayers();
    for (auto& picture : m_pictures)
        picture.reset();
    for (auto& part : m_window)
        part.reset();
    m_log.reset();
    m_message.reset();
    m_caption.reset();
    m_namePlate = {};
    m_choices.clear();
    buildWindow();
}

// Hides by priority and leaves the objects in the container. The field caption shares
// kPlatePriority and disappears too. showWindowLayers must list the same priorities, or one would
// stay hidden.
void OrvaneADVDrawLayer::hideWindowLayers()
{
    for (int32_t priority : {kPlatePriority, kMessagePriority, kCornerPriority})
        container()->hiddenPriorities.insert(priority);
}

void OrvaneADVDrawLayer::showWindowLayers()
{
    for (int32_t priority : {kPlatePriority, kMessagePriority, kCornerPriority})
        container()->hiddenPriorities.erase(priority);
}

// ---- Messages and name plates ----

void OrvaneADVDrawLayer::showMessage(int32_t, const std::string& text, int32_t, int32_t voiceFrames)
{
    if (m_message) {
        m_message->SetDelete(0);
        m_message.reset();
    }
    const MessageSettings& settings = m_layer.settings();
    // The start moves up by the ruby size: with 12, y 557 becomes 545.
    const CADVPoint at(kMessageAt.x, kMessageAt.y - static_cast<float>(settings.rubySize));
    m_message = makeSentString(settings, *container(), at, ADV_string(text.data(), text.size()), voiceFrames,
                               &kMessageArea);
    container()->add(kMessagePriority, m_message);
}

int32_t OrvaneADVDrawLayer::isTyping()
{
    if (!m_message)
        return 0;
    const int32_t remaining = m_message->remainingFrames();
    const MessageSettings& settings = m_layer.settings();
    // Outside auto mode the last endWait frames already count as finished: with endWait 30, 29
    // remaining frames give 0 and 30 give 30. Auto mode reports the wait to its end.
    if (!settings.autoMode && remaining < settings.endWait)
        return 0;
    return remaining;
}

void OrvaneADVDrawLayer::showNamePlate(int32_t position)
{
    if (!validPosition(position))
        return;
    // Removed before the lookup, so a position without a character ends up with no plate. An
    // invalid position leaves the old plate alone.
    removeNamePlate();
    const auto chara = m_layer.getCharaAtPosition(position);
    if (!chara)
        return;
    const float x = kPositionX[position];
    auto plate = MakeImage(m_systemSheet, CADVPoint(x - kNamePlateSource.Sx / 2, kNamePlateY), kNamePlateSource);
    container()->add(kPlatePriority, plate);
    CADVRect extent;
    auto name = makeString(*container(), CADVPoint(x, kNameY),
                           ADV_string(chara->displayName.data(), chara->displayName.size()), m_layer.settings(),
                           extent);
    // The width is known only once the text is made, so the name is created at the centre and then
    // shifted. Integer halves keep whole pixels: width 95 at x 248 gives 248 - 47 = 201.
    const auto width = static_cast<int32_t>(extent.Sx);
    name->SetPosition(CADVPoint(x - static_cast<float>(width / 2), kNameY));
    container()->add(kPlatePriority, name);
    m_namePlate = {plate, name};
}

void OrvaneADVDrawLayer::removeNamePlate()
{
    dropObject(m_namePlate.first);
    dropObject(m_namePlate.second);
}

// ---- Characters ----

void OrvaneADVDrawLayer::charaAppear(int32_t position, bool active)
{
    if (!validPosition(position))
        return;
    if (active)
        showNamePlate(position);
    const bool mirror = m_layer.mirrorSetting(position);
    auto picture = m_layer.makeCharaDrawObject(position, CADVPoint(kPositionX[position], kPictureBaseY), mirror);
    // The old picture goes even when no new one could be made, which leaves the position empty.
    dropObject(m_pictures[position]);
    if (!picture)
        return;
    // Fade in over 10 frames while sliding 20 pixels inwards.
    const int32_t inwards = position < 2 ? 20 : -20;
    // The zero-length steps set the starting state, and the 10-frame steps cancel them, so the
    // picture ends at its own place: position 0 slides from 228 to 248, position 3 from 1008 to
    // 988.
    DrawEffect effect;
    effect.alpha(0, 0, -255);
    effect.alpha(0, 10, 255);
    effect.move(0, 0, -inwards, 0);
    effect.move(0, 10, inwards, 0);
    picture->AddDrawEffect(effect);
    container()->add(kActivePriority, picture);
    m_pictures[position] = picture;
    if (!active) {
        picture->SetColorValue(kGreyed);
        container()->addOrMove(kInactivePriority, picture);
    }
}

void OrvaneADVDrawLayer::charaRemove(int32_t position)
{
    // The plate goes whatever the position is, even an invalid one.
    removeNamePlate();
    if (validPosition(position))
        dropObject(m_pictures[position]);
}

void OrvaneADVDrawLayer::charaActive(int32_t position)
{
    if (!validPosition(position))
        return;
    showNamePlate(position);
    if (auto& picture = m_pictures[position]) {
        picture->SetColorValue(kOpaque);
        container()->addOrMove(kActivePriority, picture);
    }
}

void OrvaneADVDrawLayer::charaInactive(int32_t position)
{
    removeNamePlate();
    if (!validPosition(position))
        return;
    if (auto& picture = m_pictures[position]) {
        picture->SetColorValue(kGreyed);
        container()->addOrMove(kInactivePriority, picture);
    }
}

std::shared_ptr<IDrawObject> OrvaneADVDrawLayer::getCharaDrawObject(int32_t position)
{
    // While fast-forwarding, scripts get an object they can still call, even for an invalid
    // position. Otherwise an invalid position gives null.
    if (m_layer.isFastForwarding())
        return ADV_make_shared<NullDrawObject>();
    return validPosition(position) ? m_pictures[position] : nullptr;
}

// ---- Choices ----

void OrvaneADVDrawLayer::highlightChoice(int32_t index) { colourChoice(m_choices, index, kOpaque); }

void OrvaneADVDrawLayer::unhighlightChoice(int32_t index) { colourChoice(m_choices, index, kChoiceDimmed); }

// ---- The message log ----

void OrvaneADVDrawLayer::openLog() { m_log.open(*container(), m_logSheet); }

void OrvaneADVDrawLayer::scrollLog(bool towardsNewer)
{
    m_log.scroll(static_cast<int32_t>(m_layer.messageLog().size()), towardsNewer);
}

void OrvaneADVDrawLayer::showLogPage()
{
    m_log.showPage(*container(), m_logSheet, m_layer.messageLog(), m_layer.settings());
}

void OrvaneADVDrawLayer::closeLog() { m_log.close(*container()); }

// ---- Backgrounds and the field caption ----

void OrvaneADVDrawLayer::drawBG(int32_t number)
{
    // An unknown number leaves the current background as it is.
    if (number < 0 || number >= kBackgroundCount)
        return;
    container()->add(kBackgroundPriority, MakeImage(m_backgrounds[number], kBackgroundAt, kBackgroundSource));
}

void OrvaneADVDrawLayer::showFieldName(const char* text)
{
    DrawEffect fadeOut;
    fadeOut.alpha(0, 3, -255);
    if (!text) {
        if (m_caption) {
            // The fade lasts 3 frames and deletion comes at 4, so the caption is gone from view
            // first. Dropping the reference here makes the next caption count as the first.
            m_caption->SetDrawEffect(fadeOut);
            m_caption->SetDelete(4);
            m_caption.reset();
        }
        return;
    }
    // The caption goes through the markup parser, so tags inside the text work as well. An empty
    // string is not null and still makes a caption.
    const std::string markup = std::string("<tume>") + text + "</tume>";
    CADVRect extent;
    auto caption = makeString(*container(), kCaptionAt, ADV_string(markup.data(), markup.size()), m_layer.settings(),
                              extent);
    DrawEffect appear;
    appear.alpha(0, 0, -255);
    if (m_caption) {
        // Cross-fade: the old caption fades out while the new one waits,
        // then fades in and settles 3 pixels left of its place.
        m_caption->SetDrawEffect(fadeOut);
        m_caption->SetDelete(4);
        appear.alpha(0, 3, -255);
        appear.alpha(0, 6, 255);
        appear.move(0, 0, -3, 0);
        appear.move(0, 3, -3, 0);
        appear.move(0, 6, 3, 0);
    } else {
        // With no old caption there is no wait: the text starts 3 pixels left, at x 17, and ends
        // at 20.
        appear.alpha(0, 6, 255);
        appear.move(0, 0, -3, 0);
        appear.move(0, 6, 3, 0);
    }
    caption->AddDrawEffect(appear);
    m_caption = caption;
    container()->add(kPlatePriority, m_caption);
}
