// The dialogs service on real message boxes and file dialogs, driven while they are open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/WidgetDialogs.h"
#include "support/QtApp.h"

namespace {

struct Seen {
    QString title;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Once the modal box is up: note what it shows and click the button with `caption`.
void answerWith(const QString& caption, Seen& seen)
{
    QTimer::singleShot(0, [caption, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption)
                return b->click();
        box->reject();
    });
}

class WidgetDialogsTest : public testing_support::QtFixture {
protected:
    int language = 1;
    ui::WidgetDialogs dialogs{[this] { return language; }, {}};
};

TEST_F(WidgetDialogsTest, ConfirmationInPortugueseAndSpanish)
{
    Seen seen;
    answerWith("&Não", seen);
    EXPECT_EQ(dialogs.messageDlg("Deseja excluir registro?", ui::MsgDlgType::Confirmation,
                                 ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No),
              ui::DialogResult::No);
    EXPECT_EQ(seen.title, QStringLiteral("Confirmação"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_TRUE(seen.buttons.contains("&Sim") && seen.buttons.contains("&Não"));

    language = 2;
    Seen spanish;
    answerWith("&Si", spanish);
    EXPECT_EQ(dialogs.messageDlg("?", ui::MsgDlgType::Information,
                                 ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No | ui::MsgDlgBtn::Cancel),
              ui::DialogResult::Yes);
    EXPECT_EQ(spanish.title, QStringLiteral("Informacíon"));
    EXPECT_EQ(spanish.buttons.size(), 3);
}

TEST_F(WidgetDialogsTest, MessageBoxWithTheCallersCaption)
{
    Seen seen;
    answerWith("OK", seen);
    EXPECT_EQ(dialogs.messageBox("Atenção!\rFalhou", "Apuração Reinf", ui::MessageIcon::Error, ui::MessageButtons::OK),
              ui::DialogResult::Ok);
    EXPECT_EQ(seen.title, QStringLiteral("Apuração Reinf"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
}

TEST_F(WidgetDialogsTest, SaveDialogAppliesTheDefaultExtension)
{
    QTemporaryDir dir;
    const QString typed = QDir(dir.path()).filePath("dados");
    QTimer::singleShot(0, [typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exportar dados do grid"));
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Excel XLSX (*.XLSX *.xlsx)", "Excel XLS (*.XLS *.xls)"}));
        dialog->selectFile(typed);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ui::FileDialogOptions options;
    options.title = "Exportar dados do grid";
    options.filter = "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS";
    options.defaultExt = "Null";
    options.initialDir = dir.path();
    EXPECT_EQ(dialogs.saveFileName(options), std::optional<QString>(typed + ".Null"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(dialogs.saveFileName(options), std::nullopt);
}

} // namespace
