#pragma once
// The key-based translation layer: one dispatcher selects the language (1 Portuguese, 2 Spanish,
// 3 English); each form carries a FormTranslation with its table, which follows the dispatcher.
#include <array>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

/// The languages, numbered as the session parameter "LANGUAGE" gives them.
enum class Language { Portuguese = 1, Spanish = 2, English = 3 };

/// The dispatcher (the data module's siLangDispatcher_Main).
class LangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LangDispatcher(QObject* parent = nullptr);

    /// The active language number, always 1 to 3.
    int ActiveLanguage() const { return m_language; }
    /// Sets the active language. A number outside 1 to 3 becomes 1 (Portuguese), so no table is
    /// ever read outside its columns. Emits languageChanged when the language changes.
    void setActiveLanguage(int language);

signals:
    void languageChanged(int language);

private:
    int m_language = 1;
};

/// One row of a form's table: `key` is a message key ("IDS_0"), the form's own object name (its
/// caption), a control's object name (its caption or text), or "name.property" for another Qt
/// property of that object (as "B_Sair.toolTip"). Empty texts keep the Portuguese one.
struct TranslatedText {
    QString key;
    std::array<QString, 3> texts; // Portuguese, Spanish, English
};

/// A form's translation component: applies its table to the form's controls whenever the
/// dispatcher's language changes, and answers message keys. Child of the form.
class FormTranslation : public QObject {
    Q_OBJECT
public:
    /// Applies the dispatcher's current language at once. `dispatcher` may be null (Portuguese).
    FormTranslation(QWidget* form, LangDispatcher* dispatcher, std::vector<TranslatedText> table);

    /// The text of `key` in the active language (Portuguese when it has no translation); the key
    /// itself when the table lacks it.
    QString text(const QString& key) const;
    /// The language this component follows (1 when its dispatcher is gone).
    int language() const;
    /// Writes the texts of `language` into the controls the table names.
    void apply(int language);

private:
    QWidget* m_form;
    QPointer<LangDispatcher> m_dispatcher;
    std::vector<TranslatedText> m_table;
};

/// The text of `entry` in `language`, Portuguese when that one is empty or the number is out of range.
QString textIn(const TranslatedText& entry, int language);

} // namespace ui
