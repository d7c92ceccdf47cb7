// The dialogs service that says the lock refusal in the session's language.
#include "platform/ui/LockRefusalDialogs.h"

#include "platform/ui/DiskFailureText.h"

namespace ui {

// Wraps another dialogs service, which it owns, and passes each call on to it, handing its result
// straight back. The message dialogs, showMessage and chooseCaption first put their text through
// said(), which rewords the database failures in it; the two file dialogs go on unchanged.
LockRefusalDialogs::LockRefusalDialogs(std::unique_ptr<Dialogs> shown, std::function<int()> language)
    : m_shown(std::move(shown)), m_language(std::move(language))
{
}

QString LockRefusalDialogs::said(const QString& text) const
{
    // The language is asked at each message, so a switch during the session shows in the next one.
    // An empty function counts as language 1; calling it would throw.
    return withDatabaseFailuresIn(text, m_language ? m_language() : 1);
}

DialogResult LockRefusalDialogs::messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons)
{
    return m_shown->messageDlg(said(text), type, buttons);
}

DialogResult LockRefusalDialogs::messageBox(const QString& text, const QString& caption, MessageIcon icon,
                                            MessageButtons buttons)
{
    return m_shown->messageBox(said(text), caption, icon, buttons);
}

void LockRefusalDialogs::showMessage(const QString& text) { m_shown->showMessage(said(text)); }

std::optional<QString> LockRefusalDialogs::saveFileName(const FileDialogOptions& options)
{
    return m_shown->saveFileName(options);
}

std::optional<QString> LockRefusalDialogs::openFileName(const FileDialogOptions& options)
{
    return m_shown->openFileName(options);
}

QString LockRefusalDialogs::chooseCaption(const QString& title, const QString& text, const QStringList& captions)
{
    // Only the text is reworded; the title and the captions go on as given.
    return m_shown->chooseCaption(title, said(text), captions);
}

} // namespace ui
