#pragma once
// The demo database: a fresh folder with the schemas and a small, realistic data set.
#include <string>

#include <QString>

struct sqlite3;

namespace erpdb {

struct DemoOptions {
    /// Password of the application role KAVRO_USER (a setting of the installation; empty: none).
    std::string rolePassword;
};

/// Creates a database folder (createDatabase) and fills it with the demo data: three companies
/// (two sharing a tax-number root), users with their permission flags. All of it is built in a
/// temporary folder beside `folder` and moved in once whole, so a failure leaves nothing behind.
/// Refuses a folder that holds a database or part of one (inspectFolder). Throws SqlError.
void createDemoDatabase(const QString& folder, const DemoOptions& options = {});

/// Fills an open, empty database with the demo data (also used on in-memory databases).
void fillDemoData(sqlite3* handle, const DemoOptions& options = {});

/// The CNPJ "NN.NNN.NNN/NNNN-DD" for the 12 digits of root and branch, with its check digits.
std::string cnpjWithCheckDigits(const std::string& twelveDigits);

} // namespace erpdb
