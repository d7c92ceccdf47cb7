#pragma once
// The library context: every single instance of the library (application object, data module,
// global dialogs, the most recent apportionment list, clock, settings) in one object, built by the
// start-up block and torn down at unload, fresh in each test.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Database.h"
#include "platform/report/PrintDialogs.h"
#include "platform/ui/Application.h"
#include "shell/Settings.h"

namespace shell {

class TDataModule_Library;
class LibraryContext;

/// The global forms the start-up block creates, in their creation order.
enum class GlobalForm { F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report, F_Erro };
constexpr int globalFormCount = 5;

/// Creates the apportionment list form as a window owned by `owner`; its creation handlers run,
/// its show handlers do not yet. The real form registers itself here; tests register their own.
using ListFormFactory = std::function<QWidget*(LibraryContext& context, QWidget* owner)>;

class LibraryContext {
public:
    /// What the context is built from; empty members get their defaults (dialogs on widgets in
    /// the data module's language, the system clock, the running executable's folder).
    struct Services {
        std::unique_ptr<ui::Dialogs> dialogs;
        /// The print dialog; empty: Qt's.
        std::unique_ptr<report::PrintDialogs> printDialogs;
        std::shared_ptr<const core::Clock> clock;
        QString hostDirectory;
        Settings settings;
        /// How Database1 connects by itself (a query before DBSync); empty: a bare SQLite file.
        /// The start-up block puts the ERP database client here when none is given.
        db::Database::Opener databaseOpener;
    };

    /// Needs a QApplication. Becomes the current context. Creates no form and no data module:
    /// the start-up block does that, in its order.
    explicit LibraryContext(Services services);
    /// Frees what the application object still owns (hidden list forms, remaining dialogs).
    ~LibraryContext();
    LibraryContext(const LibraryContext&) = delete;
    LibraryContext& operator=(const LibraryContext&) = delete;

    /// The living context, or null.
    static LibraryContext* current();
    /// The living context. Throws core::Error when the library is not started.
    static LibraryContext& instance();

    /// The session's language (1 Portuguese, 2 Spanish, 3 English): the data module's; 1 before it.
    int language() const;

    ui::Application& application() { return m_application; }
    ui::Dialogs& dialogs() { return m_application.dialogs(); }
    /// The print dialog service of every report.
    report::PrintDialogs& printDialogs() { return *m_printDialogs; }
    /// Replaces the print dialog service (tests install a scripted one).
    void setPrintDialogs(std::unique_ptr<report::PrintDialogs> dialogs) { m_printDialogs = std::move(dialogs); }
    const core::Clock& clock() const { return *m_clock; }
    const Settings& settings() const { return m_settings; }
    /// The folder of the host executable (where the grid translation file is looked for).
    const QString& hostDirectory() const { return m_hostDirectory; }
    /// The databases of the library, found by name ("Data_Base").
    db::Session& session() { return m_session; }
    /// Number and date conventions of the library (short date format "dd/mm/yyyy").
    core::FormatSettings& formatSettings() { return m_formatSettings; }

    /// How Database1 makes its own connection; also given to a data module that already exists.
    const db::Database::Opener& databaseOpener() const { return m_databaseOpener; }
    void setDatabaseOpener(db::Database::Opener opener);

    /// The data module, null before start-up and after LibExit.
    TDataModule_Library* DataModule_Library() const { return m_dataModule.get(); }
    /// The data module. Throws core::Error when it does not exist.
    TDataModule_Library& dataModule() const;
    /// Creates the data module (runs DataModuleCreate) with the database opener. Throws what its
    /// creation throws.
    void createDataModule();
    /// Clears the global, then frees the data module.
    void freeDataModule();

    /// The slot of a global form (null when not created or already freed).
    QPointer<QWidget>& globalForm(GlobalForm form) { return m_globalForms[static_cast<size_t>(form)]; }
    /// Clears the global, then frees the form it held.
    void freeGlobalForm(GlobalForm form);

    /// The most recently created apportionment list; null once that form is freed.
    QPointer<QWidget> F_ApuracaoReinf;
    QPointer<QWidget> F_ApuracaoReinfDetalhes;
    /// The modeless lists still alive (owned by the application object).
    std::vector<QPointer<QWidget>>& modelessLists() { return m_modelessLists; }

    void setListFormFactory(ListFormFactory factory) { m_listFormFactory = std::move(factory); }
    const ListFormFactory& listFormFactory() const { return m_listFormFactory; }

    /// Set by LibExit: no export may run afterwards.
    bool left() const { return m_left; }
    void setLeft() { m_left = true; }

    /// Text of the last failed export, kept for the host until the next export call.
    std::string& lastError() { return m_lastError; }
    /// Why the start-up block failed ("" when it ran to its end); every export then reports it.
    std::string& startupError() { return m_startupError; }

    /// The single instance of `T` in this context (the event store, the transmitter of the layers
    /// above the shell): created on first use and freed with the context. `T` is
    /// default-constructible.
    template <class T> T& singleInstance()
    {
        std::shared_ptr<void>& slot = m_singleInstances[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    Settings m_settings;
    QString m_hostDirectory;
    std::shared_ptr<const core::Clock> m_clock;
    core::FormatSettings m_formatSettings;
    db::Session m_session;
    db::Database::Opener m_databaseOpener;
    ui::Application m_application;
    std::unique_ptr<report::PrintDialogs> m_printDialogs;
    std::array<QPointer<QWidget>, globalFormCount> m_globalForms;
    std::unique_ptr<TDataModule_Library> m_dataModule;
    std::vector<QPointer<QWidget>> m_modelessLists;
    ListFormFactory m_listFormFactory;
    bool m_left = false;
    std::string m_lastError;
    std::string m_startupError;
    LibraryContext* m_previous = nullptr;
    std::map<std::type_index, std::shared_ptr<void>> m_singleInstances;
};

} // namespace shell
