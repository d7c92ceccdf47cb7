#pragma once
// A dialogs service for tests: answers from a script and records every dialog it was asked for.
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/ui/Dialogs.h"

namespace testing_support {

/// One dialog the code under test opened.
struct ShownDialog {
    enum class Kind { MessageDlg, MessageBox, ShowMessage, SaveFile, OpenFile, Captions };
    Kind kind = Kind::MessageDlg;
    QString text; // message text (empty for file dialogs)
    QString caption; // message box caption; the title of a question with captions
    QStringList captions; // a question's button captions, in order
    ui::MsgDlgType type = ui::MsgDlgType::Custom;
    ui::MsgDlgButtons buttons; // message dialog buttons (message boxes: their set, mapped)
    ui::MessageIcon icon = ui::MessageIcon::None;
    ui::MessageButtons boxButtons = ui::MessageButtons::OK;
    ui::FileDialogOptions file; // file dialogs
    ui::DialogResult result = ui::DialogResult::None;
    std::optional<QString> fileResult;
    QString captionResult; // the caption a question with captions answered ("" closed)
    bool whileWriting = false; // opened while a write transaction held the database's write lock
};

/// Scripted answers are used in order. A message with an OK button only needs no answer (OK);
/// any other question without a scripted answer returns None and counts as unanswered. A file
/// dialog without a scripted answer is cancelled.
class ScriptedDialogs final : public ui::Dialogs {
public:
    /// Queues the answer of the next question (message dialog or message box).
    void answer(ui::DialogResult result) { m_answers.push_back(result); }
    /// Queues the answer of the next file dialog (nullopt: cancelled).
    void answerFile(std::optional<QString> path) { m_files.push_back(std::move(path)); }
    /// Queues the caption the next question with captions answers ("": closed without a choice).
    void answerCaption(const QString& caption) { m_captions.push_back(caption); }
    /// Called with each dialog as it opens (to act while it is "on screen").
    void onShow(std::function<void(const ShownDialog&)> callback) { m_onShow = std::move(callback); }
    /// Asked as each dialog opens whether a write transaction is open: a dialog waits for a
    /// person, and every other session's write would wait for it.
    void watchWrites(std::function<bool()> writing) { m_writing = std::move(writing); }
    /// The dialogs opened while a write transaction was open.
    std::vector<ShownDialog> shownWhileWriting() const;

    const std::vector<ShownDialog>& shown() const { return m_shown; }
    /// The texts of the message dialogs, boxes and messages, in order.
    QStringList texts() const;
    int unanswered() const { return m_unanswered; }
    int pendingAnswers() const { return static_cast<int>(m_answers.size() + m_files.size() + m_captions.size()); }
    void clear();

    ui::DialogResult messageDlg(const QString& text, ui::MsgDlgType type, ui::MsgDlgButtons buttons) override;
    ui::DialogResult messageBox(const QString& text, const QString& caption, ui::MessageIcon icon,
                                ui::MessageButtons buttons) override;
    void showMessage(const QString& text) override;
    std::optional<QString> saveFileName(const ui::FileDialogOptions& options) override;
    std::optional<QString> openFileName(const ui::FileDialogOptions& options) override;
    /// Answers the queued caption. Without one, or with one the question does not offer, it
    /// counts as unanswered and returns "".
    QString chooseCaption(const QString& title, const QString& text, const QStringList& captions) override;

private:
    ui::DialogResult nextAnswer(ui::MsgDlgButtons buttons);
    std::optional<QString> nextFile();
    void record(ShownDialog dialog);

    std::deque<ui::DialogResult> m_answers;
    std::deque<std::optional<QString>> m_files;
    std::deque<QString> m_captions;
    std::vector<ShownDialog> m_shown;
    std::function<void(const ShownDialog&)> m_onShow;
    std::function<bool()> m_writing;
    int m_unanswered = 0;
};

} // namespace testing_support
