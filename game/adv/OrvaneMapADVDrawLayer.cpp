/*
 * Shows up to two speakers over the map, each with a slot in four parallel arrays: window,
 * message, name and picture. charaAppear fills a slot, charaActive and charaInactive recolour it
 * and move its picture between two priorities, and charaRemove empties it. An object is held both
 * by its slot and by the container, so taking it off the screen means dealing with both. The log
 * is left to MessageLogView, which gets the container, the sheet and the entries from here.
 */
#include "game/adv/OrvaneMapADVDrawLayer.h"

#include "game/adv/BasicADVLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/MessageStrings.h"
#include "game/adv/NullDrawObject.h"

#include <algorithm>

namespace {

constexpr const char* kWindowSheet = "img/system/main/mapwindow.png";

}  // namespace

// Position 0 is the lower window and position 1 the upper one. Their images are stacked in one
// sheet, each 592 x 147, so the second source starts at y 147.
const std::array<OrvaneMapADVDrawLayer::Layout, OrvaneMapADVDrawLayer::kPositions> OrvaneMapADVDrawLayer::kLayout = {{
    {CADVPoint(467, 446), CADVRect(0, 0, 592, 147), CADVPoint(500, 488), CADVPoint(804, 444), CADVPoint(951, 585)},
    {CADVPoint(32, 163), CADVRect(0, 147, 592, 147), CADVPoint(230, 204), CADVPoint(286, 160), CADVPoint(125, 302)},
}};

OrvaneMapADVDrawLayer::OrvaneMapADVDrawLayer(std::shared_ptr<DrawFunctionLayer> container, BasicADVLayer& layer)
    : ADVDrawLayer(std::move(container)), m_layer(layer)
{
}

void OrvaneMapADVDrawLayer::loadResources()
{
    m_windowSheet = m_layer.CreateImage(kWindowSheet);
    m_logSheet = m_layer.CreateImage(kLogSheet);
}

void OrvaneMapADVDrawLayer::reset()
{
    // Clears each priority from the log's text up to kHighestPriority, which covers those used
    // here. An object added above that value would survive a reset.
    for (int32_t priority = MessageLogView::kTextPriority; priority <= kHighestPriority; ++priority)
        container()->eraseKey(priority);
    showWindowLayers();
    for (int32_t p = 0; p < kPositions; ++p) {
        m_pictures[Slot(p)].reset();
        m_windows[Slot(p)].reset();
        m_messages[Slot(p)].reset();
        m_names[Slot(p)].reset();
    }
    m_log.reset();
    m_choices.clear();
}

// The names and the pictures hide; windows and messages stay.
void OrvaneMapADVDrawLayer::hideWindowLayers()
{
    // Only the priorities are marked hidden. The objects stay in the container and in their slots,
    // so showWindowLayers brings them back with the colours and places they have by then.
    for (int32_t priority : {kNamePriority, kActivePriority, kInactivePriority})
        container()->hiddenPriorities.insert(priority);
}

void OrvaneMapADVDrawLayer::showWindowLayers()
{
    for (int32_t priority : {kNamePriority, kActivePriority, kInactivePriority})
        container()->hiddenPriorities.erase(priority);
}

// ---- Messages and names ----

void OrvaneMapADVDrawLayer::showMessage(int32_t position, const std::string& text, int32_t, int32_t voiceFrames)
{
    if (!validPosition(position))
        return;
    auto& current = m_messages[Slot(position)];
    // The old message is told to go before its slot is reused, so a position keeps hold of one
    // message at a time.
    if (current) {
        current->SetDelete(0);
        current.reset();
    }
    const MessageSettings& settings = m_layer.settings();
    const Layout& layout = kLayout[Slot(position)];
    // The text area starts one ruby height above the layout's origin, leaving room for the ruby
    // over the first line. With a ruby size of 12, position 0 starts at y 488 - 12 = 476.
    const CADVPoint at(layout.message.x, layout.message.y - static_cast<float>(settings.rubySize));
    const CADVRect area(at.x, at.y, kTextWidth, kTextHeight);
    current = makeSentString(settings, *container(), at, ADV_string(text.data(), text.size()), voiceFrames, &area);
    container()->add(kMessagePriority, current);
}

int32_t OrvaneMapADVDrawLayer::typingOf(int32_t position) const
{
    const auto& message = m_messages[Slot(position)];
    if (!message)
        return 0;
    const int32_t remaining = message->remainingFrames();
    const MessageSettings& settings = m_layer.settings();
    // Outside auto mode the closing wait does not count as typing: with endWait 30 and 20 frames
    // left the result is 0. In auto mode the same message still reports 20.
    if (!settings.autoMode && remaining < settings.endWait)
        return 0;
    return remaining;
}

// The longer of the two, so the window counts as typing until both speakers are done.
int32_t OrvaneMapADVDrawLayer::isTyping() { return std::max(typingOf(0), typingOf(1)); }

void OrvaneMapADVDrawLayer::showName(int32_t position)
{
    auto& name = m_names[Slot(position)];
    // A name is built once and kept until charaRemove or reset. A display name changed in between
    // does not show before then.
    if (name)
        return;
    const auto chara = m_layer.getCharaAtPosition(position);
    if (!chara)
        return;
    const Layout& layout = kLayout[Slot(position)];
    CADVRect extent;
    auto text = makeString(*container(), layout.name,
                           ADV_string(chara->displayName.data(), chara->displayName.size()), m_layer.settings(),
                           extent);
    // The width is known only after the text is laid out, so it is first made at the centre line
    // and then moved left by half. The integer halving keeps whole pixels: a width of 101 moves it
    // by 50, from x 500 to 450.
    const auto width = static_cast<int32_t>(extent.Sx);
    text->SetPosition(CADVPoint(layout.name.x - static_cast<float>(width / 2), layout.name.y));
    container()->add(kNamePriority, text);
    name = text;
}

// ---- Characters ----

void OrvaneMapADVDrawLayer::placePicture(int32_t position)
{
    auto& picture = m_pictures[Slot(position)];
    dropObject(picture);
    const bool mirror = m_layer.mirrorSetting(position);
    picture = m_layer.makeCharaDrawObject(position, kLayout[Slot(position)].picture, mirror);
    container()->add(kActivePriority, picture);
}

void OrvaneMapADVDrawLayer::charaAppear(int32_t position, bool active)
{
    if (!validPosition(position))
        return;
    auto& window = m_windows[Slot(position)];
    // The window is made on the first appearance and kept when the character appears again; the
    // picture is made anew each time.
    if (!window) {
        const Layout& layout = kLayout[Slot(position)];
        window = ADV_make_shared<ImageDrawObject>(layout.window, m_windowSheet, layout.windowSource, kOpaque, false);
        container()->addOrMove(kWindowPriority, window);
    }
    if (active) {
        showName(position);
        if (const auto& name = m_names[Slot(position)])
            name->SetColorValue(kOpaque);
    }
    placePicture(position);
    const auto& picture = m_pictures[Slot(position)];
    // placePicture always files the picture as active, so an inactive one has to be greyed and
    // moved afterwards. Its name is not made here but by the first charaActive or charaInactive.
    if (!active && picture) {
        picture->SetColorValue(kGreyed);
        container()->addOrMove(kInactivePriority, picture);
    }
}

void OrvaneMapADVDrawLayer::charaRemove(int32_t position)
{
    if (!validPosition(position))
        return;
    const std::size_t slot = Slot(position);
    // All four slots are emptied, so the next charaAppear builds a new window and a name for
    // whoever then stands here.
    dropObject(m_windows[slot]);
    if (m_messages[slot]) {
        m_messages[slot]->SetDelete(0);
        m_messages[slot].reset();
    }
    dropObject(m_names[slot]);
    dropObject(m_pictures[slot]);
}

// A position may lack its picture (no record covers the face) or its
// message (made inactive before it spoke): only what exists is coloured.
void OrvaneMapADVDrawLayer::charaActive(int32_t position)
{
    if (!validPosition(position))
        return;
    showName(position);
    if (const auto& name = m_names[Slot(position)])
        name->SetColorValue(kOpaque);
    if (const auto& picture = m_pictures[Slot(position)]) {
        picture->SetColorValue(kOpaque);
        container()->addOrMove(kActivePriority, picture);
    }
}

void OrvaneMapADVDrawLayer::charaInactive(int32_t position)
{
    if (!validPosition(position))
        return;
    showName(position);
    if (const auto& name = m_names[Slot(position)])
        name->SetColorValue(kDimmed);
    if (const auto& picture = m_pictures[Slot(position)]) {
        picture->SetColorValue(kGreyed);
        container()->addOrMove(kInactivePriority, picture);
    }
    // The message is dimmed along with the name, and charaActive does not brighten it again; full
    // colour comes with the next showMessage.
    if (const auto& message = m_messages[Slot(position)])
        message->SetColorValue(kDimmed);
}

std::shared_ptr<IDrawObject> OrvaneMapADVDrawLayer::getCharaDrawObject(int32_t position)
{
    // While fast-forwarding the caller gets a throwaway object, so what it does to it never
    // reaches the real picture. This comes before the position check, so even a bad position gives
    // a non-null result here.
    if (m_layer.isFastForwarding())
        return ADV_make_shared<NullDrawObject>();
    return validPosition(position) ? m_pictures[Slot(position)] : nullptr;
}

// ---- Choices (never filled by the game) ----

void OrvaneMapADVDrawLayer::highlightChoice(int32_t index) { colourChoice(m_choices, index, kOpaque); }

void OrvaneMapADVDrawLayer::unhighlightChoice(int32_t index) { colourChoice(m_choices, index, kDimmed); }

// ---- The message log, at the full-screen text size ----

void OrvaneMapADVDrawLayer::openLog() { m_log.open(*container(), m_logSheet); }

void OrvaneMapADVDrawLayer::scrollLog(bool towardsNewer)
{
    m_log.scroll(static_cast<int32_t>(m_layer.messageLog().size()), towardsNewer);
}

void OrvaneMapADVDrawLayer::showLogPage()
{
    // Works on a copy, so the log's fixed sizes do not leak into the settings the talk messages
    // use.
    MessageSettings settings = m_layer.settings();
    settings.fontSize = kLogFontSize;
    settings.rubySize = kLogRubySize;
    settings.lineSpacing = kLogLineSpacing;
    m_log.showPage(*container(), m_logSheet, m_layer.messageLog(), settings);
}

void OrvaneMapADVDrawLayer::closeLog() { m_log.close(*container()); }
