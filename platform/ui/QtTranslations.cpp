// Qt's own translations, switched with the dispatcher's language.
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/ui/Translation.h"

namespace ui {

QtTranslations::QtTranslations(LangDispatcher* dispatcher, QObject* parent) : QObject(parent), m_dispatcher(dispatcher)
{
    if (dispatcher)
        connect(dispatcher, &LangDispatcher::languageChanged, this, [this](int language) { apply(language); });
    apply(dispatcher ? dispatcher->ActiveLanguage() : 1);
}

QtTranslations::~QtTranslations() { remove(); }

QString QtTranslations::catalogue(int language)
{
    switch (language) {
    case 2: return QStringLiteral("qtbase_es");
    case 3: return QString();
    default: return QStringLiteral("qtbase_pt_BR");
    }
}

bool QtTranslations::apply(int language)
{
    remove();
    const QString name = catalogue(language);
    if (name.isEmpty())
        return true;
    if (!QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

void QtTranslations::remove()
{
    if (!m_translator)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

} // namespace ui
