#pragma once
// SQL text as editable lines, the way the forms edit their statements line by line.
#include <functional>

#include <QStringList>

namespace db {

/// A list of SQL lines. Every change calls the owner's change handler (a query closes itself and
/// re-reads its parameters).
class SqlStrings {
public:
    void Clear()
    {
        m_lines.clear();
        changed();
    }
    void Add(const QString& line)
    {
        m_lines.append(line);
        changed();
    }
    void Insert(int index, const QString& line)
    {
        m_lines.insert(index, line);
        changed();
    }
    void Delete(int index)
    {
        m_lines.removeAt(index);
        changed();
    }
    int Count() const { return static_cast<int>(m_lines.size()); }
    const QString& Strings(int index) const { return m_lines.at(index); }
    const QString& operator[](int index) const { return m_lines.at(index); }
    void setStrings(int index, const QString& line)
    {
        m_lines[index] = line;
        changed();
    }
    /// Lines joined by "\n" (with a final line break, as the original string list gives it).
    const QString& Text() const
    {
        if (!m_textValid) {
            m_text = m_lines.isEmpty() ? QString() : m_lines.join(u'\n') + u'\n';
            m_textValid = true;
        }
        return m_text;
    }
    /// Splits at line breaks.
    void setText(const QString& text);
    void Assign(const SqlStrings& other)
    {
        m_lines = other.m_lines;
        changed();
    }
    /// Index of the last line containing `needle` (without regard to case), -1 when none.
    int lastIndexContaining(const QString& needle) const;
    /// Index of the first line containing `needle` (without regard to case), -1 when none.
    int indexContaining(const QString& needle) const;
    const QStringList& lines() const { return m_lines; }

    /// Called after every change (set by the owner).
    std::function<void()> onChange;

private:
    void changed()
    {
        m_textValid = false;
        if (onChange)
            onChange();
    }
    QStringList m_lines;
    mutable QString m_text; // Text(), joined once per change: statements compare it often
    mutable bool m_textValid = false;
};

} // namespace db
