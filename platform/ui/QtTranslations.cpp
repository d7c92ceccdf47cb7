// Qt's own translations, switched with the dispatcher's language.
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

#include "platform/ui/Translation.h"

namespace ui {

namespace {

// Keeps Qt's own texts and the default locale in step with the active language. The constructor
// applies the current language and connects to the dispatcher for later ones. Each apply() first
// takes out what was installed, then sets the locale and installs the catalogue, followed by a
// MissingTexts that fills its gaps from the table below. The destructor removes both and restores
// the former locale.
struct MissingText {
    const char* context;
    const char* source;
    const char* portuguese;
    const char* spanish;
};

// What the installed catalogues do not translate, seen on the file and print dialogs.
constexpr MissingText missingTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Pasta", "Carpeta"},
    {"QAbstractFileIconProvider", "Drive", "Unidade", "Unidad"},
    {"QPrintSettingsOutput", "Pages", nullptr, "Páginas"},
    {"QPrintSettingsOutput", "Double Sided Printing", nullptr, "Impresión a doble cara"},
    {"QPrintSettingsOutput", "Off", nullptr, "Desactivada"},
    {"QPrintSettingsOutput", "Long side binding", nullptr, "Encuadernación por el lado largo"},
    {"QPrintSettingsOutput", "Short side binding", nullptr, "Encuadernación por el lado corto"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     nullptr,
     "Indique páginas o intervalos separados por comas; un intervalo son dos números separados por un guion. Ej.: "
     "3,5-7,9 imprime las páginas 3, 5, 6, 7 y 9."},
};

/// Installed after the catalogue, so asked first: answers only its own texts.
class MissingTexts : public QTranslator {
public:
    explicit MissingTexts(int language) : m_language(language) {}
    // A null string means "not mine": Qt then goes on to the translator installed before this one,
    // the catalogue. This holds for texts outside the table and for those whose entry in the
    // language is null.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (!context || !source)
            return {};
        for (const MissingText& t : missingTexts)
            if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0) {
                // Any language but 2 takes the Portuguese column. English does not get here, since
                // apply() returns before it creates a MissingTexts.
                const char* text = m_language == 2 ? t.spanish : t.portuguese;
                return text ? QString::fromUtf8(text) : QString();
            }
        return {};
    }
    // With no catalogue loaded into it, the base class would report itself empty although this
    // translator has texts to give.
    bool isEmpty() const override { return false; }

private:
    int m_language;
};

} // namespace

// The default locale is saved in the initialiser list because apply(), called in the body,
// replaces it.
QtTranslations::QtTranslations(LangDispatcher* dispatcher, QObject* parent)
    : QObject(parent), m_dispatcher(dispatcher), m_previousDefault(QLocale())
{
    if (dispatcher)
        connect(dispatcher, &LangDispatcher::languageChanged, this, [this](int language) { apply(language); });
    apply(dispatcher ? dispatcher->ActiveLanguage() : 1);
}

QtTranslations::~QtTranslations()
{
    remove();
    QLocale::setDefault(m_previousDefault);
}

QString QtTranslations::catalogue(int language)
{
    switch (language) {
    case 2: return QStringLiteral("qtbase_es");
    case 3: return QString();
    default: return QStringLiteral("qtbase_pt_BR");
    }
}

QLocale QtTranslations::locale(int language)
{
    switch (language) {
    case 2: return QLocale(QLocale::Spanish, QLocale::Spain);
    case 3: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

bool QtTranslations::apply(int language)
{
    remove();
    // Set before anything can fail, so the locale follows the language even when apply() returns
    // false.
    QLocale::setDefault(locale(language));
    const QString name = catalogue(language);
    // Qt's source texts are English already: having nothing to install is a success here, and
    // loaded() stays false.
    if (name.isEmpty())
        return true;
    if (!QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>();
    // On failure the new translator is dropped and both members stay null, so the missing texts
    // are not installed without their catalogue.
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Qt keeps only the pointer and does not own the translator, so the member must hold it as
    // long as it is installed. Moving the unique_ptr leaves the object's address as it is.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    m_missing = std::make_unique<MissingTexts>(language);
    QCoreApplication::installTranslator(m_missing.get());
    return true;
}

void QtTranslations::remove()
{
    // Goes in the reverse order of installing. Both pointers may be null, as on the first apply(),
    // and are null afterwards, so a repeated call does nothing.
    for (std::unique_ptr<QTranslator>* t : {&m_missing, &m_translator}) {
        if (*t && QCoreApplication::instance())
            QCoreApplication::removeTranslator(t->get());
        t->reset();
    }
}

} // namespace ui
