// Qt's own texts follow the session's language: the save dialog the library opens for "Salvar XML"
// reads in Portuguese, Spanish or English, from the catalogues the system's Qt installs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>

#include "platform/ui/QtTranslations.h"
#include "platform/ui/Translation.h"
#include "support/QtApp.h"

namespace {

/// The texts the user reads on a save dialog: its buttons and its labels.
QStringList textosDoDialogo()
{
    QFileDialog dialogo(nullptr, QStringLiteral("Salvar XML"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    QStringList textos;
    for (QAbstractButton* b : dialogo.findChild<QDialogButtonBox*>()->buttons())
        textos << b->text().remove(QLatin1Char('&'));
    for (const char* nome : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        textos << dialogo.findChild<QLabel*>(QLatin1String(nome))->text().remove(QLatin1Char('&'));
    return textos;
}

class QtTranslationsTest : public testing_support::QtFixture {};

TEST_F(QtTranslationsTest, TheSaveDialogReadsInTheSessionsLanguage)
{
    ui::LangDispatcher dispatcher;
    ui::QtTranslations traducoes(&dispatcher);
    const struct {
        int idioma;
        QStringList textos;
    } casos[] = {
        {1, {"Salvar", "Cancelar", "Procurar em:", "Nome do arquivo:", "Arquivos do tipo:"}},
        {2, {"Guardar", "Cancelar", "Ver en:", "Nombre de fichero:", "Ficheros de tipo:"}},
        {3, {"Save", "Cancel", "Look in:", "File name:", "Files of type:"}},
        {1, {"Salvar", "Cancelar", "Procurar em:", "Nome do arquivo:", "Arquivos do tipo:"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        dispatcher.setActiveLanguage(c.idioma);
        EXPECT_EQ(traducoes.loaded(), c.idioma != 3);
        EXPECT_EQ(textosDoDialogo(), c.textos) << textosDoDialogo().join('|').toStdString();
    }
}

TEST_F(QtTranslationsTest, CataloguesByLanguageNumber)
{
    EXPECT_EQ(ui::QtTranslations::catalogue(1), "qtbase_pt_BR");
    EXPECT_EQ(ui::QtTranslations::catalogue(2), "qtbase_es");
    EXPECT_EQ(ui::QtTranslations::catalogue(3), QString());
    EXPECT_EQ(ui::QtTranslations::catalogue(0), "qtbase_pt_BR");
    EXPECT_EQ(ui::QtTranslations::catalogue(9), "qtbase_pt_BR");
}

} // namespace
