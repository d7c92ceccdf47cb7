#pragma once
// The dialogs service: every message box, typed message dialog and file dialog of the library
// goes through one of these, so tests can answer questions and record what was shown.
// Widget-free on purpose: code without Qt Widgets can take a Dialogs& and be tested.
#include <optional>

#include <QFlags>
#include <QString>
#include <QStringList>

namespace ui {

/// What a dialog returned. The numbers are the original platform's (Yes = 6, No = 7), shared by
/// the typed message dialog's modal results and the message box's answers.
enum class DialogResult : int {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
};

/// Kind of the typed message dialog: decides its title and icon.
enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

/// One button of the typed message dialog.
enum class MsgDlgBtn : unsigned {
    Yes = 0x001,
    No = 0x002,
    OK = 0x004,
    Cancel = 0x008,
    Abort = 0x010,
    Retry = 0x020,
    Ignore = 0x040,
    All = 0x080,
    NoToAll = 0x100,
    YesToAll = 0x200,
    Help = 0x400,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)

/// The result a button gives.
constexpr DialogResult resultOf(MsgDlgBtn button)
{
    switch (button) {
    case MsgDlgBtn::Yes: return DialogResult::Yes;
    case MsgDlgBtn::No: return DialogResult::No;
    case MsgDlgBtn::OK: return DialogResult::Ok;
    case MsgDlgBtn::Cancel: return DialogResult::Cancel;
    case MsgDlgBtn::Abort: return DialogResult::Abort;
    case MsgDlgBtn::Retry: return DialogResult::Retry;
    case MsgDlgBtn::Ignore: return DialogResult::Ignore;
    case MsgDlgBtn::All: return DialogResult::All;
    case MsgDlgBtn::NoToAll: return DialogResult::NoToAll;
    case MsgDlgBtn::YesToAll: return DialogResult::YesToAll;
    case MsgDlgBtn::Help: return DialogResult::None;
    }
    return DialogResult::None;
}

/// Icon of the plain message box.
enum class MessageIcon { None, Error, Question, Warning, Information };

/// Button set of the plain message box.
enum class MessageButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

/// Settings of an open or save dialog. `filter` keeps the original "Text|pattern|Text|pattern"
/// form; `defaultExt` (without dot) is appended to a name typed without extension.
struct FileDialogOptions {
    QString title;
    QString filter;
    QString defaultExt;
    QString initialDir;
    QString fileName;
};

/// The service. Implementations: ui::WidgetDialogs (QMessageBox/QFileDialog) and the scripted
/// one of the tests. Methods block until answered; none throws on a user's choice.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// The typed message dialog: title and button captions follow the active language.
    virtual DialogResult messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) = 0;
    /// The application's plain message box with the caller's caption, icon and buttons.
    virtual DialogResult messageBox(const QString& text, const QString& caption, MessageIcon icon,
                                    MessageButtons buttons) = 0;
    /// A message with an OK button titled by the application.
    virtual void showMessage(const QString& text) = 0;
    /// The save dialog: the chosen path, or nullopt when cancelled. Never asks about overwriting.
    virtual std::optional<QString> saveFileName(const FileDialogOptions& options) = 0;
    /// The open dialog: the chosen existing file, or nullopt when cancelled.
    virtual std::optional<QString> openFileName(const FileDialogOptions& options) = 0;
    /// A question whose buttons carry `captions`, in order, the last one also taking Esc: the
    /// caption chosen, or "" when the dialog was closed without a choice.
    virtual QString chooseCaption(const QString& title, const QString& text, const QStringList& captions) = 0;
};

} // namespace ui
