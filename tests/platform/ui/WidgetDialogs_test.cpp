// The dialogs service on real message boxes and file dialogs, driven while they are open.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/WidgetDialogs.h"
#include "support/QtApp.h"

namespace {

// Runs blocking dialog calls from inside their own event loop. A test first arms an OnModal, then
// makes the call; a timer polls until a modal widget is up, and the action given to OnModal
// records what it shows and closes it, which lets the call return its result. This struct carries
// the recorded title, icon and button captions back to the test, so it has to outlive the OnModal
// that writes to it.
struct Seen {
    QString title;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Acts on the modal dialog of kind T as soon as it shows, for as long as the object lives. Anything
// else modal fails the test at once and is rejected, so the call under test returns; a dialog that
// never came fails the test when the object goes. Nothing waits for CTest's time-out.
template <class T> class OnModal {
public:
    // Polling begins here, so the object must be built before the call that blocks. After that
    // call starts, only the dialog's own event loop can fire the timer.
    explicit OnModal(std::function<void(T&)> act) : m_act(std::move(act))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }
    ~OnModal()
    {
        // A dialog of the wrong kind also sets m_done, so it is reported by poll() alone and not a
        // second time here.
        if (!m_done)
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return; // not yet: the event loop of the dialog's exec runs this
        // Stopped before the action runs: if the action spins an event loop itself, a further tick
        // would act on the same dialog again. One object therefore handles one dialog, and a test
        // with two calls arms two objects.
        m_poll.stop();
        m_done = true;
        if (auto* dialog = qobject_cast<T*>(modal))
            return m_act(*dialog);
        ADD_FAILURE() << "expected a " << T::staticMetaObject.className() << ", " << modal->metaObject()->className()
                      << " showed";
        // Rejecting ends the exec of a QDialog with a cancelled result. A modal widget that is no
        // QDialog has no reject, so it is closed.
        if (auto* other = qobject_cast<QDialog*>(modal))
            other->reject();
        else
            modal->close();
    }
    std::function<void(T&)> m_act;
    QTimer m_poll;
    bool m_done = false;
};

// Once the box is up: note what it shows and click the button with `caption`.
std::function<void(QMessageBox&)> answerWith(const QString& caption, Seen& seen)
{
    // The caption is copied because the caller's temporary is gone when the box shows, while
    // `seen` is held by reference so that the test can read it afterwards.
    return [caption, &seen](QMessageBox& box) {
        seen.title = box.windowTitle();
        seen.icon = box.icon();
        // All captions are collected before any click, because the click closes the box. The list
        // is appended to and never cleared, so a second box needs its own Seen.
        for (QAbstractButton* b : box.buttons())
            seen.buttons << b->text();
        for (QAbstractButton* b : box.buttons())
            if (b->text() == caption)
                return b->click();
        // Reached when no button has the caption. Without it the box would stay open and the call
        // under test would not return.
        box.reject();
    };
}

class WidgetDialogsTest : public testing_support::QtFixture {
protected:
    // The service gets a callback that reads this field, so a test can change it between two calls
    // and the next dialog uses the new language.
    int language = 1;
    ui::WidgetDialogs dialogs{[this] { return language; }, {}};
};

TEST_F(WidgetDialogsTest, ConfirmationInPortugueseAndSpanish)
{
    Seen seen;
    // Captions are compared with their mnemonic mark, so the "&" belongs to the text to find.
    OnModal<QMessageBox> answer(answerWith("&Não", seen));
    EXPECT_EQ(dialogs.messageDlg("Deseja excluir registro?", ui::MsgDlgType::Confirmation,
                                 ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No),
              ui::DialogResult::No);
    EXPECT_EQ(seen.title, QStringLiteral("Confirmação"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_TRUE(seen.buttons.contains("&Sim") && seen.buttons.contains("&Não"));

    language = 2;
    Seen spanish;
    OnModal<QMessageBox> answerSpanish(answerWith("&Sí", spanish));
    EXPECT_EQ(dialogs.messageDlg("?", ui::MsgDlgType::Information,
                                 ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No | ui::MsgDlgBtn::Cancel),
              ui::DialogResult::Yes);
    EXPECT_EQ(spanish.title, QStringLiteral("Información"));
    EXPECT_EQ(spanish.buttons.size(), 3);
}

TEST_F(WidgetDialogsTest, TheTitleBarHoldsTheTitleAndTheApplicationsName)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kavro"));
    // The title bar font in bold stands for the width that the caption takes on screen.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // `abre` blocks until the lambda has read the width and rejected the box, so `w` is filled
    // when it returns. If no box came it stays 0 and the comparison fails.
    const auto largura = [](const std::function<void()>& abre) {
        int w = 0;
        OnModal<QMessageBox> answer([&w](QMessageBox& box) {
            w = box.width();
            box.reject();
        });
        abre();
        return w;
    };
    // The messages are a bare "?", so the text cannot make the box wide and the title has to do
    // it. The case that switches to Spanish stands last and leaves the others in Portuguese.
    const struct {
        const char* titulo;
        std::function<void()> abre;
    } casos[] = {
        {"Salvar dados contribuinte",
         [&] {
             dialogs.messageBox("?", "Salvar dados contribuinte", ui::MessageIcon::Question, ui::MessageButtons::OK);
         }},
        {"XML Retorno Reinf",
         [&] {
             dialogs.chooseCaption("XML Retorno Reinf", "?", {"A", "B"});
         }},
        {"Confirmación",
         [&] {
             language = 2;
             dialogs.messageDlg("?", ui::MsgDlgType::Confirmation, ui::MsgDlgBtn::OK);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        // What the title bar shows, with room for the window's icon and buttons.
        EXPECT_GE(largura(c.abre),
                  QFontMetrics(font).horizontalAdvance(QString::fromUtf8(c.titulo) + " \u2014 Kavro") + 100);
    }
    // The display name is global to the application, so it is cleared for the tests that follow in
    // the same program.
    QGuiApplication::setApplicationDisplayName(QString());
}

TEST_F(WidgetDialogsTest, MessageBoxWithTheCallersCaption)
{
    Seen seen;
    OnModal<QMessageBox> answer(answerWith("OK", seen));
    EXPECT_EQ(dialogs.messageBox("Atenção!\rFalhou", "Apuração Reinf", ui::MessageIcon::Error, ui::MessageButtons::OK),
              ui::DialogResult::Ok);
    EXPECT_EQ(seen.title, QStringLiteral("Apuração Reinf"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
}

TEST_F(WidgetDialogsTest, QuestionWithTheCallersCaptionsInOrder)
{
    const QStringList captions{"Salvar", "Visualizar", "Cancelar"};
    Seen seen;
    OnModal<QMessageBox> answer(answerWith("Visualizar", seen));
    EXPECT_EQ(dialogs.chooseCaption("XML Envio Reinf", "XML Envio Reinf", captions), "Visualizar");
    EXPECT_EQ(seen.title, QStringLiteral("XML Envio Reinf"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, captions);

    // Esc takes the last caption.
    OnModal<QMessageBox> escape([](QMessageBox& box) {
        // The key goes straight to the box, so the test does not depend on which window has the
        // keyboard focus.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &esc);
    });
    EXPECT_EQ(dialogs.chooseCaption("XML Retorno Reinf", "XML Retorno Reinf", captions), "Cancelar");
}

// The helper itself: a box of another kind, or none at all, fails at once instead of hanging.
TEST_F(WidgetDialogsTest, AWrongOrMissingBoxFailsAtOnce)
{
    ui::FileDialogOptions options;
    options.title = "Exportar dados do grid";
    Seen seen;
    // The macro wants exactly one failure holding the given text. The inner expectation on
    // std::nullopt must therefore pass, or a second failure would break the check.
    EXPECT_NONFATAL_FAILURE(
        {
            OnModal<QMessageBox> answer(answerWith("OK", seen));
            EXPECT_EQ(dialogs.saveFileName(options), std::nullopt); // a file dialog shows instead
        },
        "expected a QMessageBox, QFileDialog showed");
    // No dialog is opened, and the object dies at the closing brace, within the macro's reach, so
    // the destructor's failure is the one caught.
    EXPECT_NONFATAL_FAILURE({ OnModal<QMessageBox> answer(answerWith("OK", seen)); }, "no QMessageBox showed");
    EXPECT_TRUE(seen.title.isEmpty());
}

TEST_F(WidgetDialogsTest, SaveDialogAppliesTheDefaultExtension)
{
    QTemporaryDir dir;
    const QString typed = QDir(dir.path()).filePath("dados");
    OnModal<QFileDialog> save([typed](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Exportar dados do grid"));
        // Each pair of the filter given below becomes one Qt name filter with its pattern in both
        // cases: "*.XLSX" gives "(*.XLSX *.xlsx)".
        EXPECT_EQ(dialog.nameFilters(), (QStringList{"Excel XLSX (*.XLSX *.xlsx)", "Excel XLS (*.XLS *.xls)"}));
        dialog.selectFile(typed);
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    ui::FileDialogOptions options;
    options.title = "Exportar dados do grid";
    options.filter = "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS";
    // The name typed has no suffix, so "dados" comes back as "dados.Null": the extension is taken
    // from here and not from the selected filter.
    options.defaultExt = "Null";
    options.initialDir = dir.path();
    EXPECT_EQ(dialogs.saveFileName(options), std::optional<QString>(typed + ".Null"));

    OnModal<QFileDialog> cancel([](QFileDialog& dialog) { dialog.close(); });
    EXPECT_EQ(dialogs.saveFileName(options), std::nullopt);
}

} // namespace
