#pragma once
// The dialogs service as the library's windows use it: every message passes on to the service
// that shows it, the data folder's lock refusal and disk failures it holds said in the session's
// language. The layers below say them in Portuguese; whichever window shows their error, the user
// reads it in the language of the rest of the screen.
#include <functional>
#include <memory>

#include "platform/ui/Dialogs.h"

namespace ui {

class LockRefusalDialogs final : public Dialogs {
public:
    /// `shown` shows the dialogs; `language` gives the active language (1 to 3) at each call.
    LockRefusalDialogs(std::unique_ptr<Dialogs> shown, std::function<int()> language);

    DialogResult messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) override;
    DialogResult messageBox(const QString& text, const QString& caption, MessageIcon icon,
                            MessageButtons buttons) override;
    void showMessage(const QString& text) override;
    std::optional<QString> saveFileName(const FileDialogOptions& options) override;
    std::optional<QString> openFileName(const FileDialogOptions& options) override;
    QString chooseCaption(const QString& title, const QString& text, const QStringList& captions) override;

private:
    QString said(const QString& text) const;
    std::unique_ptr<Dialogs> m_shown;
    std::function<int()> m_language;
};

} // namespace ui
