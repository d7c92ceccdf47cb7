// Translation dispatcher and per-form translation tables.
#include "platform/ui/Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace ui {

// The object name set here is how other code can find the dispatcher through findChild.
LangDispatcher::LangDispatcher(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
}

void LangDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > 3)
        language = 1;
    if (language == m_language)
        return;
    // Stored before the signal, so a slot that asks ActiveLanguage() already sees the new number.
    m_language = language;
    emit languageChanged(language);
}

QString textIn(const TranslatedText& entry, int language)
{
    // Languages count from 1 and columns from 0: Spanish (2) reads texts[1], and an empty text
    // there falls back to texts[0].
    if (language >= 1 && language <= 3 && !entry.texts[language - 1].isEmpty())
        return entry.texts[language - 1];
    return entry.texts[0];
}

// The form must not be null, and its controls should already exist and be named: apply runs at
// once, and a control added later gets its text only at the next apply.
FormTranslation::FormTranslation(QWidget* form, LangDispatcher* dispatcher, std::vector<TranslatedText> table)
    : QObject(form), m_form(form), m_dispatcher(dispatcher), m_table(std::move(table))
{
    setObjectName(QStringLiteral("siLang"));
    if (dispatcher)
        connect(dispatcher, &LangDispatcher::languageChanged, this, &FormTranslation::apply);
    apply(language());
}

int FormTranslation::language() const { return m_dispatcher ? m_dispatcher->ActiveLanguage() : 1; }

QString FormTranslation::text(const QString& key) const
{
    for (const TranslatedText& entry : m_table)
        if (entry.key == key)
            return textIn(entry, language());
    return key;
}

namespace {
void setCaption(QObject* target, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(text);
    else if (auto* action = qobject_cast<QAction*>(target))
        action->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(text);
    else if (auto* widget = qobject_cast<QWidget*>(target); widget && widget->isWindow())
        widget->setWindowTitle(text);
    else
        target->setProperty("text", text);
}
} // namespace

void FormTranslation::apply(int language)
{
    for (const TranslatedText& entry : m_table) {
        // Message keys name no control; callers fetch them through text().
        if (entry.key.startsWith(QLatin1String("IDS_")))
            continue;
        // Splits at the first dot: "B_Sair.toolTip" gives the object B_Sair and the property
        // toolTip.
        const qsizetype dot = entry.key.indexOf(QLatin1Char('.'));
        const QString name = dot < 0 ? entry.key : entry.key.left(dot);
        // findChild looks only at descendants, so the form's own name is compared first.
        QObject* target = name == m_form->objectName() ? m_form : m_form->findChild<QObject*>(name);
        if (!target)
            continue;
        const QString value = textIn(entry, language);
        if (dot < 0)
            setCaption(target, value);
        else
            target->setProperty(entry.key.mid(dot + 1).toUtf8().constData(), value);
    }
}

} // namespace ui
