#pragma once
// Qt's own texts (standard buttons, file dialogs, context menus) in the dispatcher's language,
// from the translations the system's Qt installs and the few texts those leave out; Qt's default
// locale (month names, date and number formats of its widgets) follows the language too.
#include <memory>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

class QTranslator;

namespace ui {

class LangDispatcher;

class QtTranslations : public QObject {
    Q_OBJECT
public:
    /// Follows `dispatcher` (borrowed; null keeps Portuguese) from now on. Without an application
    /// object nothing is installed.
    explicit QtTranslations(LangDispatcher* dispatcher, QObject* parent = nullptr);
    ~QtTranslations() override;

    /// The catalogue of Qt's own texts for a language number: "qtbase_pt_BR" for 1 (and any
    /// number out of range), "qtbase_es" for 2, none (empty) for English.
    static QString catalogue(int language);
    /// The locale of a language number: pt_BR for 1 (and any number out of range), es_ES for 2,
    /// en_US for 3.
    static QLocale locale(int language);
    /// Installs the catalogue of `language` in place of the former one and makes its locale Qt's
    /// default. False when the catalogue is not installed on this machine (Qt's English texts then
    /// show).
    bool apply(int language);
    /// Whether a catalogue of Qt's own is installed now.
    bool loaded() const { return m_translator != nullptr; }

private:
    void remove();

    QPointer<LangDispatcher> m_dispatcher;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QTranslator> m_missing; ///< the texts the catalogue leaves out
    QLocale m_previousDefault; ///< given back when this object goes
};

} // namespace ui
