#pragma once
// The dialogs service on QMessageBox and QFileDialog.
#include <functional>

#include "platform/ui/Dialogs.h"

class QWidget;

namespace ui {

/// The real dialogs. Captions follow the language `language()` returns when each dialog opens.
class WidgetDialogs final : public Dialogs {
public:
    /// `language` gives the active language number (1 to 3) at each call; `parent` gives the
    /// window the dialogs centre on (may return null). Either may be empty.
    WidgetDialogs(std::function<int()> language, std::function<QWidget*()> parent);

    DialogResult messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) override;
    DialogResult messageBox(const QString& text, const QString& caption, MessageIcon icon,
                            MessageButtons buttons) override;
    void showMessage(const QString& text) override;
    std::optional<QString> saveFileName(const FileDialogOptions& options) override;
    std::optional<QString> openFileName(const FileDialogOptions& options) override;
    QString chooseCaption(const QString& title, const QString& text, const QStringList& captions) override;

private:
    int language() const;
    QWidget* parent() const;
    std::function<int()> m_language;
    std::function<QWidget*()> m_parent;
};

} // namespace ui
