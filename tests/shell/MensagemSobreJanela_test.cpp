// An error raised in a modal entry dialog (a date typed wrong) shows the error dialog centred on
// that dialog and owned by it while it shows; the application owns it again afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "library/Startup.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/ModalLoop.h"
#include "shell/EntryPoints.h"
#include "shell/TF_Erro.h"
#include "support/LibraryFixture.h"

namespace {

// Startup fills the F_Erro slot with the real error dialog, and DBSync then makes it the exception
// handler, so the order of the calls in the constructor matters. A slot with another type gives
// null, which the test checks first.
class MensagemSobreJanela : public testing_support::LibraryFixture {
protected:
    MensagemSobreJanela()
    {
        makeContext();
        kavro::startUp(*context);
        shell::DBSync(*context, handle);
        erro = dynamic_cast<shell::TF_Erro*>(context->globalForm(shell::GlobalForm::F_Erro).data());
    }
    shell::TF_Erro* erro = nullptr;
};

TEST_F(MensagemSobreJanela, AValidationMessageIsCentredOnItsDialog)
{
    ASSERT_NE(erro, nullptr);
    // The normal owner is remembered here, because the dialog has to return to it after each
    // message.
    QWidget* dono = erro->parentWidget();
    db::MemDataset dados;
    dados.addFieldDef("DATA_RECEBIMENTO", db::FieldType::DateTime);
    dados.Open();
    // The appended record gives the date field a row to edit.
    dados.Append();
    db::DataSource fonte(&dados);

    // Two positions show that the message follows the dialog; one centred on the screen, or left
    // at its earlier place, would fail at least one of them.
    for (const QPoint lugar : {QPoint(60, 40), QPoint(250, 250)}) {
        SCOPED_TRACE(lugar.x());
        QDialog dialogo(context->application().owner());
        dialogo.setObjectName("R4080");
        auto* layout = new QVBoxLayout(&dialogo);
        auto* data = new ui::DbDateEdit(&dialogo);
        data->setDataSource(&fonte);
        data->setDataField("DATA_RECEBIMENTO");
        // The second field gives Tab somewhere to go, and leaving the date field is what triggers
        // the validation.
        auto* outro = new ui::DbEdit(&dialogo);
        layout->addWidget(data);
        layout->addWidget(outro);
        dialogo.resize(520, 300);
        dialogo.move(lugar);

        bool vista = false;
        // This is queued before showModal, which blocks, and runs inside its event loop once the
        // dialog is up.
        QTimer::singleShot(0, &dialogo, [&] {
            dialogo.activateWindow();
            data->setFocus();
            // Without focus the keys would not reach the field. Rejecting the dialog ends the
            // modal loop, so the test fails instead of hanging.
            if (!QTest::qWaitForWindowActive(&dialogo) || !QTest::qWaitFor([&] { return data->hasFocus(); })) {
                ADD_FAILURE() << "the dialog did not take the focus";
                dialogo.reject();
                return;
            }
            QTest::keyClicks(data, "20001");
            // The key click below does not return while the error dialog is open, so this timer
            // looks for it every 5 ms, checks it and closes it from inside that wait.
            QTimer espera;
            espera.setInterval(5);
            QObject::connect(&espera, &QTimer::timeout, [&] {
                if (!erro->isVisible())
                    return;
                espera.stop();
                vista = true;
                EXPECT_EQ(erro->parentWidget(), &dialogo);
                const QPoint centro = dialogo.frameGeometry().center();
                // Centring halves whole pixels, so a total offset of up to 2 is accepted.
                EXPECT_LE((erro->frameGeometry().center() - centro).manhattanLength(), 2)
                    << erro->frameGeometry().x() << "," << erro->frameGeometry().y();
                EXPECT_TRUE(erro->Memo1->toPlainText().contains(QString::fromUtf8("não é uma data válida")));
                erro->SpeedButton1Click();
            });
            espera.start();
            QTest::keyClick(data, Qt::Key_Tab); // the error shows from inside this key
            // If no error ever showed, the timer is still running here; vista then stays false and
            // the check after the modal loop fails.
            espera.stop();
            dialogo.accept();
        });
        ui::showModal(&dialogo);
        EXPECT_TRUE(vista);
        EXPECT_EQ(erro->parentWidget(), dono);
    }
}

} // namespace
