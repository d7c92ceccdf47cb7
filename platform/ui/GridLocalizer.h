#pragma once
// The grid layer's localizer: replaces the grid's built-in texts by those of a translation file.
//
// File format (UTF-8 text, the "traducaodevexpress.ini" beside the host executable):
//   ; comment lines start with ';' or '#'; blank lines are ignored
//   [Português]                       one section per language, in file order
//   GroupByBox=Arraste o cabeçalho de uma coluna para agrupar por ela
//   FilterEmpty=<vazio>
//   [English]
//   GroupByBox=Drag a column header here to group by that column
// Keys are the grid layer's text identifiers; a key missing in the active language keeps the
// grid's built-in text. In values "\n" is a line break and "\\" a backslash. Lines before the first
// section and lines without "=" are ignored.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace ui {

class GridLocalizer {
public:
    /// Reads a translation file, replacing what was loaded. Throws core::Error when the file
    /// cannot be read; the localizer is then left empty and inactive.
    void LoadFromFile(const QString& path);
    /// Number of languages (sections) loaded.
    int LanguageCount() const { return static_cast<int>(m_languages.size()); }
    /// Section names in file order.
    QStringList languageNames() const;
    /// The language used while active, counted from 0; out of range selects none.
    void setLanguageIndex(int index) { m_index = index; }
    int LanguageIndex() const { return m_index; }
    void setActive(bool active) { m_active = active; }
    bool Active() const { return m_active; }

    /// The text for `id`: the active language's, or `builtIn` when inactive or not translated.
    QString text(const QString& id, const QString& builtIn) const;

private:
    struct LanguageTexts {
        QString name;
        QHash<QString, QString> texts;
    };
    std::vector<LanguageTexts> m_languages;
    int m_index = 0;
    bool m_active = false;
};

} // namespace ui
