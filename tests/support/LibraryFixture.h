#pragma once
// A fresh library context per test: scripted dialogs, fixed local and server clocks, a temporary
// host folder and an in-memory ERP database whose handle plays the host's connection.
#include <memory>

#include <QTemporaryDir>

#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/core/TDateTime.h"
#include "platform/db/NativeHandle.h"
#include "shell/LibraryContext.h"
#include "shell/TDataModule_Library.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"

namespace testing_support {

class LibraryFixture : public QtFixture {
protected:
    LibraryFixture()
    {
        const core::TDateTime noon = core::EncodeDateTime(2026, 12, 15, 12, 0, 0);
        serverClock = std::make_shared<core::FixedClock>(noon);
        localClock = std::make_shared<core::FixedClock>(noon);
        erpdb::SessionOptions options;
        options.clock = serverClock;
        handle = erpdb::openMemoryDatabase(options);
    }
    ~LibraryFixture() override
    {
        noDialogWhileWriting();
        context.reset();
        db::closeNativeHandle(handle);
    }

    /// A dialog waits for a person: while it is open, no write transaction may hold the write lock
    /// that every other session's write would wait for.
    void noDialogWhileWriting()
    {
        if (!context || !script)
            return;
        for (const ShownDialog& d : script->shownWhileWriting())
            ADD_FAILURE() << "dialog opened inside a write transaction: " << d.caption.toStdString() << ": "
                          << d.text.toStdString();
    }

    /// Builds the context (settings as given) without running the start-up block.
    shell::LibraryContext& makeContext(shell::Settings settings = {})
    {
        shell::LibraryContext::Services services;
        noDialogWhileWriting();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        dialogs->watchWrites([this] { return handle && sqlite3_txn_state(handle, nullptr) == SQLITE_TXN_WRITE; });
        script = dialogs.get();
        services.dialogs = std::move(dialogs);
        services.clock = localClock;
        services.hostDirectory = hostDir.path();
        services.settings = std::move(settings);
        context = std::make_unique<shell::LibraryContext>(std::move(services));
        return *context;
    }
    /// Context and data module, Database1 attached to the handle.
    shell::TDataModule_Library& attached()
    {
        if (!context)
            makeContext();
        if (!context->DataModule_Library())
            context->createDataModule();
        context->dataModule().Database1.attachHandle(handle);
        return context->dataModule();
    }
    void sql(const std::string& text, const std::vector<erpdb::SqlValue>& binds = {})
    {
        erpdb::execute(handle, text, binds);
    }
    std::vector<erpdb::SqlRow> rows(const std::string& text, const std::vector<erpdb::SqlValue>& binds = {})
    {
        return erpdb::select(handle, text, binds);
    }

    std::shared_ptr<core::FixedClock> serverClock;
    std::shared_ptr<core::FixedClock> localClock;
    QTemporaryDir hostDir;
    sqlite3* handle = nullptr;
    ScriptedDialogs* script = nullptr;
    std::unique_ptr<shell::LibraryContext> context;
};

} // namespace testing_support
