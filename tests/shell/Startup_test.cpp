// The start-up block on a fresh context.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "library/Startup.h"
#include "shell/EntryPoints.h"
#include "shell/TDataModule_Library.h"
#include "support/LibraryFixture.h"

namespace {

class Startup : public testing_support::LibraryFixture {};

TEST_F(Startup, CreatesTheDataModuleAndTheStandInList)
{
    makeContext();
    context->formatSettings().shortDateFormat = "yyyy-mm-dd";
    kavro::startUp(*context);
    ASSERT_NE(context->DataModule_Library(), nullptr);
    EXPECT_EQ(context->formatSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(&context->dataModule().Database1.formatSettings(), &context->formatSettings());
    EXPECT_EQ(context->dataModule().siLangDispatcher_Main.ActiveLanguage(), 1);
    EXPECT_FALSE(context->dataModule().cxLocalizer.Active()); // no translation file beside the host
    ASSERT_TRUE(context->listFormFactory());

    shell::DBSync(*context, handle);
    shell::Ex_F_ApuracaoReinf(*context, shell::ShowMode::Modeless);
    ASSERT_FALSE(context->F_ApuracaoReinf.isNull());
    EXPECT_EQ(context->F_ApuracaoReinf->windowTitle(), QStringLiteral("kavroreinf"));
    EXPECT_TRUE(context->F_ApuracaoReinf->isWindow());
    EXPECT_EQ(context->F_ApuracaoReinf->parentWidget(), context->application().owner());
    // It says what it is, in the session's language.
    auto* text = context->F_ApuracaoReinf->findChild<QLabel*>(QStringLiteral("lblStandIn"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("ocupa o lugar da lista de apurações")))
        << text->text().toStdString();
    context->dataModule().siLangDispatcher_Main.setActiveLanguage(3);
    EXPECT_TRUE(text->text().contains(QStringLiteral("stands in for the apportionment list")))
        << text->text().toStdString();
}

TEST_F(Startup, KeepsARegisteredListFactory)
{
    makeContext();
    bool called = false;
    context->setListFormFactory([&](shell::LibraryContext&, QWidget* owner) -> QWidget* {
        called = true;
        return new QWidget(owner, Qt::Window);
    });
    kavro::startUp(*context);
    context->listFormFactory()(*context, context->application().owner());
    EXPECT_TRUE(called);
}

TEST_F(Startup, AnUnreadableTranslationFileStopsTheStartUp)
{
    makeContext();
    ASSERT_TRUE(QDir(hostDir.path()).mkdir("traducaodevexpress.ini"));
    EXPECT_THROW(kavro::startUp(*context), std::exception);
    EXPECT_EQ(context->DataModule_Library(), nullptr);
}

} // namespace
