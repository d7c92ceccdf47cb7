/*
 * Gives a test a fresh in-memory SQLite connection that the raw SQL helpers and the layer's
 * Database share, so rows written through one are seen through the other.
 */
#pragma once
// An in-memory database attached as "Data_Base", with helpers to run and read raw SQL.
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/NativeHandle.h"

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = db::openNativeHandle(QStringLiteral(":memory:"));
        database.attachHandle(handle);
    }
    void TearDown() override
    {
        // The database lets go of the connection before it is closed, so it is not left holding a
        // dead pointer.
        database.detachHandle();
        db::closeNativeHandle(handle);
    }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << (error ? error : "?") << " in " << sql;
            // SQLite allocated the message, so it is freed here, after the failure text has copied
            // it.
            sqlite3_free(error);
        }
    }
    /// The rows of a raw query as "a|b;c|d" (NULL as "~").
    std::string rows(const std::string& sql)
    {
        std::string out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(handle);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!out.empty())
                out += ';';
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c)
                    out += '|';
                // SQLite gives a null pointer for NULL and an empty string for empty text, which
                // keeps the two apart.
                const unsigned char* t = sqlite3_column_text(st, c);
                out += t ? reinterpret_cast<const char*>(t) : "~";
            }
        }
        sqlite3_finalize(st);
        return out;
    }

    // Declared before the database, which takes its address and is destroyed first.
    db::Session session;
    db::Database database{QStringLiteral("Data_Base"), &session};
    sqlite3* handle = nullptr;
};
