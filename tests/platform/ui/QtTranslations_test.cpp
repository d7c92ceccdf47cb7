// Qt's own texts follow the session's language: the save dialog the library opens for "Salvar XML"
// reads in Portuguese, Spanish or English, from the catalogues the system's Qt installs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>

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

// What the catalogues leave out (the type of a folder in the file dialog, the options of the print
// dialog) and the dates of Qt's widgets follow the language too.
TEST_F(QtTranslationsTest, TheTextsTheCataloguesLackAndTheDatesFollowTheLanguage)
{
    const QLocale antes;
    {
        ui::LangDispatcher dispatcher;
        ui::QtTranslations traducoes(&dispatcher);
        const struct {
            int idioma;
            const char *pasta, *paginas, *duasFaces, *mes, *data;
        } casos[] = {
            {1, "Pasta", "Páginas", "Impressão em dupla face", "dezembro", "16/12/2026"},
            {2, "Carpeta", "Páginas", "Impresión a doble cara", "diciembre", "16/12/26"},
            {3, "Folder", "Pages", "Double Sided Printing", "December", "12/16/26"},
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(c.idioma);
            dispatcher.setActiveLanguage(c.idioma);
            EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QString::fromUtf8(c.pasta));
            QPrinter impressora;
            QPrintDialog dialogo(&impressora);
            const auto* paginas = dialogo.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
            ASSERT_NE(paginas, nullptr);
            EXPECT_EQ(paginas->text(), QString::fromUtf8(c.paginas));
            const auto* duplex = dialogo.findChild<QGroupBox*>(QStringLiteral("duplex"));
            ASSERT_NE(duplex, nullptr);
            EXPECT_EQ(duplex->title(), QString::fromUtf8(c.duasFaces));
            EXPECT_EQ(QLocale().monthName(12), QString::fromUtf8(c.mes));
            EXPECT_EQ(QLocale().toString(QDate(2026, 12, 16), QLocale::ShortFormat), QString::fromUtf8(c.data));
        }
    }
    // Gone with the object: the default it found.
    EXPECT_EQ(QLocale(), antes);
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
