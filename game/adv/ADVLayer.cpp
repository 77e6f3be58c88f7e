/*
 * Builds the talk layer's draw-object container and keeps its message log, where new entries go in
 * front and the oldest leaves once kLogSize is passed.
 */
#include "game/adv/ADVLayer.h"

ADVLayer::ADVLayer(std::shared_ptr<IDrawPhysicalLayer> drawLayer, std::shared_ptr<IFontPhysicalLayer> fontLayer,
                   std::shared_ptr<InputFunctionLayer> input)
    : m_container(std::make_shared<DrawFunctionLayer>(std::move(drawLayer), std::move(fontLayer))),
      m_input(std::move(input))
{
}

void ADVLayer::addLogEntry(MessageLogEntry entry)
{
    m_log.push_front(std::move(entry));
    if (m_log.size() > kLogSize) {
        m_log.pop_back();
    }
}
