#pragma once
// Qt's own texts (standard buttons, file dialogs, context menus) in the dispatcher's language,
// from the translations the system's Qt installs.
#include <memory>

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
    /// Installs the catalogue of `language` in place of the former one. False when the catalogue
    /// is not installed on this machine (Qt's English texts then show).
    bool apply(int language);
    /// Whether a catalogue of Qt's own is installed now.
    bool loaded() const { return m_translator != nullptr; }

private:
    void remove();

    QPointer<LangDispatcher> m_dispatcher;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace ui
