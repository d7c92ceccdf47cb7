// SQL lines: text access and marker search.
#include "platform/db/SqlStrings.h"

namespace db {

void SqlStrings::setText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = t.split(u'\n');
    // A final line break leaves an empty last piece after the split. Dropping it lets setText()
    // take back what Text() gives: "a\nb\n" becomes two lines, not three, and an empty text
    // becomes no lines.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    changed();
}

int SqlStrings::lastIndexContaining(const QString& needle) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (m_lines.at(i).contains(needle, Qt::CaseInsensitive))
            return i;
    return -1;
}

int SqlStrings::indexContaining(const QString& needle) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_lines.at(i).contains(needle, Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace db
