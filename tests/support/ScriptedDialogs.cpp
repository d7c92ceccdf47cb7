// The scripted dialogs service of the tests.
#include "support/ScriptedDialogs.h"

namespace testing_support {

namespace {
// Answers each dialog from queues filled beforehand and keeps a record of it. Each dialog method
// fills a ShownDialog, settles its result from the queue of its kind, passes it to record() and
// returns that result. Message dialogs and boxes share one answer queue, the two file dialogs
// share another, and captions have their own, so answers must be queued in the order the dialogs
// of that kind open.
ui::MsgDlgButtons buttonsOf(ui::MessageButtons buttons)
{
    using B = ui::MsgDlgBtn;
    switch (buttons) {
    case ui::MessageButtons::OK: return B::OK;
    case ui::MessageButtons::OKCancel: return B::OK | B::Cancel;
    case ui::MessageButtons::AbortRetryIgnore: return B::Abort | B::Retry | B::Ignore;
    case ui::MessageButtons::YesNoCancel: return B::Yes | B::No | B::Cancel;
    case ui::MessageButtons::YesNo: return B::Yes | B::No;
    case ui::MessageButtons::RetryCancel: return B::Retry | B::Cancel;
    }
    // Reached only by a value outside the enumerators; the cases above all return.
    return B::OK;
}
} // namespace

// File dialogs are left out, so an index here need not match one in shown().
QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const ShownDialog& d : m_shown)
        if (d.kind == ShownDialog::Kind::MessageDlg || d.kind == ShownDialog::Kind::MessageBox
            || d.kind == ShownDialog::Kind::ShowMessage || d.kind == ShownDialog::Kind::Captions)
            out << d.text;
    return out;
}

// The callbacks set by onShow() and watchWrites() stay in place; only answers, records and the
// count are reset.
void ScriptedDialogs::clear()
{
    m_answers.clear();
    m_files.clear();
    m_captions.clear();
    m_shown.clear();
    m_unanswered = 0;
}

// A queued answer is used first, even for a dialog with only OK, and is not checked against the
// buttons: with Yes queued, an OK-only message returns Yes and the next question finds the queue
// empty.
ui::DialogResult ScriptedDialogs::nextAnswer(ui::MsgDlgButtons buttons)
{
    if (!m_answers.empty()) {
        const ui::DialogResult result = m_answers.front();
        m_answers.pop_front();
        return result;
    }
    if (buttons == ui::MsgDlgButtons(ui::MsgDlgBtn::OK))
        return ui::DialogResult::Ok;
    ++m_unanswered;
    return ui::DialogResult::None;
}

// An empty queue and a queued nullopt both give nullopt, and neither raises the unanswered count.
std::optional<QString> ScriptedDialogs::nextFile()
{
    if (m_files.empty())
        return std::nullopt;
    std::optional<QString> result; // swapped out: GCC 12 sees a copied optional<QString> as uninitialized
    result.swap(m_files.front());
    m_files.pop_front();
    return result;
}

std::vector<ShownDialog> ScriptedDialogs::shownWhileWriting() const
{
    std::vector<ShownDialog> writing;
    for (const ShownDialog& d : m_shown)
        if (d.whileWriting)
            writing.push_back(d);
    return writing;
}

void ScriptedDialogs::record(ShownDialog dialog)
{
    // Asked before the callback runs, so a transaction the callback opens or ends does not change
    // the flag. Without a watcher it is false.
    dialog.whileWriting = m_writing && m_writing();
    // The result is already settled here, so an answer queued by the callback serves a later
    // dialog. This one is not yet in shown(), and a dialog opened from the callback is recorded
    // ahead of it.
    if (m_onShow)
        m_onShow(dialog);
    m_shown.push_back(std::move(dialog));
}

ui::DialogResult ScriptedDialogs::messageDlg(const QString& text, ui::MsgDlgType type, ui::MsgDlgButtons buttons)
{
    ShownDialog d;
    d.kind = ShownDialog::Kind::MessageDlg;
    d.text = text;
    d.type = type;
    d.buttons = buttons;
    d.result = nextAnswer(buttons);
    // Copied out first because record() takes the dialog by move.
    const ui::DialogResult result = d.result;
    record(std::move(d));
    return result;
}

ui::DialogResult ScriptedDialogs::messageBox(const QString& text, const QString& caption, ui::MessageIcon icon,
                                             ui::MessageButtons buttons)
{
    ShownDialog d;
    d.kind = ShownDialog::Kind::MessageBox;
    d.text = text;
    d.caption = caption;
    d.icon = icon;
    d.boxButtons = buttons;
    // nextAnswer() compares this mapped set, so a box with only OK needs no script either.
    d.buttons = buttonsOf(buttons);
    d.result = nextAnswer(d.buttons);
    const ui::DialogResult result = d.result;
    record(std::move(d));
    return result;
}

void ScriptedDialogs::showMessage(const QString& text)
{
    ShownDialog d;
    d.kind = ShownDialog::Kind::ShowMessage;
    d.text = text;
    d.buttons = ui::MsgDlgBtn::OK;
    d.result = ui::DialogResult::Ok;
    record(std::move(d));
}

std::optional<QString> ScriptedDialogs::saveFileName(const ui::FileDialogOptions& options)
{
    ShownDialog d;
    d.kind = ShownDialog::Kind::SaveFile;
    d.file = options;
    d.fileResult = nextFile();
    std::optional<QString> result = d.fileResult;
    record(std::move(d));
    return result;
}

std::optional<QString> ScriptedDialogs::openFileName(const ui::FileDialogOptions& options)
{
    ShownDialog d;
    d.kind = ShownDialog::Kind::OpenFile;
    d.file = options;
    d.fileResult = nextFile();
    std::optional<QString> result = d.fileResult;
    record(std::move(d));
    return result;
}

QString ScriptedDialogs::chooseCaption(const QString& title, const QString& text, const QStringList& captions)
{
    ShownDialog d;
    d.kind = ShownDialog::Kind::Captions;
    d.caption = title;
    d.text = text;
    d.captions = captions;
    if (!m_captions.empty()) {
        // The caption is used up even when the dialog does not offer it. A queued "" counts as
        // answered, while an empty queue also returns "" but counts as unanswered.
        d.captionResult = m_captions.front();
        m_captions.pop_front();
        if (!d.captionResult.isEmpty() && !captions.contains(d.captionResult)) {
            // A caption the dialog does not show cannot be clicked.
            d.captionResult.clear();
            ++m_unanswered;
        }
    } else {
        ++m_unanswered;
    }
    const QString result = d.captionResult;
    record(std::move(d));
    return result;
}

} // namespace testing_support
