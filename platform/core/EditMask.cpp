// Edit masks in the original syntax: display of stored values and the value to store.
#include "platform/core/EditMask.h"

#include <algorithm>

#include <QStringList>

namespace core {

// Parses an edit mask into one slot per character position, and uses those slots to turn stored
// text into display text and back. The constructor fills the slots, the blank character and the
// save-literals flag, which the other methods only read. format builds the display text from a
// stored value, strip takes edited text back to the value to store, isComplete checks the required
// positions, and toQtInputMask rewrites the mask for Qt. strip and isComplete match text to slots
// by index, so edited text must carry its literals and blanks in place.
EditMask::EditMask(const QString& mask) : m_text(mask)
{
    // "mask;save;blank": the last two fields are split off from the right, as the original does.
    QString body = mask;
    const int last = body.lastIndexOf(u';');
    // A semicolon behind a backslash is mask text, not a separator. In "00\;00;0" the last one
    // separates and the one before it is escaped, so the branch for a single field reads "0" as
    // the save flag and leaves "00\;00" as the body.
    if (last > 0 && body[last - 1] != u'\\') {
        const int prev = body.lastIndexOf(u';', last - 1);
        if (prev > 0 && body[prev - 1] != u'\\') {
            const QString save = body.mid(prev + 1, last - prev - 1);
            const QString blank = body.mid(last + 1);
            // Anything but "0", even an empty field, means literals are saved.
            m_saveLiterals = save.trimmed() != u"0";
            if (!blank.isEmpty())
                m_blank = blank[0];
            body.truncate(prev);
        } else {
            m_saveLiterals = body.mid(last + 1).trimmed() != u"0";
            body.truncate(last);
        }
    }
    Case letterCase = Case::Keep;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
        case '\\':
            // The escaped character is consumed here, so it never acts as a mask code; a lone
            // backslash at the end adds no slot.
            if (i + 1 < body.size())
                m_slots.push_back({Kind::Literal, false, body[++i], letterCase});
            break;
        case '!': m_rightAligned = true; break;
        case '>':
            // "><" and "<>" both end case conversion, so the second character must be skipped or
            // it would start a new one.
            if (i + 1 < body.size() && body[i + 1] == u'<') {
                letterCase = Case::Keep;
                ++i;
            } else {
                letterCase = Case::Upper;
            }
            break;
        case '<':
            if (i + 1 < body.size() && body[i + 1] == u'>') {
                letterCase = Case::Keep;
                ++i;
            } else {
                letterCase = Case::Lower;
            }
            break;
        case '0': m_slots.push_back({Kind::Digit, true, {}, letterCase}); break;
        case '9': m_slots.push_back({Kind::Digit, false, {}, letterCase}); break;
        case '#': m_slots.push_back({Kind::DigitOrSign, false, {}, letterCase}); break;
        case 'L': m_slots.push_back({Kind::Letter, true, {}, letterCase}); break;
        case 'l': m_slots.push_back({Kind::Letter, false, {}, letterCase}); break;
        case 'A': m_slots.push_back({Kind::AlphaNum, true, {}, letterCase}); break;
        case 'a': m_slots.push_back({Kind::AlphaNum, false, {}, letterCase}); break;
        case 'C': m_slots.push_back({Kind::Any, true, {}, letterCase}); break;
        case 'c': m_slots.push_back({Kind::Any, false, {}, letterCase}); break;
        case '_': m_slots.push_back({Kind::Literal, false, u' ', letterCase}); break;
        default: m_slots.push_back({Kind::Literal, false, c, letterCase}); break;
        }
    }
}

bool EditMask::accepts(const Slot& s, QChar c) const
{
    switch (s.kind) {
    case Kind::Literal: return c == s.literal;
    case Kind::Digit: return c.isDigit();
    case Kind::DigitOrSign: return c.isDigit() || c == u'+' || c == u'-';
    case Kind::Letter: return c.isLetter();
    case Kind::AlphaNum: return c.isLetterOrNumber();
    case Kind::Any: return true;
    }
    return false;
}

QString EditMask::format(const QString& stored) const
{
    if (m_slots.empty())
        return stored;
    QString out;
    int pos = 0;
    // "!" with literals not saved: a short value fills the input positions from the right.
    int leadingBlanks = 0;
    if (m_rightAligned && !m_saveLiterals) {
        int inputs = 0;
        for (const Slot& s : m_slots)
            inputs += s.kind != Kind::Literal;
        // With "!999;0;_" and stored "12" there are three inputs and one leading blank, giving
        // "_12".
        leadingBlanks = std::max(0, inputs - static_cast<int>(stored.size()));
    }
    for (const Slot& s : m_slots) {
        if (s.kind == Kind::Literal) {
            // The literal is shown whether or not the stored value has it: under "00/00;1;_" both
            // "1234" and "12/34" display as "12/34".
            out += s.literal;
            // A stored value that keeps its literals carries them at the same place.
            if (m_saveLiterals && pos < stored.size() && stored[pos] == s.literal)
                ++pos;
            continue;
        }
        if (leadingBlanks > 0) {
            --leadingBlanks;
            out += m_blank;
        } else if (pos < stored.size()) {
            QChar c = stored[pos++];
            if (s.letterCase == Case::Upper)
                c = c.toUpper();
            else if (s.letterCase == Case::Lower)
                c = c.toLower();
            out += c == u' ' ? m_blank : c;
        } else {
            out += m_blank;
        }
    }
    return out;
}

QString EditMask::strip(const QString& edited) const
{
    if (m_slots.empty())
        return edited;
    QString out;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& s = m_slots[i];
        // Text shorter than the mask reads as blanks from there on.
        const QChar c = i < static_cast<std::size_t>(edited.size()) ? edited[static_cast<int>(i)] : m_blank;
        if (s.kind == Kind::Literal) {
            if (m_saveLiterals)
                out += s.literal;
            continue;
        }
        if (c == m_blank || c == u' ' || !accepts(s, c)) {
            // The space holds the position so that later characters stay under their slots:
            // "1_/34" under "00/00;1;_" is stored as "1 /34". With save "0" the gap is dropped,
            // giving "134".
            if (m_saveLiterals)
                out += u' ';
            continue;
        }
        out += s.letterCase == Case::Upper ? c.toUpper() : s.letterCase == Case::Lower ? c.toLower() : c;
    }
    return out;
}

bool EditMask::isComplete(const QString& edited) const
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& s = m_slots[i];
        // Optional slots and literals never make the text incomplete, so a mask without required
        // slots accepts even empty text.
        if (s.kind == Kind::Literal || !s.required)
            continue;
        if (i >= static_cast<std::size_t>(edited.size()) || !accepts(s, edited[static_cast<int>(i)]))
            return false;
    }
    return true;
}

QString EditMask::toQtInputMask() const
{
    if (m_slots.empty())
        return {};
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    QString out;
    Case current = Case::Keep;
    for (const Slot& s : m_slots) {
        if (s.letterCase != current) {
            // Qt ends case conversion with "!", which in the source mask means right alignment.
            // ">LL<>-00;0;_" becomes ">AA!-99;_".
            out += s.letterCase == Case::Upper ? u">" : s.letterCase == Case::Lower ? u"<" : u"!";
            current = s.letterCase;
        }
        switch (s.kind) {
        case Kind::Literal:
            // Literals that Qt would read as mask codes need a backslash to stay plain text.
            if (qtSpecial.contains(s.literal))
                out += u'\\';
            out += s.literal;
            break;
        // Qt's digit codes are the other way round: "9" is required and "0" optional.
        case Kind::Digit: out += s.required ? u'9' : u'0'; break;
        case Kind::DigitOrSign: out += u'#'; break;
        case Kind::Letter: out += s.required ? u'A' : u'a'; break;
        case Kind::AlphaNum: out += s.required ? u'N' : u'n'; break;
        case Kind::Any: out += s.required ? u'X' : u'x'; break;
        }
    }
    out += u';';
    out += m_blank;
    return out;
}

} // namespace core
