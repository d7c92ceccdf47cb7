// QMessageBox and QFileDialog behind the dialogs service.
#include "platform/ui/WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/ui/DialogCaptions.h"

namespace ui {

namespace {

// run() walks this array, so it fixes the order in which buttons are added and which one becomes
// the default: the first requested one, so Yes for Yes|No and Abort for Abort|Retry|Ignore.
constexpr MsgDlgBtn buttonOrder[] = {
    MsgDlgBtn::Yes,    MsgDlgBtn::No,  MsgDlgBtn::OK,      MsgDlgBtn::Cancel,   MsgDlgBtn::Abort, MsgDlgBtn::Retry,
    MsgDlgBtn::Ignore, MsgDlgBtn::All, MsgDlgBtn::NoToAll, MsgDlgBtn::YesToAll, MsgDlgBtn::Help,
};

// QMessageBox arranges its buttons by role in the platform's own layout, so the role decides where
// a button appears. The role does not carry the answer: Yes and YesToAll share one, and run()
// tells them apart by button pointer.
QMessageBox::ButtonRole roleOf(MsgDlgBtn button)
{
    switch (button) {
    case MsgDlgBtn::Yes:
    case MsgDlgBtn::YesToAll: return QMessageBox::YesRole;
    case MsgDlgBtn::No:
    case MsgDlgBtn::NoToAll: return QMessageBox::NoRole;
    case MsgDlgBtn::OK:
    case MsgDlgBtn::All: return QMessageBox::AcceptRole;
    case MsgDlgBtn::Cancel:
    case MsgDlgBtn::Abort: return QMessageBox::RejectRole;
    case MsgDlgBtn::Retry:
    case MsgDlgBtn::Ignore: return QMessageBox::ActionRole;
    case MsgDlgBtn::Help: return QMessageBox::HelpRole;
    }
    return QMessageBox::ActionRole;
}

QMessageBox::Icon iconOf(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
    case MsgDlgType::Custom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Turns the fixed sets into flags so that messageBox and messageDlg share run(). An unlisted value
// gives a lone OK.
MsgDlgButtons buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OK: return MsgDlgBtn::OK;
    case MessageButtons::OKCancel: return MsgDlgBtn::OK | MsgDlgBtn::Cancel;
    case MessageButtons::AbortRetryIgnore: return MsgDlgBtn::Abort | MsgDlgBtn::Retry | MsgDlgBtn::Ignore;
    case MessageButtons::YesNoCancel: return MsgDlgBtn::Yes | MsgDlgBtn::No | MsgDlgBtn::Cancel;
    case MessageButtons::YesNo: return MsgDlgBtn::Yes | MsgDlgBtn::No;
    case MessageButtons::RetryCancel: return MsgDlgBtn::Retry | MsgDlgBtn::Cancel;
    }
    return MsgDlgBtn::OK;
}

// The box sizes itself to its own title, but the window manager shows the application's name
// after it ("Confirmação — Kavro"): without room for the whole, the title bar cuts it.
void roomForTitle(QMessageBox& box)
{
    // A title that already ends with the application's name, as showMessage's does, is measured
    // without adding the name again.
    QString shown = box.windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    if (!name.isEmpty() && !shown.endsWith(name))
        shown += QStringLiteral(" \u2014 ") + name;
    // The real title bar font belongs to the window manager; Qt's font for MDI title bars serves
    // as an estimate.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true); // title bars often are
    // Besides the text: the window's icon and its buttons.
    const int width = QFontMetrics(font).horizontalAdvance(shown) + 120;
    // The spacer has a fixed width and no height and spans all columns of a new last row, so it
    // sets a least width for the box without adding a visible element. The grid takes ownership of
    // it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// Shows a modal box and blocks until it closes. Each button is kept beside its result, because the
// captions are custom and the answer is found by comparing the clicked pointer. The box owns the
// buttons, so the pointers hold until the function returns.
DialogResult run(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 MsgDlgButtons buttons, int language)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<std::pair<QAbstractButton*, DialogResult>> results;
    QAbstractButton* first = nullptr;
    QAbstractButton* escape = nullptr;
    for (MsgDlgBtn b : buttonOrder) {
        if (!buttons.testFlag(b))
            continue;
        QPushButton* added = box.addButton(buttonCaption(b, language), roleOf(b));
        results.append({added, resultOf(b)});
        if (!first)
            first = added;
        // Escape and the close box answer Cancel when it is offered, else No, and OK when it
        // stands alone. In Yes|No|Cancel, No comes first in the order but is passed over because
        // Cancel is present. For other sets, such as Abort|Retry|Ignore, escape stays null and
        // QMessageBox applies its own rules.
        if (b == MsgDlgBtn::Cancel || (b == MsgDlgBtn::No && !buttons.testFlag(MsgDlgBtn::Cancel))
            || (b == MsgDlgBtn::OK && buttons == MsgDlgButtons(MsgDlgBtn::OK)))
            escape = added;
    }
    // An empty set still gets a button, and it answers Ok.
    if (!first) {
        first = box.addButton(buttonCaption(MsgDlgBtn::OK, language), QMessageBox::AcceptRole);
        results.append({first, DialogResult::Ok});
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(first));
    if (escape)
        box.setEscapeButton(escape);
    roomForTitle(box);
    box.exec();
    // After Escape, clickedButton() gives the escape button, so that case is answered from this
    // list too; the Cancel below covers a close that matches no listed button.
    for (const auto& [button, result] : results)
        if (box.clickedButton() == button)
            return result;
    return DialogResult::Cancel;
}

QString applicationTitle() { return QApplication::applicationDisplayName(); }

} // namespace

WidgetDialogs::WidgetDialogs(std::function<int()> language, std::function<QWidget*()> parent)
    : m_language(std::move(language)), m_parent(std::move(parent))
{
}

// Asked at each call, so a language change shows in the next dialog; without a function it is 1,
// Portuguese.
int WidgetDialogs::language() const { return m_language ? m_language() : 1; }

QWidget* WidgetDialogs::parent() const { return m_parent ? m_parent() : nullptr; }

DialogResult WidgetDialogs::messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons)
{
    QString title = dialogTitle(type, language());
    if (title.isEmpty())
        title = applicationTitle();
    return run(parent(), iconOf(type), title, text, buttons, language());
}

DialogResult WidgetDialogs::messageBox(const QString& text, const QString& caption, MessageIcon icon,
                                       MessageButtons buttons)
{
    return run(parent(), iconOf(icon), caption, text, buttonsOf(buttons), language());
}

void WidgetDialogs::showMessage(const QString& text)
{
    run(parent(), QMessageBox::NoIcon, applicationTitle(), text, MsgDlgBtn::OK, language());
}

std::optional<QString> WidgetDialogs::saveFileName(const FileDialogOptions& options)
{
    QFileDialog dialog(parent(), options.title, options.initialDir, qtFileFilter(options.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The caller asks about an existing file itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The extension is settled after the dialog closes, so the path returned can differ from the
    // name typed; a check for an existing file must use the returned path.
    return withDefaultExtension(dialog.selectedFiles().constFirst(), options.defaultExt);
}

std::optional<QString> WidgetDialogs::openFileName(const FileDialogOptions& options)
{
    QFileDialog dialog(parent(), options.title, options.initialDir, qtFileFilter(options.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile limits the choice to one file already on disk, so its path is returned as
    // chosen, with no default extension.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// The order of the captions carries meaning: the first is the default button and the last is what
// Escape or the close box answers, so the choice that changes nothing belongs last. The answer is
// the caption itself, and an empty list gives an empty string.
QString WidgetDialogs::chooseCaption(const QString& title, const QString& text, const QStringList& captions)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent());
    QList<QAbstractButton*> buttons;
    for (const QString& caption : captions)
        buttons.append(box.addButton(caption, QMessageBox::ActionRole));
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.constFirst()));
        box.setEscapeButton(buttons.constLast());
    }
    roomForTitle(box);
    box.exec();
    // buttons and captions run in parallel, so the button's index is also the caption's.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? QString() : captions.at(chosen);
}

} // namespace ui
