/*
 * Parses markup by recursive descent over one shared read position. parseNode() picks tag or text
 * by the next byte, and parseTag() calls it again for the tag's content. The scans built on
 * readUntil() stop on the delimiter without consuming it, so the caller steps over it. Errors
 * leave through fail(), which adds a byte offset. A successful parseAll() uses up the text, so a
 * second call returns an empty list.
 */
#include "game/adv/MessageParser.h"

#include "game/adv/MessageStructures.h"

#include <cstring>

namespace {

std::string Tag(const ADV_string& name) { return "<" + std::string(name.data(), name.size()) + ">"; }

}  // namespace

MessageParser::MessageParser(const ADV_string& text) : m_text(text) {}

MessageParser::MessageParser(const char* text, std::size_t size) : m_text(text, size) {}

void MessageParser::fail(const std::string& what, std::size_t at) const
{
    throw MarkupError("markup: " + what + " at byte " + std::to_string(at));
}

bool MessageParser::atClose() const
{
    return m_pos + 1 < m_text.size() && m_text[m_pos] == '<' && m_text[m_pos + 1] == '/';
}

MessageStructureList MessageParser::parseAll()
{
    MessageStructureList nodes;
    while (!atEnd()) {
        // No tag is open at root level, so a closing tag here has nothing to close. Its name is
        // read only for the message, and a missing ">" is tolerated for that reason.
        if (atClose()) {
            const std::size_t at = m_pos;
            m_pos += 2;
            ADV_string name;
            readUntil(">", true, name);
            fail("stray </" + std::string(name.data(), name.size()) + ">", at);
        }
        nodes.push_back(parseNode());
    }
    return nodes;
}

std::shared_ptr<IMessageStructure> MessageParser::parseNode()
{
    if (atEnd())
        return nullptr;
    if (m_text[m_pos] == '<') {
        ++m_pos;
        return parseTag();
    }
    return parseText();
}

std::shared_ptr<IMessageStructure> MessageParser::parseText()
{
    // Reached only when the next byte is not "<", so at least one character is consumed and the
    // parsing loops advance.
    return ADV_make_shared<TextMessageStructure>(readText());
}

std::shared_ptr<IMessageStructure> MessageParser::createNode(const ADV_string& name)
{
    if (name == "rubi")
        return ADV_make_shared<RubiMessageStructure>();
    if (name == "icon")
        return ADV_make_shared<IconMessageStructure>();
    // Every other name is accepted as an option tag, so a misspelt name raises no error here.
    return ADV_make_shared<TextOptionMessageStructure>(name);
}

std::shared_ptr<IMessageStructure> MessageParser::parseTag()
{
    const std::size_t open = m_pos - 1;
    // Bounds the recursion. The depth counts open tags with content, so inside 64 of them even a
    // self-closed tag is refused.
    if (m_depth >= kMaxDepth)
        fail("tags nested deeper than " + std::to_string(kMaxDepth), open);
    const ADV_string name = readTagName();
    ADV_string argument;
    // readTagName() succeeded, so the read position is on a delimiter and the index is in range.
    // For "<size:30>" this takes ":", then the argument "30" is read and the second delimiter is
    // ">", which means content follows.
    char delimiter = m_text[m_pos++];
    if (delimiter == ':') {
        argument = readArgument();
        delimiter = m_text[m_pos++];
    }
    bool content = delimiter == '>';
    if (delimiter == '/') {
        if (atEnd() || m_text[m_pos] != '>')
            fail("'/' not followed by '>' in " + Tag(name), m_pos - 1);
        ++m_pos;
    }

    std::shared_ptr<IMessageStructure> node = createNode(name);
    node->setArgument(argument);
    if (content) {
        ++m_depth;
        while (!atEnd() && !atClose()) {
            const std::size_t childAt = m_pos;
            std::shared_ptr<IMessageStructure> child = parseNode();
            // A refusal from addChild() is thrown again with the child's offset. parseNode() stays
            // outside the try, so errors from deeper levels are not wrapped a second time.
            try {
                node->addChild(std::move(child));
            } catch (const MarkupError& refused) {
                fail(refused.what(), childAt);
            }
        }
        --m_depth;
        if (atEnd())
            fail(Tag(name) + " opened at byte " + std::to_string(open) + " is not closed", m_pos);
        const std::size_t close = m_pos;
        m_pos += 2;
        const ADV_string closing = readCloseName();
        if (closing != name)
            fail("</" + std::string(closing.data(), closing.size()) + "> closes " + Tag(name), close);
        ++m_pos;
    }
    // The cast holds because createNode() makes this type for exactly this name. The test also
    // runs for a self-closed tag.
    if (name == "rubi" && !std::static_pointer_cast<RubiMessageStructure>(node)->child())
        fail("<rubi> without base text", open);
    return node;
}

ADV_string MessageParser::readText()
{
    ADV_string out;
    readUntil("<", true, out);
    return out;
}

ADV_string MessageParser::readTagName()
{
    ADV_string out;
    const std::size_t at = m_pos - 1;
    if (!readUntil(":/>", false, out))
        fail("unterminated tag name", at);
    return out;
}

ADV_string MessageParser::readArgument()
{
    ADV_string out;
    const std::size_t at = m_pos;
    if (!readUntil("/>", false, out))
        fail("unterminated argument", at);
    // An argument of spaces only gives npos and is emptied; "ab  " gives 1 and is cut to length 2.
    const std::size_t last = out.find_last_not_of(' ');
    out.erase(last == ADV_string::npos ? 0 : last + 1);
    return out;
}

ADV_string MessageParser::readCloseName()
{
    ADV_string out;
    const std::size_t at = m_pos - 2;
    if (!readUntil(">", false, out))
        fail("unterminated closing tag", at);
    return out;
}

bool MessageParser::readUntil(const char* delimiters, bool endAllowed, ADV_string& out)
{
    const char* text = m_text.data();
    const std::size_t size = m_text.size();
    // strchr also finds the terminating zero of the delimiter list, so without the first test a
    // zero byte in the text would end the scan.
    const auto isDelimiter = [delimiters](char c) { return c != '\0' && std::strchr(delimiters, c) != nullptr; };
    out.clear();
    std::size_t at = m_pos;
    while (at < size) {
        const std::size_t length = SjisCharLength(text, size, at);
        if (length == 1 && isDelimiter(text[at]))
            break;
        // Only the current scan's delimiters can be escaped: in plain text "\<" becomes "<", while
        // "\>" keeps its backslash.
        if (length == 1 && text[at] == '\\' && at + 1 < size && isDelimiter(text[at + 1])) {
            out.push_back(text[at + 1]);
            at += 2;
            continue;
        }
        out.append(text + at, length);
        at += length;
    }
    // On failure the read position has not moved.
    if (at >= size && !endAllowed)
        return false;
    m_pos = at;
    return true;
}
