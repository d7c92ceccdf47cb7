#pragma once
// The data module: the database component "Data_Base" that every query of the library reaches,
// the translation dispatcher and the grid layer's localizer.
#include <QString>
#include <QStringList>

#include "platform/db/Database.h"
#include "platform/ui/GridLocalizer.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/Translation.h"
#include "shell/Settings.h"

namespace core {
struct FormatSettings;
}

namespace shell {

/// One instance (DataModule_Library of the library context), from start-up to LibExit.
class TDataModule_Library {
public:
    /// Registers Database1 in `session` with the design-time parameters, then runs
    /// DataModuleCreate (which may throw core::Error: a translation file that cannot be read).
    TDataModule_Library(db::Session& session, const Settings& settings, QString hostDirectory,
                        const core::FormatSettings& formatSettings);
    ~TDataModule_Library();
    TDataModule_Library(const TDataModule_Library&) = delete;
    TDataModule_Library& operator=(const TDataModule_Library&) = delete;

    /// "Data_Base": the host's connection after DBSync (borrowed, never closed). A query before
    /// DBSync makes it connect by itself through the context's opener, from its parameters (the
    /// design-time ones, or those of an earlier DBSync); that connection is ours and Close, DBSync
    /// or the data module's end closes it.
    db::Database Database1;
    /// Languages 1 Portuguese, 2 Spanish, 3 English; 1 until DBSync sets it.
    ui::LangDispatcher siLangDispatcher_Main;
    /// Qt's own texts (file dialogs, standard buttons) following the dispatcher's language.
    ui::QtTranslations qtTranslations{&siLangDispatcher_Main};
    /// Inactive unless the translation file exists.
    ui::GridLocalizer cxLocalizer;

    /// After Database1 connected by itself (never after DBSync, which attaches): enables the
    /// application role, sets the NLS parameters and the current company from "DEFAULT COMPANY".
    void Database1AfterConnect(db::Database& database);
    /// Loads "traducaodevexpress.ini" from the host executable's folder when it exists.
    void DataModuleCreate();
    /// Makes `codigo_empresa` the session's current company.
    void SetEmpresa(double codigo_empresa);

    /// The design-time parameters of Database1 (settings filled in).
    static QStringList designTimeParams(const Settings& settings);
    static constexpr const char* translationFileName = "traducaodevexpress.ini";

private:
    db::Session& m_session;
    QString m_hostDirectory;
    QString m_rolePassword;
};

} // namespace shell
